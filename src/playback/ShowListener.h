#pragma once

#include "core/TrackEntry.h"

namespace tunegrid {

// How a track of the show stopped sounding, as far as the queue knows: it ran out, the operator
// stopped it, it ran out under the start of the queued track that overlapped it, or the program
// ended cleanly while it was open.
enum class TrackStop { End, Stop, Segue, Quit };

// What the cue player tells of the show as it goes, for those that keep a record of it (the
// session kept against a crash, the as-run log). Every call comes on the GUI thread, after the
// queue and the channel have taken the change.
class ShowListener {
public:
    virtual ~ShowListener() = default;
    // `entry` was opened to play (its Number names its track), from `fromMs` of its time: 0, or
    // where a restored track was held.
    virtual void trackOpened(const TrackEntry& entry, qint64 fromMs) = 0;
    // The track opened last has ended. `sounded`: it was heard playing at all; `lastMs`: the last
    // position known of it.
    virtual void trackClosed(TrackStop how, bool sounded, qint64 lastMs) = 0;
    // An entry was appended, taken off to play, or all cleared.
    virtual void queueChanged() = 0;
    // Whether the playing track's end holds the queue changed (see CuePlayer::setStopAfter).
    virtual void stopAfterChanged(bool) {}
};

} // namespace tunegrid
