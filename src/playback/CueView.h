#pragma once

#include <QString>

namespace tunegrid {

// What the cue queue touches of the main window: the lines of the cue list and its timer, the
// caption of the LED bar, the CD pictures and the poll timer. Tests record these calls.
class CueView {
public:
    virtual ~CueView() = default;

    // The cue list: line i shows queued entry i.
    virtual void addCueLine(const QString& text) = 0;
    virtual void removeCueLine(int line) = 0;
    virtual void clearCueLines() = 0;
    // The queue has taken its new state: an entry was appended, taken off to play, or all of
    // them cleared. Runs once per command, after the queue and its list are done.
    virtual void queueChanged() {}
    virtual bool isCueListVisible() const = 0;
    // Makes the list visible with the input focus, over the top third of the grid.
    virtual void showCueList() = 0;
    virtual void hideCueList() = 0;
    // The timer that hides the list after 10 seconds.
    virtual void setCueSheetTimerEnabled(bool enabled) = 0;

    virtual void setAmpCaption(const QString& caption) = 0;
    virtual void PlaceSpinner() = 0;
    virtual void showCdFrame(int frame) = 0;
    virtual void hideCdFrame(int frame) = 0;
    virtual void setPollTimerEnabled(bool enabled) = 0;
    // The poll timer runs from the open of a track until its end has been dealt with.
    virtual bool isPollTimerEnabled() const = 0;

    // A timer that runs CuePlayer::fadeTick every CuePlayer::kFadeTickMs while a stop fades;
    // without one, the poll tick does it, later.
    virtual void setFadeTimerEnabled(bool) {}

    // True while the poll tick must leave everything as it is: the grid is being rebuilt (its
    // cells do not all exist), the program has shut down, or the editor's Listen has the
    // channel (what it plays is no track of the show). The timer goes on, so the tick after
    // the rebuild takes up where this one left off.
    virtual bool advanceHeld() const { return false; }
};

} // namespace tunegrid
