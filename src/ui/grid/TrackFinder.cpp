/*
 * Builds the find box's lines from the search index's hits, each with the code a user types to
 * reach the track's cell.
 */
#include "ui/grid/TrackFinder.h"

#include <QFileInfo>

namespace tunegrid {

QString TrackFinder::cellCode(int track, int rows) {
    if (track < 0 || rows <= 0)
        return QString();
    QString letters;
    // Columns count from 1 in base 26 with no zero digit: column 27 gives A from (26 % 26), then
    // 26 / 26 = 1 gives another A, so AA; track 25 with 10 rows is C6.
    for (int column = track / rows + 1; column > 0; column = (column - 1) / 26)
        letters.prepend(QChar(u'A' + (column - 1) % 26));
    return letters + QString::number(track % rows + 1);
}

QList<FoundTrack> TrackFinder::find(const QString& query) const {
    QList<FoundTrack> lines;
    const int rows = model_.Grid.Rows;
    for (const int track : search_.find(query, kShownLines)) {
        // The index is read only on reindex, so it may name tracks the table no longer holds.
        if (track >= model_.Tracks.size())
            continue;
        const TrackEntry& entry = model_.Tracks.at(track);
        lines.append(
            {track, cellCode(track, rows), entry.Description, QFileInfo(entry.Location).path()});
    }
    return lines;
}

} // namespace tunegrid
