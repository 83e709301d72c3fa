#pragma once

#include "core/TrackEntry.h"

#include <QList>

namespace tunegrid {

// Where the files of a drop go: from the dropped-on track onwards, down its column and on into
// the next columns, up to `lastTrack` (the last one a page can show). With `skipOccupied` the
// tracks that hold a file already are passed over. At most `count` tracks; fewer when the end
// comes first.
QList<int> dropTargets(const TrackList& tracks, int firstTrack, int lastTrack, int count,
                       bool skipOccupied);

// How many of those tracks hold a file already: the entries a drop would replace.
int occupiedTargets(const TrackList& tracks, const QList<int>& targets);

} // namespace tunegrid
