#pragma once

#include "core/Model.h"
#include "core/TrackSearch.h"

#include <QList>
#include <QString>

namespace tunegrid {

// One line of the find list.
struct FoundTrack {
    int track = -1;
    QString code;        // the cell's column letter(s) and row number, "C10"
    QString description; // as the cell shows it
    QString folder;      // where the file lies
};

// Finds tracks of the whole table for the find box.
class TrackFinder {
public:
    // More lines than anyone reads; fewer keep a keystroke within a frame.
    static constexpr int kShownLines = 200;

    explicit TrackFinder(const Model& model) : model_(model) {}

    // Reads the table again: it is indexed each time the box opens, not on every change.
    void reindex() { search_.index(model_.Tracks); }
    QList<FoundTrack> find(const QString& query) const;

    // The code of `track`'s cell in the table: table column A, B, ... Z, AA, AB ..., then its row
    // counted from 1, the way a code is typed into the track-code window.
    static QString cellCode(int track, int rows);

private:
    const Model& model_;
    TrackSearch search_;
};

} // namespace tunegrid
