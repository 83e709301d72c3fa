#pragma once

#include "core/TrackEntry.h"

#include <QString>
#include <QStringView>

#include <optional>

namespace tunegrid {

// What the editor knows of a file's length, to check the points typed against it.
class TrackLengths {
public:
    virtual ~TrackLengths() = default;
    // The length of the file at `path` in milliseconds; nothing when it cannot be known.
    virtual std::optional<qint64> lengthMs(const QString& path) = 0;
};

// The two points the editor holds as typed, and what Store makes of them: the trim, or why not
// (a sentence for the user).
struct TrimCheck {
    TrackTrim trim;
    QString problem; // empty when the trim may be stored
    bool ok() const { return problem.isEmpty(); }
};

// Empty text is the file's own start or end. Each point must be a time (see parseTrimTime) and,
// when the file's length is known, lie within it (a start before its end); the end must come
// after the start.
TrimCheck checkTrim(QStringView startText, QStringView endText, std::optional<qint64> lengthMs);

// How much a Listen plays around its point.
inline constexpr qint64 kListenMs = 4000;
enum class TrimPoint { Start, End };
// What a Listen plays of the file: from a start point onwards, or up to an end point, for
// kListenMs or less where the file (when its length is known) runs out first. An empty point is
// the file's own start or end. Nothing when the end of the file is asked for and its length is
// not known.
std::optional<TrackTrim> listenWindow(TrimPoint which, std::optional<qint64> pointMs,
                                      std::optional<qint64> lengthMs);

// What a Listen of one point, as typed, plays: its window, or why nothing (the point is checked
// as Store checks it).
struct ListenPlan {
    std::optional<TrackTrim> window;
    QString problem; // empty when the window plays
};
ListenPlan planListen(TrimPoint which, QStringView pointText, std::optional<qint64> lengthMs);
// Whether planListen needs the file's length: for a point typed, and for the file's own end.
bool listenNeedsLength(TrimPoint which, QStringView pointText);

} // namespace tunegrid
