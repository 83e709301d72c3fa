#pragma once

#include <QString>

namespace tunegrid {

// What the desktop's player controls see of the program's window and may ask of it.
class WindowControl {
public:
    virtual ~WindowControl() = default;

    // The window has run its shutdown: the settings file holds the last state, and nothing plays
    // or may change any more.
    virtual bool hasShutDown() const = 0;
    // The LED bar's caption: the playing track's description.
    virtual QString playingCaption() const = 0;
    // Restored from the task bar and put in front with the focus.
    virtual void bringForward() = 0;
    // The normal shutdown, as the user closing the window.
    virtual void close() = 0;
};

} // namespace tunegrid
