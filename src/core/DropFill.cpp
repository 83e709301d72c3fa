/*
 * Picks the tracks a drop fills and counts those that already hold a file; an index at or past the
 * end of `tracks` counts as empty, so targets may lie beyond the list.
 */
#include "core/DropFill.h"

#include "core/GridState.h"

namespace tunegrid {

QList<int> dropTargets(const TrackList& tracks, int firstTrack, int lastTrack, int count,
                       bool skipOccupied) {
    QList<int> targets;
    if (firstTrack < 0)
        return targets;
    // Stops at kMaxTrackIndex even when lastTrack lies further on.
    for (int n = firstTrack;
         n <= qMin(lastTrack, int(GridState::kMaxTrackIndex)) && targets.size() < count; ++n)
        if (!skipOccupied || n >= tracks.size() || !tracks.at(n).hasTrack())
            targets.append(n);
    return targets;
}

int occupiedTargets(const TrackList& tracks, const QList<int>& targets) {
    int occupied = 0;
    for (const int n : targets)
        if (n < tracks.size() && tracks.at(n).hasTrack())
            ++occupied;
    return occupied;
}

} // namespace tunegrid
