#pragma once

#include "core/GridState.h"

#include <QIcon>

#include <array>

namespace tunegrid {

// The main window's pictures that the instructions window copies when it loads. The main window
// hands them over (or they are taken from the same resources it uses), so the dialogs need
// nothing of its class. A picture that is missing stays null and is simply not drawn.
struct DialogPictures {
    QIcon amplifier;
    std::array<QIcon, GridState::kCdFrames> cd;
    QIcon scrollLeft;  // cmdScroll(0)
    QIcon scrollRight; // cmdScroll(1)
    QIcon scrollFirst; // cmdScroll(2), full left

    static DialogPictures fromResources();
};

} // namespace tunegrid
