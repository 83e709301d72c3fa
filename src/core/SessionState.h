#pragma once

#include "core/TrackEntry.h"

#include <QByteArray>
#include <QDateTime>
#include <QtGlobal>

#include <optional>

namespace tunegrid {

// The track that was open when the state was taken.
struct SessionTrack {
    TrackEntry entry;      // Number set, Location never empty
    qint64 positionMs = 0; // time heard, as the time-left plate counts it
    bool paused = false;
    QDateTime since; // when it began sounding
    // Where it began sounding this time: 0, or where a restart after a crash held it. What was
    // heard is positionMs less this.
    qint64 fromMs = 0;

    friend bool operator==(const SessionTrack&, const SessionTrack&) = default;
};

// What the program must get back after a crash: the queue the operator built and the track that
// was sounding. Times compare as instants, whatever their offset.
struct SessionState {
    bool ended = false; // the program exited cleanly after writing this
    QDateTime savedAt;  // wall time of this state
    std::optional<SessionTrack> playing;
    TrackList queue; // every entry has its Number; an entry may hold no track

    friend bool operator==(const SessionState&, const SessionState&) = default;
};

// What a session file may hold and still be read; anything beyond is taken as damaged. Values
// handed to encodeSession() outside these bounds, or an invalid savedAt or since, make a file
// that decodeSession() refuses.
inline constexpr qsizetype kMaxSessionFileBytes = 16 * 1024 * 1024;
inline constexpr qsizetype kMaxSessionQueue = 32768;
inline constexpr qint64 kMaxSessionNumber = 32767;
// Positions and trims stay below ten days.
inline constexpr qint64 kSessionTimeLimitMs = 10LL * 24 * 60 * 60 * 1000;

// UTF-8 JSON, one object; times as ISO 8601 with their offset and milliseconds.
QByteArray encodeSession(const SessionState& state);
// Nothing for anything damaged or foreign: not JSON, another format or version, a member missing
// or of the wrong type, a number out of range, too large a file. Members it does not know are
// ignored, so a later version may add some.
std::optional<SessionState> decodeSession(const QByteArray& bytes);

} // namespace tunegrid
