#pragma once

#include "core/GridState.h"
#include "core/TrackEntry.h"

namespace tunegrid {

// The state the whole program shares: owned by the application, passed by reference.
struct Model {
    TrackList Tracks{TrackEntry{}};
    TrackList Cue{TrackEntry{}}; // always ends in one spare slot
    GridState Grid;
    bool CueReady = false;

    // Extends Tracks so that every cell of the current page has its entry.
    void extendForPage();
    // The entry of a cell of the current page (extending the table when needed).
    TrackEntry& entryOfCell(int cell);
};

} // namespace tunegrid
