#pragma once

#include "core/SessionState.h"

// Session states the tests of the session file build on.
namespace sessionsamples {

inline QDateTime at(const char* iso) {
    return QDateTime::fromString(QString::fromUtf8(iso), Qt::ISODateWithMs);
}

inline tunegrid::TrackEntry entry(int number, const QString& description, const QString& location,
                                  tunegrid::TrackTrim trim = {}) {
    return tunegrid::TrackEntry{description, location, qint16(number), trim};
}

// A track sounding `positionMs` into it (trimmed at its start), with a short queue behind it,
// one entry of which holds no track.
inline tunegrid::SessionState playingAt(qint64 positionMs) {
    tunegrid::SessionState s;
    s.savedAt = at("2026-12-14T23:01:02.345+01:00");
    s.playing = tunegrid::SessionTrack{entry(12, "Tone", "/music/tone.flac", {1500, std::nullopt}),
                                       positionMs, false, at("2026-12-14T22:58:00.000+01:00")};
    s.queue = {entry(3, "Next", "/music/next.mp3"), entry(40, "", "")};
    return s;
}

} // namespace sessionsamples
