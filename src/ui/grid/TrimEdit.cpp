/*
 * Turns the trim points typed in the editor into a checked trim, or a sentence saying why not, and
 * works out what a Listen plays. planListen runs its one point through the same check as Store
 * before choosing the window around it.
 */
#include "ui/grid/TrimEdit.h"

#include "core/TrimText.h"

namespace tunegrid {

namespace {

QString notATime(const char* which) {
    return QStringLiteral("The %1 is not a time. Type it as m:ss.s (for example 1:02.5), or "
                          "leave it empty for the file's own %1.")
        .arg(QLatin1String(which));
}

QString pastTheEnd(const char* which, qint64 lengthMs) {
    return QStringLiteral("The %1 lies beyond the end of the file, which is %2 long.")
        .arg(QLatin1String(which), formatTrimTime(lengthMs));
}

} // namespace

TrimCheck checkTrim(QStringView startText, QStringView endText, std::optional<qint64> lengthMs) {
    TrimCheck check;
    const bool hasStart = !startText.trimmed().isEmpty();
    const bool hasEnd = !endText.trimmed().isEmpty();
    // A point is parsed only when typed; a failed parse leaves its optional empty and returns at
    // once, so a bad start hides any fault in the end.
    if (hasStart && !(check.trim.startMs = parseTrimTime(startText))) {
        check.problem = notATime("start");
        return check;
    }
    if (hasEnd && !(check.trim.endMs = parseTrimTime(endText))) {
        check.problem = notATime("end");
        return check;
    }
    // With a start of 62500 ms and an end of 30000 the end fails against the start; with no start
    // the end is measured against 0, so an end of 0 is refused.
    const TrackTrim& t = check.trim;
    // A start at the very end would leave nothing to play.
    if (lengthMs && t.startMs && *t.startMs >= *lengthMs)
        check.problem = pastTheEnd("start", *lengthMs);
    else if (lengthMs && t.endMs && *t.endMs > *lengthMs)
        check.problem = pastTheEnd("end", *lengthMs);
    else if (t.endMs && *t.endMs <= t.startMs.value_or(0))
        check.problem = QStringLiteral("The end must come after the start.");
    // A refused check never carries a half-parsed trim.
    if (!check.ok())
        check.trim = {};
    return check;
}

std::optional<TrackTrim> listenWindow(TrimPoint which, std::optional<qint64> pointMs,
                                      std::optional<qint64> lengthMs) {
    if (which == TrimPoint::Start) {
        const qint64 from = pointMs.value_or(0);
        qint64 to = from + kListenMs;
        // A start at or past the known length leaves nothing: from 10000 with a length of 12000
        // plays 10000 to 12000, from 12000 plays nothing.
        if (lengthMs)
            to = qMin(to, *lengthMs);
        if (to <= from)
            return std::nullopt;
        return TrackTrim{from, to};
    }
    // An end plays the kListenMs before it, from 0 when it lies nearer the start: an end of 3000
    // plays 0 to 3000.
    const std::optional<qint64> to = pointMs ? pointMs : lengthMs;
    if (!to || *to <= 0)
        return std::nullopt;
    // Up to the file's own end the window is left open: the length may be a little short.
    return TrackTrim{qMax(qint64(0), *to - kListenMs), pointMs};
}

ListenPlan planListen(TrimPoint which, QStringView pointText, std::optional<qint64> lengthMs) {
    const bool atStart = which == TrimPoint::Start;
    const TrimCheck check = atStart ? checkTrim(pointText, QStringView(), lengthMs)
                                    : checkTrim(QStringView(), pointText, lengthMs);
    if (!check.ok())
        return {std::nullopt, check.problem};
    const auto window =
        listenWindow(which, atStart ? check.trim.startMs : check.trim.endMs, lengthMs);
    if (!window)
        return {std::nullopt, QStringLiteral("The length of the file is not known: type the end "
                                             "to listen up to it.")};
    return {window, QString()};
}

bool listenNeedsLength(TrimPoint which, QStringView pointText) {
    // An empty start plays from 0 for kListenMs whether or not the length is known.
    return which == TrimPoint::End || !pointText.trimmed().isEmpty();
}

} // namespace tunegrid
