/*
 * Keeps the track table only growing: a reset leaves one empty entry, and looking up a cell first
 * extends the table so that the track the cell maps to exists before a reference to it is
 * returned.
 */
#include "core/TrackEntry.h"

#include "core/Model.h"

namespace tunegrid {

QString cellCaption(const TrackEntry& entry) {
    return entry.hasTrack() ? entry.Description : QString::fromLatin1(kPlaceholder);
}

void resetTracks(TrackList& tracks) {
    tracks.clear();
    tracks.append(TrackEntry{});
}

void extendTracksTo(TrackList& tracks, int index) {
    // New entries are default ones with no location. With 3 entries (lastIndex 2), index 5 resizes
    // to 6; index 1 changes nothing.
    if (index > lastIndex(tracks))
        tracks.resize(index + 1);
}

void Model::extendForPage() {
    // With no cells there is no last cell to map to a track, so the table is left alone.
    if (Grid.pageSize() > 0)
        extendTracksTo(Tracks, Grid.trackOfCell(Grid.pageSize() - 1));
}

TrackEntry& Model::entryOfCell(int cell) {
    const int track = Grid.trackOfCell(cell);
    extendTracksTo(Tracks, track);
    return Tracks[track];
}

} // namespace tunegrid
