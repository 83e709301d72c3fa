#pragma once

#include "core/TrackEntry.h"

#include <QString>
#include <QStringView>

#include <optional>

namespace tunegrid {

// A trim as the settings file keeps it, "<startMs>,<endMs>", either side empty for the file's own
// start or end. Anything else (a sign, a fraction, a blank inside a number, an end not after the
// start, a side beyond kLongestTrimMs) reads as no trim: a file edited by hand never makes a
// track start in a wrong place.
TrackTrim trimFromSettings(QStringView text);
// Empty for an empty trim, whose key is not written.
QString trimToSettings(const TrackTrim& trim);

// Further than any file plays (over eleven days): a bound that keeps every sum of points finite.
inline constexpr qint64 kLongestTrimMs = qint64(1000) * 1000 * 1000;

// A point of a track typed by the operator: "m:ss" or "m:ss.f" (any count of decimals, rounded
// to the millisecond, e.g. "1:02.5"), or plain seconds ("75", "4.25"); blanks around it are
// ignored. Minutes may pass 59 ("75:00"); the seconds after a colon are two digits below 60.
// Nothing when the text is not such a time (empty text included).
std::optional<qint64> parseTrimTime(QStringView text);
// "m:ss.s", with more decimals only where the point needs them ("0:01.234"): the text reads back
// as the same millisecond.
QString formatTrimTime(qint64 ms);

} // namespace tunegrid
