#pragma once

#include "core/GridState.h"
#include "core/TrackEntry.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace tunegrid {

// Which cells of the shown page hold a queued track, and at which places of the queue it waits:
// place 1 is the track that plays next. An entry without a location is passed over at its turn,
// so it takes no place and shows on no cell.
namespace cueplaces {

// A track queued more often than this shows its first places and an ellipsis.
inline constexpr int kMostPlacesShown = 3;

// Index k: the places of cell k of the shown page, in ascending order.
QList<QList<int>> placesOnPage(const TrackList& cue, const GridState& grid);

// The places of cell `cell` of the shown page alone, in ascending order.
QList<int> placesOfCell(const TrackList& cue, const GridState& grid, int cell);

// "2, 5"; more than kMostPlacesShown places: "1, 2, 3…"; no place: "".
QString badgeText(const QList<int>& places);

// Index k: the badge text of cell k of the shown page.
QStringList badgesOnPage(const TrackList& cue, const GridState& grid);

} // namespace cueplaces

} // namespace tunegrid
