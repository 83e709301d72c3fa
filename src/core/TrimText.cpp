/*
 * Converts trims between two text forms: the settings form of whole milliseconds "start,end", and
 * the time the operator types and sees, m:ss with decimals. Both parsers are strict and refuse
 * rather than guess. A malformed side, an end not after the start or a point past kLongestTrimMs
 * gives no trim or no time. formatTrimTime writes a shape that parseTrimTime accepts.
 */
#include "core/TrimText.h"

#include <algorithm>

namespace tunegrid {

namespace {

bool isDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

bool allDigits(QStringView text) {
    // An empty fraction fails, so "1." is not a time.
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), isDigit);
}

// A run of ASCII digits of at most `most` characters; nothing for anything else (empty included).
std::optional<qint64> digits(QStringView text, qsizetype most) {
    // The length cap keeps value * 10 far from overflowing: 13 digits stay below 10^13.
    if (text.isEmpty() || text.size() > most)
        return std::nullopt;
    qint64 value = 0;
    for (const QChar c : text) {
        if (!isDigit(c))
            return std::nullopt;
        value = value * 10 + (c.unicode() - u'0');
    }
    return value;
}

// One side of the stored form: empty, or a whole number of milliseconds within the bound.
std::optional<std::optional<qint64>> storedPoint(QStringView text) {
    // The outer optional says whether the side is well formed, the inner one whether it names a
    // point. A blank side is well formed and names no point.
    text = text.trimmed();
    if (text.isEmpty())
        return std::optional<qint64>();
    // Thirteen digits reach 9,999,999,999,999, so the real limit is the check against
    // kLongestTrimMs (10^9).
    const auto value = digits(text, 13);
    if (!value || *value > kLongestTrimMs)
        return std::nullopt;
    return std::optional<qint64>(*value);
}

// The milliseconds of a decimal fraction's digits, rounded half up.
qint64 fractionMs(QStringView text) {
    // The digits are padded to three and rounded on the fourth: "5" gives 500 and "1236" gives
    // 124. "9995" gives 1000, a whole second that the caller's sum carries.
    qint64 ms = 0;
    for (int i = 0; i < 3; ++i)
        ms = ms * 10 + (i < text.size() ? text[i].unicode() - u'0' : 0);
    if (text.size() > 3 && text[3] >= u'5')
        ++ms;
    return ms;
}

} // namespace

TrackTrim trimFromSettings(QStringView text) {
    const qsizetype comma = text.indexOf(u',');
    // Exactly one comma is needed: "5" and "1,2,3" both read as no trim.
    if (comma < 0 || text.indexOf(u',', comma + 1) >= 0)
        return {};
    const auto start = storedPoint(text.first(comma));
    const auto end = storedPoint(text.sliced(comma + 1));
    if (!start || !end)
        return {};
    // This applies only when both sides are set: "500,500" is refused, while "500," and ",500"
    // keep their single side.
    if (*start && *end && **end <= **start)
        return {};
    return TrackTrim{*start, *end};
}

QString trimToSettings(const TrackTrim& trim) {
    if (trim.isEmpty())
        return QString();
    const auto side = [](const std::optional<qint64>& ms) {
        return ms ? QString::number(*ms) : QString();
    };
    // A start of 1500 with no end is written "1500,".
    return side(trim.startMs) + u',' + side(trim.endMs);
}

std::optional<qint64> parseTrimTime(QStringView text) {
    text = text.trimmed();
    QStringView whole = text;
    QStringView fraction;
    // For "1:02.5", whole becomes "1:02" and fraction becomes "5".
    if (const qsizetype dot = text.indexOf(u'.'); dot >= 0) {
        whole = text.first(dot);
        fraction = text.sliced(dot + 1);
        // Any count of decimals: only the first four are looked at.
        if (!allDigits(fraction))
            return std::nullopt;
    }
    qint64 seconds = 0;
    if (const qsizetype colon = whole.indexOf(u':'); colon >= 0) {
        // An empty minutes text fails, so ":30" is not a time.
        const auto minutes = digits(whole.first(colon), 6);
        const QStringView secondsText = whole.sliced(colon + 1);
        const auto secondsOfMinute =
            secondsText.size() == 2 ? digits(secondsText, 2) : std::nullopt;
        if (!minutes || !secondsOfMinute || *secondsOfMinute > 59)
            return std::nullopt;
        seconds = *minutes * 60 + *secondsOfMinute;
    } else {
        // Up to seven digits of plain seconds are allowed. The largest value, 9,999,999 s, is
        // still refused by the bound below.
        const auto plain = digits(whole, 7);
        if (!plain)
            return std::nullopt;
        seconds = *plain;
    }
    // This sum cannot overflow: at most 999,999 minutes gives about 6 * 10^10 ms.
    const qint64 ms = seconds * 1000 + fractionMs(fraction);
    if (ms > kLongestTrimMs)
        return std::nullopt;
    return ms;
}

QString formatTrimTime(qint64 ms) {
    // Clamping first keeps a negative or oversized value from printing a sign or a huge minute
    // count.
    ms = qBound(qint64(0), ms, kLongestTrimMs);
    const qint64 minutes = ms / 60000;
    const qint64 seconds = ms / 1000 % 60;
    const int thousandths = int(ms % 1000);
    QString fraction = QStringLiteral("%1").arg(thousandths, 3, 10, QLatin1Char('0'));
    // Trailing zeros are dropped but one digit is kept: 62500 gives "1:02.5", 1000 gives "0:01.0"
    // and 1234 gives "0:01.234".
    while (fraction.size() > 1 && fraction.endsWith(u'0'))
        fraction.chop(1);
    return QStringLiteral("%1:%2.%3")
        .arg(minutes)
        .arg(seconds, 2, 10, QLatin1Char('0'))
        .arg(fraction);
}

} // namespace tunegrid
