/*
 * Finds which cells of the shown page hold queued tracks, and at which queue places, then turns
 * those places into badge texts. Places count only entries with a track, in queue order, and
 * include entries that are off the page. The page-wide and single-cell lookups share one walk over
 * the cue.
 */
#include "ui/grid/CuePlaces.h"

namespace tunegrid::cueplaces {

namespace {

// Calls `at(cell, place)` for each queued track that lies on the shown page.
template <class F> void forEachPlaceOnPage(const TrackList& cue, const GridState& grid, F&& at) {
    // Not FirstTrack: it may still name the page last read.
    const int firstTrack = grid.firstTrackOnPage();
    // An empty cue gives -1, and the loop does not run.
    const int queued = int(cue.size()) - 1; // the spare slot is no entry
    int place = 0;
    for (int i = 0; i < queued; ++i) {
        const TrackEntry& entry = cue.at(i);
        if (!entry.hasTrack())
            continue;
        // The place is counted before the page check: a cue of an on-page track, an off-page track
        // and another on-page track gives places 1 and 3.
        ++place;
        // Number is the track's index in the whole table; subtracting the page's first track gives
        // the cell.
        const int cell = int(entry.Number) - firstTrack;
        if (grid.isOnPage(cell))
            at(cell, place);
    }
}

} // namespace

QList<QList<int>> placesOnPage(const TrackList& cue, const GridState& grid) {
    // One list per cell, so every index exists and unqueued cells hold empty lists.
    QList<QList<int>> places(grid.pageSize());
    forEachPlaceOnPage(cue, grid, [&places](int cell, int place) { places[cell].append(place); });
    return places;
}

QList<int> placesOfCell(const TrackList& cue, const GridState& grid, int cell) {
    QList<int> places;
    forEachPlaceOnPage(cue, grid, [&places, cell](int at, int place) {
        if (at == cell)
            places.append(place);
    });
    return places;
}

QString badgeText(const QList<int>& places) {
    QStringList numbers;
    // Places 1, 2, 3 and 4 give "1, 2, 3", and the ellipsis is added below.
    for (int i = 0; i < places.size() && i < kMostPlacesShown; ++i)
        numbers << QString::number(places.at(i));
    QString text = numbers.join(QStringLiteral(", "));
    if (places.size() > kMostPlacesShown)
        text += QChar(0x2026);
    return text;
}

QStringList badgesOnPage(const TrackList& cue, const GridState& grid) {
    QStringList badges;
    for (const QList<int>& places : placesOnPage(cue, grid))
        badges << badgeText(places);
    return badges;
}

} // namespace tunegrid::cueplaces
