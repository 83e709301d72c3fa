/*
 * Turns a SessionState into one compact JSON object and back. encodeSession writes the format
 * name, version, ended flag and savedAt, then an optional playing object (an entry plus position,
 * paused, since and heardFromMs when it is not zero), then the queue as an array of entry objects.
 * decodeSession checks size, parse, format, version and member types before building anything, and
 * gives nothing as soon as one member or entry fails, so a partly good file yields no state. Each
 * helper returns nullopt for a bad value, which lets the decoder test several at once.
 */
#include "core/SessionState.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <cmath>

namespace tunegrid {

namespace {

// Both must match exactly on reading: a file of another format name or version is refused whole.
const QString kFormat = QStringLiteral("tunegrid-session");
constexpr int kVersion = 1;

// Member names, written once for both directions.
const QString kFormatKey = QStringLiteral("format");
const QString kVersionKey = QStringLiteral("version");
const QString kEndedKey = QStringLiteral("ended");
const QString kSavedAtKey = QStringLiteral("savedAt");
const QString kPlayingKey = QStringLiteral("playing");
const QString kQueueKey = QStringLiteral("queue");
const QString kNumberKey = QStringLiteral("number");
const QString kDescriptionKey = QStringLiteral("description");
const QString kLocationKey = QStringLiteral("location");
const QString kTrimStartKey = QStringLiteral("trimStart");
const QString kTrimEndKey = QStringLiteral("trimEnd");
const QString kPositionKey = QStringLiteral("positionMs");
const QString kPausedKey = QStringLiteral("paused");
const QString kSinceKey = QStringLiteral("since");
const QString kFromKey = QStringLiteral("heardFromMs"); // absent: 0

// The instant with its own offset, rounded down to whole minutes: ISO 8601 has no seconds in an
// offset (old local times have them), and a rounded offset still names the same instant.
QString timeText(const QDateTime& time) {
    if (!time.isValid())
        return QString();
    // Integer division truncates toward zero, so an offset of 5:53:28 (21208 s) becomes 21180 s,
    // and a negative one of -3723 s becomes -3720 s.
    return time.toOffsetFromUtc(time.offsetFromUtc() / 60 * 60).toString(Qt::ISODateWithMs);
}

QJsonValue trimValue(const std::optional<qint64>& ms) {
    // No trim is written as null, which trim() reads back as no trim.
    return ms ? QJsonValue(*ms) : QJsonValue(QJsonValue::Null);
}

QJsonObject entryObject(const TrackEntry& entry) {
    // A Number outside 0..kMaxSessionNumber is written as it is, and decodeSession then refuses
    // the file.
    return QJsonObject{{kNumberKey, int(entry.Number)},
                       {kDescriptionKey, entry.Description},
                       {kLocationKey, entry.Location},
                       {kTrimStartKey, trimValue(entry.Trim.startMs)},
                       {kTrimEndKey, trimValue(entry.Trim.endMs)}};
}

// A whole number in [least, most]; JSON has only doubles, so 3.0 counts and 3.5 does not.
std::optional<qint64> wholeNumber(const QJsonValue& value, qint64 least, qint64 most) {
    if (!value.isDouble())
        return std::nullopt;
    const double d = value.toDouble();
    // With least 0 and most 32767, the value 32768 fails the range test and 2.5 fails the floor
    // test, while 2.0 passes.
    if (!(d >= double(least) && d <= double(most)) || d != std::floor(d))
        return std::nullopt;
    return qint64(d);
}

// A string that is text: a lone surrogate from a \u escape could not be written back as UTF-8.
std::optional<QString> text(const QJsonValue& value) {
    if (!value.isString())
        return std::nullopt;
    QString s = value.toString();
    if (!QStringView(s).isValidUtf16())
        return std::nullopt;
    return s;
}

std::optional<QDateTime> time(const QJsonValue& value) {
    const std::optional<QString> s = text(value);
    if (!s)
        return std::nullopt;
    QDateTime t = QDateTime::fromString(*s, Qt::ISODateWithMs);
    if (!t.isValid())
        return std::nullopt;
    return t;
}

// A trim is a time in the file, or null or absent for none; the outer nothing is a bad value.
std::optional<std::optional<qint64>> trim(const QJsonValue& value) {
    // Undefined means the member is absent; both cases give an engaged outer optional holding no
    // trim.
    if (value.isUndefined() || value.isNull())
        return std::optional<qint64>();
    const std::optional<qint64> ms = wholeNumber(value, 0, kSessionTimeLimitMs - 1);
    if (!ms)
        return std::nullopt;
    return ms;
}

std::optional<TrackEntry> entryFrom(const QJsonValue& value) {
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject o = value.toObject();
    const std::optional<qint64> number = wholeNumber(o.value(kNumberKey), 0, kMaxSessionNumber);
    std::optional<QString> description = text(o.value(kDescriptionKey));
    std::optional<QString> location = text(o.value(kLocationKey));
    const std::optional<std::optional<qint64>> start = trim(o.value(kTrimStartKey));
    const std::optional<std::optional<qint64>> end = trim(o.value(kTrimEndKey));
    // Every member is read before this test, so one missing or bad member drops the whole entry.
    if (!number || !description || !location || !start || !end)
        return std::nullopt;
    // When both trims are set the end must come after the start: start 5000 with end 5000 is
    // refused. With only one set, no order is checked.
    if (*start && *end && **end <= **start)
        return std::nullopt;
    TrackEntry entry;
    entry.Number = qint16(*number);
    entry.Description = std::move(*description);
    entry.Location = std::move(*location);
    entry.Trim = TrackTrim{*start, *end};
    return entry;
}

std::optional<SessionTrack> playingFrom(const QJsonValue& value) {
    std::optional<TrackEntry> entry = entryFrom(value);
    // A queue entry may have no location, but the open track must name a file, as SessionTrack
    // requires.
    if (!entry || entry->Location.isEmpty())
        return std::nullopt;
    const QJsonObject o = value.toObject();
    const std::optional<qint64> position =
        wholeNumber(o.value(kPositionKey), 0, kSessionTimeLimitMs - 1);
    const QJsonValue paused = o.value(kPausedKey);
    std::optional<QDateTime> since = time(o.value(kSinceKey));
    const QJsonValue fromValue = o.value(kFromKey);
    // An absent heardFromMs is 0, mirroring encodeSession, which leaves it out when it is 0.
    const std::optional<qint64> from = fromValue.isUndefined()
                                           ? std::optional<qint64>(0)
                                           : wholeNumber(fromValue, 0, kSessionTimeLimitMs - 1);
    if (!position || !paused.isBool() || !since || !from)
        return std::nullopt;
    return SessionTrack{std::move(*entry), *position, paused.toBool(), std::move(*since), *from};
}

} // namespace

QByteArray encodeSession(const SessionState& state) {
    QJsonObject root{{kFormatKey, kFormat},
                     {kVersionKey, kVersion},
                     {kEndedKey, state.ended},
                     {kSavedAtKey, timeText(state.savedAt)}};
    if (state.playing) {
        const SessionTrack& p = *state.playing;
        QJsonObject playing = entryObject(p.entry);
        playing.insert(kPositionKey, p.positionMs);
        playing.insert(kPausedKey, p.paused);
        playing.insert(kSinceKey, timeText(p.since));
        if (p.fromMs != 0)
            playing.insert(kFromKey, p.fromMs);
        root.insert(kPlayingKey, playing);
    }
    QJsonArray queue;
    for (const TrackEntry& entry : state.queue)
        queue.append(entryObject(entry));
    root.insert(kQueueKey, queue);
    // Compact output keeps the file small; readers ignore whitespace either way.
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

std::optional<SessionState> decodeSession(const QByteArray& bytes) {
    // readLeftOver reads up to one byte past the limit, so an oversized file arrives here larger
    // than it and is refused before parsing.
    if (bytes.size() > kMaxSessionFileBytes)
        return std::nullopt;
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject root = document.object();
    const QJsonValue ended = root.value(kEndedKey);
    std::optional<QDateTime> savedAt = time(root.value(kSavedAtKey));
    const QJsonValue queue = root.value(kQueueKey);
    // The format is compared as a JSON value, so a non-string fails too; the version must be a
    // whole number in [kVersion, kVersion].
    if (root.value(kFormatKey) != QJsonValue(kFormat) ||
        !wholeNumber(root.value(kVersionKey), kVersion, kVersion) || !ended.isBool() || !savedAt ||
        !queue.isArray())
        return std::nullopt;

    SessionState state;
    state.ended = ended.toBool();
    state.savedAt = std::move(*savedAt);
    // No track open: no member, or null.
    const QJsonValue playing = root.value(kPlayingKey);
    // A playing member that is present but bad refuses the whole file rather than losing only the
    // track.
    if (!playing.isUndefined() && !playing.isNull()) {
        state.playing = playingFrom(playing);
        if (!state.playing)
            return std::nullopt;
    }
    const QJsonArray entries = queue.toArray();
    // Checked before reserve, so the reservation never exceeds kMaxSessionQueue entries.
    if (entries.size() > kMaxSessionQueue)
        return std::nullopt;
    state.queue.reserve(entries.size());
    for (const QJsonValue& value : entries) {
        std::optional<TrackEntry> entry = entryFrom(value);
        // A single bad queue entry makes the whole file count as damaged.
        if (!entry)
            return std::nullopt;
        state.queue.append(std::move(*entry));
    }
    return state;
}

} // namespace tunegrid
