#pragma once

#include "core/TrackEntry.h"

#include <QList>
#include <QString>

namespace tunegrid {

// Text as the search compares it: accents dropped (the marks of its compatibility
// decomposition), case folded, so that "Beyonce" finds "Beyoncé" and "MOTORHEAD" "Motörhead".
QString foldForSearch(const QString& text);

// The words of a query, folded; blanks of any kind separate them.
QStringList searchWords(const QString& query);

// Finds tracks of the table by their description and file name (the folders above it are left
// out: a word such as "music" would find every track). The table is folded once when
// indexed, so that each keystroke only scans the folded texts.
class TrackSearch {
public:
    void index(const TrackList& tracks);
    // One entry changed (stored, deleted or filled in by a drop).
    void update(int track, const TrackEntry& entry);

    // The tracks that hold every word of the query, in their description or their file name, in
    // any order; in table order, at most `limit` of them. An empty query finds nothing.
    QList<int> find(const QString& query, int limit = -1) const;

    int size() const { return int(folded_.size()); }

private:
    // Per track: description and file name, folded, one line each; empty where there is no track.
    QList<QString> folded_;
};

} // namespace tunegrid
