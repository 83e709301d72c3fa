#include "ui/grid/CellSpeech.h"

#include "ui/grid/CuePlaces.h"
#include "ui/grid/TrackFinder.h"

#include <QStringList>

namespace tunegrid::cellspeech {

namespace {

// The entry shown on cell `cell`, or null past the table's end.
const TrackEntry* entryOf(const Model& model, int cell) {
    const int track = model.Grid.firstTrackOnPage() + cell;
    return track >= 0 && track < model.Tracks.size() ? &model.Tracks.at(track) : nullptr;
}

// "2", "2 and 5", "1, 2 and 5": every place, also those the badge leaves out.
QString placesSpoken(const QList<int>& places) {
    QStringList numbers;
    for (const int place : places)
        numbers.append(QString::number(place));
    const QString last = numbers.takeLast();
    return numbers.isEmpty() ? last : numbers.join(QLatin1String(", ")) + " and " + last;
}

} // namespace

QString name(const Model& model, int cell) {
    const GridState& g = model.Grid;
    if (!g.isOnPage(cell))
        return QString();
    const QString code = TrackFinder::cellCode(g.firstTrackOnPage() + cell, g.Rows);
    const TrackEntry* entry = entryOf(model, cell);
    if (!entry || !entry->hasTrack() || entry->Description.trimmed().isEmpty())
        return code;
    return code + QLatin1Char(' ') + entry->Description;
}

QString state(const Model& model, int cell, Sounding sounding) {
    const GridState& g = model.Grid;
    if (!g.isOnPage(cell))
        return QString();
    QStringList parts;
    if (sounding != Sounding::Idle && cell == g.PlayingCell)
        parts.append(sounding == Sounding::Playing ? QStringLiteral("playing")
                                                   : QStringLiteral("paused"));
    // One cell's places: a screen reader asks cell by cell, the whole page at every tick.
    const QList<int> places = cueplaces::placesOfCell(model.Cue, g, cell);
    if (!places.isEmpty())
        parts.append(QStringLiteral("queued ") + placesSpoken(places));
    const TrackEntry* entry = entryOf(model, cell);
    if (parts.isEmpty() && (!entry || !entry->hasTrack()))
        return QStringLiteral("empty");
    return parts.join(QLatin1String(", "));
}

} // namespace tunegrid::cellspeech
