#pragma once

#include <QIcon>
#include <QString>

#include <array>

namespace tunegrid {

// The main window's pictures that the instructions window copies when it loads. The main window
// hands them over (or they are taken from the same resources it uses), so the dialogs need
// nothing of its class. A picture that is missing stays null and is simply not drawn.
struct DialogPictures {
    QIcon amplifier;
    std::array<QIcon, 6> cd;
    QIcon scrollLeft;  // cmdScroll(0)
    QIcon scrollRight; // cmdScroll(1)
    QIcon scrollFirst; // cmdScroll(2), full left

    static DialogPictures fromResources();
};

// An icon read from a file or resource path; null when there is no such file.
QIcon pictureAt(const QString& path);

// The bitmap of the title bar's buttons that only the instructions mock-up shows.
QIcon titleBarButtonsPicture();

} // namespace tunegrid
