#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

#include <optional>

namespace tunegrid {

// Where a track starts and ends for the listener, in milliseconds of its file; nothing: the
// file's own start or end.
struct TrackTrim {
    std::optional<qint64> startMs;
    std::optional<qint64> endMs;

    bool isEmpty() const { return !startMs && !endMs; }
    friend bool operator==(const TrackTrim&, const TrackTrim&) = default;
};

// One track of the table, or one entry of the cue queue.
struct TrackEntry {
    QString Description;
    QString Location;  // empty: the entry holds no track
    qint16 Number = 0; // absolute track index; only cue entries fill it in
    TrackTrim Trim;    // belongs to the file at Location: a new file starts untrimmed

    bool hasTrack() const { return !Location.isEmpty(); }
    friend bool operator==(const TrackEntry&, const TrackEntry&) = default;
};

using TrackList = QList<TrackEntry>;

// What an empty cell shows, and the word the window title, prompts and the settings file share.
inline constexpr char kPlaceholder[] = "Tunegrid";

// The caption of a cell: the description whenever a location is set (even an empty description),
// the placeholder otherwise.
QString cellCaption(const TrackEntry& entry);

// The table grows only by these rules and shrinks only by the reset.
void resetTracks(TrackList& tracks);
// Extends the table so that `index` exists, keeping every entry below it.
void extendTracksTo(TrackList& tracks, int index);
// The last index of the table (its bound, as stored in the settings file).
inline int lastIndex(const TrackList& tracks) {
    return int(tracks.size()) - 1;
}

} // namespace tunegrid
