#pragma once

#include "core/GridState.h"
#include "ui/common/LedChaser.h"

#include <QtGlobal>

#include <array>

namespace tunegrid {

// The instructions window's own animation counters. They outlive the window, so a window that
// is closed and opened again carries on where the last one stopped.
struct InstructionsCounters {
    quint8 cdFrame = 0;  // 0 to 5
    quint8 ledPhase = 0; // 0 to 4
};

// The counters of the one instructions window of the program.
InstructionsCounters& instructionsCounters();

// What the mock-up's CD and LED bar show, stepped by the window's two timers. A fresh animation
// (a window just loaded) shows no CD frame and all LEDs dark, whatever the counters hold.
class InstructionsAnimation {
public:
    explicit InstructionsAnimation(InstructionsCounters& counters) : counters_(counters) {}

    // Hides the current frame and shows the next.
    void cdStep();
    // Darkens the lit group of every fifth LED and lights the next group, as the main window's
    // LED bar does.
    void ledStep();

    bool cdVisible(int frame) const { return cdVisible_.at(static_cast<size_t>(frame)); }
    // The visible frame, or -1 when none is.
    int visibleCdFrame() const;
    bool ledLit(int led) const { return chaser_.isLit(led); }
    const LedChaser& chaser() const { return chaser_; }

private:
    InstructionsCounters& counters_;
    std::array<bool, GridState::kCdFrames> cdVisible_{};
    LedChaser chaser_;
};

} // namespace tunegrid
