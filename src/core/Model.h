#pragma once

#include "core/GridState.h"
#include "core/TrackEntry.h"

namespace tunegrid {

// How loud the operator wants it: 0 to 100 percent of the knob's travel, and whether every
// track is first brought to one loudness (in LUFS). How tracks leave: the fade of a stop, the
// overlap of a queued track with the end of the one before (0: gapless), and how long before
// the end the operator is warned (0: never). Where it sounds: the show's output (empty: the
// system default) and the pre-listen output (empty: off) by their sinks' stable names, and how
// loud pre-listen is, in percent.
struct PlaybackOptions {
    int Volume = 100;
    bool EvenLoudness = true;
    double TargetLoudness = -18;
    int FadeOutMs = 800;
    int SegueMs = 0;
    int WarnSeconds = 10;
    QString OutputDevice;
    QString PreListenDevice;
    int PreListenVolume = 100;
    friend bool operator==(const PlaybackOptions&, const PlaybackOptions&) = default;
};

// The state the whole program shares: owned by the application, passed by reference.
struct Model {
    TrackList Tracks{TrackEntry{}};
    TrackList Cue{TrackEntry{}}; // always ends in one spare slot
    GridState Grid;
    PlaybackOptions Playback;
    bool CueReady = false;

    // Extends Tracks so that every cell of the current page has its entry.
    void extendForPage();
    // The entry of a cell of the current page (extending the table when needed).
    TrackEntry& entryOfCell(int cell);
};

} // namespace tunegrid
