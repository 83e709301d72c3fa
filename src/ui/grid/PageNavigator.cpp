/*
 * Pages the grid over the track table one table column (Rows tracks) at a time. moveView shifts
 * CurrentColumn and shifts SelectedCell and PlayingCell by columns × Rows the other way, so they
 * keep naming the same tracks. keepPageInRange pulls the view back inside the 16-bit ranges.
 * ScrollPage moves, rehighlights, places the spinner, titles, grows the model and sets every
 * caption. showTrack goes through it with Refresh.
 */
#include "ui/grid/PageNavigator.h"

#include <algorithm>
#include <limits>

namespace tunegrid {

namespace {

qint16 saturate16(int v) {
    return qint16(std::clamp(v, int(std::numeric_limits<qint16>::min()),
                             int(std::numeric_limits<qint16>::max())));
}

} // namespace

// firstTrack 0 with pageSize 30 gives "…: Tracks 1 To30", exactly as the format is written.
QString PageNavigator::pageTitle(int firstTrack, int pageSize) {
    return QStringLiteral("%1: Tracks %2 To%3")
        .arg(QLatin1String(kPlaceholder))
        .arg(firstTrack + 1)
        .arg(firstTrack + pageSize);
}

void PageNavigator::moveView(int columns) {
    GridState& g = model_.Grid;
    // With Rows = 5, moving 2 columns right shifts cells by 10: SelectedCell 12 becomes 2, and a
    // negative value means the track now lies left of the page.
    const int shift = columns * int(g.Rows);
    g.CurrentColumn = saturate16(int(g.CurrentColumn) + columns);
    g.SelectedCell = saturate16(int(g.SelectedCell) - shift);
    g.PlayingCell = saturate16(int(g.PlayingCell) - shift);
}

void PageNavigator::keepPageInRange() {
    GridState& g = model_.Grid;
    // Rows is a divisor below.
    if (g.Rows == 0)
        return;
    if (g.CurrentColumn < 0)
        moveView(-int(g.CurrentColumn));
    // The highest column whose page still ends at or before kMaxTrackIndex, also capped by
    // kMaxCurrentColumn; the max with 0 sends a page larger than the table to column 0.
    const int lastColumn = std::min(int(GridState::kMaxCurrentColumn),
                                    (GridState::kMaxTrackIndex - g.pageSize() + 1) / int(g.Rows));
    if (g.CurrentColumn > lastColumn)
        moveView(std::max(lastColumn, 0) - int(g.CurrentColumn));
}

void PageNavigator::showTrack(int track) {
    GridState& g = model_.Grid;
    if (g.Rows == 0 || track < 0)
        return;
    // track - firstTrackOnPage is the track's cell index on the current page.
    if (!g.isOnPage(track - g.firstTrackOnPage())) {
        if (g.isOnPage(g.SelectedCell))
            view_.setCellHighlighted(g.SelectedCell, false);
        // Puts the track's column first: with Rows = 5, track 23 is in column 4.
        moveView(track / int(g.Rows) - int(g.CurrentColumn));
        keepPageInRange();
    }
    ScrollPage(Refresh);
}

void PageNavigator::ScrollPage(int index) {
    GridState& g = model_.Grid;
    const int pageSize = g.pageSize();

    // The highlight is cleared before moving, as SelectedCell's cell changes meaning with the
    // move.
    if (g.isOnPage(g.SelectedCell))
        view_.setCellHighlighted(g.SelectedCell, false);

    // Clamped first, so every scroll starts from a column inside range.
    keepPageInRange();
    switch (index) {
    case ScrollLeft:
        if (g.CurrentColumn > 0)
            moveView(-1);
        break;
    case ScrollRight:
        // The view stops where the next page would leave the model's ranges; the page is still
        // refreshed there, like Scroll Left at column 0.
        if (g.canScrollRight())
            moveView(1);
        break;
    case ScrollFullLeft:
        moveView(-int(g.CurrentColumn));
        break;
    default:
        break;
    }

    if (g.isOnPage(g.SelectedCell))
        view_.setCellHighlighted(g.SelectedCell, true);

    view_.PlaceSpinner();

    // FirstTrack is brought up to date before the title reads it.
    g.syncFirstTrack();
    view_.setPageTitle(pageTitle(g.FirstTrack, pageSize));

    // The model is grown before the loop indexes Tracks for every cell of the page.
    model_.extendForPage();
    for (int cell = 0; cell < pageSize; ++cell)
        view_.setCellCaption(cell, cellCaption(model_.Tracks[g.trackOfCell(cell)]));
}

} // namespace tunegrid
