#pragma once

#include "core/GridState.h"

#include <QString>

namespace tunegrid {

// The code typed into the track-code window: a column letter, then the digits of a row number
// counted from 1. It starts from the letter alone at every opening.
class TrackCode {
public:
    enum class Outcome { Open, Cancelled, Entered };

    // The letter is the upper-case character of the key code that opened the window.
    explicit TrackCode(int keyCode);

    const QString& text() const { return text_; }

    // One typed character code: digits are appended, Enter ends the code, Escape clears it and
    // ends it; anything else is ignored and the window stays open.
    Outcome KeyPress(int charCode);

    // What Enter does with the code: FirstTrack names the current view's first track again,
    // and the result is the page cell to press, or -1 when the code names no cell: a column
    // letter beyond "[", a row outside 1 to Rows (a row number of any length, leading zeros
    // allowed), or a track past `lastTrackIndex`.
    int cellToPlay(GridState& grid, int lastTrackIndex) const;

private:
    QString text_;
};

} // namespace tunegrid
