#pragma once

#include "core/GridState.h"

namespace tunegrid {

// What the main window's keys set going.
class KeyTarget {
public:
    virtual ~KeyTarget() = default;
    // Opens the track-code window on the column letter of `keyCode`.
    virtual void openTrackCode(int keyCode) = 0;
    virtual void stopPlaying() = 0;
    virtual void scrollPage(int index) = 0;
    virtual void openFind() = 0;
    // Pauses the playing track or resumes the paused one; nothing when neither is there.
    virtual void togglePause() = 0;
    // Turns the volume knob by `steps` notches (negative: down).
    virtual void stepVolume(int steps) = 0;
};

// The main window's key handler, in key codes and shift state (KeyCodes.h).
class KeyControl {
public:
    KeyControl(const GridState& grid, KeyTarget& target) : grid_(grid), target_(target) {}

    // True when the key did something; the key then goes no further.
    bool KeyDown(int keyCode, int shift);

private:
    const GridState& grid_;
    KeyTarget& target_;
};

} // namespace tunegrid
