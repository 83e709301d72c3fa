// The session file's format: what others read in it, what a later version may add, and every
// kind of damage or foreign content, which is refused as a whole.
#include "core/SessionState.h"

#include "SessionSamples.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <functional>

using namespace tunegrid;
using namespace sessionsamples;

// Registers SessionState with Qt's meta-type system so a QTest data column can hold it and QFETCH
// can copy it out; decodeAccepts_data's "state" column depends on this.
Q_DECLARE_METATYPE(tunegrid::SessionState)

namespace {

// A well-formed file with something changed.
using Change = std::function<void(QJsonObject&)>;
// Encodes the sample state (a track playing at 12345 ms), parses the bytes back into a JSON
// object, applies the change and serialises the result again. A row built this way differs from an
// encoded file only in what its change touches, so a refusal points at that one member.
QByteArray changed(const Change& change) {
    QJsonObject root = QJsonDocument::fromJson(encodeSession(playingAt(12345))).object();
    change(root);
    return QJsonDocument(root).toJson();
}
// Sets (or, with an undefined value, takes out) a member of the root, of "playing" or of the
// first queue entry.
Change top(const QString& key, const QJsonValue& value) {
    // The lambda copies key and value, so the Change stays usable after the arguments are gone. An
    // undefined value removes the member and any other value inserts or replaces it, which lets
    // one helper build both the "missing" rows and the "wrong value" rows.
    return [=](QJsonObject& root) {
        if (value.isUndefined())
            root.remove(key);
        else
            root.insert(key, value);
    };
}
// QJsonObject is a value type: the nested object is copied out, edited and inserted back, since
// editing the copy alone would leave the root unchanged. When "playing" is absent or not an
// object, toObject gives an empty object, so the insert creates one holding only the given key.
Change inPlaying(const QString& key, const QJsonValue& value) {
    return [=](QJsonObject& root) {
        QJsonObject playing = root.value("playing").toObject();
        top(key, value)(playing);
        root.insert("playing", playing);
    };
}
// The copy, edit and write-back happen twice because both the array and its first object are
// copies. queue.first() needs a non-empty array; the sample queue holds two entries, so it has one
// here.
Change inQueue(const QString& key, const QJsonValue& value) {
    return [=](QJsonObject& root) {
        QJsonArray queue = root.value("queue").toArray();
        QJsonObject first = queue.first().toObject();
        top(key, value)(first);
        queue.replace(0, first);
        root.insert("queue", queue);
    };
}

} // namespace

// QtTest runs each private slot as a test, and a slot ending in _data fills the rows for the slot
// of the same name without the suffix, which then runs once per row.
class TestSessionState : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Others read the file too (the as-run log): the members as the format names them, each
    // time with its own offset and to the millisecond, "none" as null.
    void writtenAsTheFormatSays() {
        // The parse result is checked before anything is read: a failed parse would give an empty
        // object, and every later comparison would fail without saying why.
        QJsonParseError error{};
        const QJsonObject root =
            QJsonDocument::fromJson(encodeSession(playingAt(12345)), &error).object();
        QCOMPARE(error.error, QJsonParseError::NoError);
        QCOMPARE(root.value("format").toString(), "tunegrid-session");
        QCOMPARE(root.value("version").toInt(), 1);
        // Comparing with a QJsonValue checks the JSON type as well as the value, so a 0 written in
        // place of false would not pass; the same holds for "paused".
        QCOMPARE(root.value("ended"), QJsonValue(false));
        // The saved time keeps its own UTC offset and its milliseconds; "since" in the playing
        // member is written the same way.
        QCOMPARE(root.value("savedAt").toString(), "2026-12-14T23:01:02.345+01:00");
        const QJsonObject playing = root.value("playing").toObject();
        QCOMPARE(playing.value("number").toInt(), 12);
        QCOMPARE(playing.value("description").toString(), "Tone");
        QCOMPARE(playing.value("location").toString(), "/music/tone.flac");
        QCOMPARE(playing.value("trimStart").toInt(), 1500);
        // A missing trim end is written as an explicit null, not left out; the untrimmed queue
        // entry below shows the same for trimStart.
        QVERIFY(playing.value("trimEnd").isNull());
        QCOMPARE(playing.value("positionMs").toInt(), 12345);
        QCOMPARE(playing.value("paused"), QJsonValue(false));
        QCOMPARE(playing.value("since").toString(), "2026-12-14T22:58:00.000+01:00");
        const QJsonArray queue = root.value("queue").toArray();
        QCOMPARE(queue.size(), 2);
        QCOMPARE(queue.at(0).toObject().value("number").toInt(), 3);
        QVERIFY(queue.at(0).toObject().value("trimStart").isNull());
        // A queue entry may have an empty location, unlike the playing track, where an empty
        // location gets the file refused.
        QCOMPARE(queue.at(1).toObject().value("location").toString(), "");

        // A default SessionState has no playing track and an empty queue; savedAt is set so the
        // encoder has a time to write.
        SessionState idle;
        idle.savedAt = at("2026-12-14T22:01:02.345Z");
        const QJsonObject none = QJsonDocument::fromJson(encodeSession(idle)).object();
        // No track playing is written by leaving "playing" out, while the queue is always written,
        // as an empty array when nothing is queued.
        QVERIFY(!none.contains("playing"));
        QCOMPARE(none.value("queue"), QJsonValue(QJsonArray{}));
    }

    // What a later version may add, and the ways of saying "none", read as the state they hold.
    void decodeAccepts_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<SessionState>("state");
        // Built from the sample rather than from a default state, so rows expecting it differ from
        // the sample only in the playing track and still check every other member.
        SessionState idle = playingAt(12345);
        idle.playing.reset();
        // Unknown members at the root, in the playing track and in a queue entry are all ignored,
        // so the expected state is the unchanged sample.
        QTest::newRow("unknown members") << changed([](QJsonObject& root) {
            top("future", QJsonObject{{"x", 1}})(root);
            inPlaying("gain", -3.5)(root);
            inQueue("colour", "red")(root);
        }) << playingAt(12345);
        QTest::newRow("playing null") << changed(top("playing", QJsonValue::Null)) << idle;
        QTest::newRow("no playing") << changed(top("playing", QJsonValue::Undefined)) << idle;
        SessionState untrimmed = playingAt(12345);
        // Absent trim members read as an empty Trim on the entry.
        untrimmed.playing->entry.Trim = {};
        QTest::newRow("trims absent") << changed([](QJsonObject& root) {
            inPlaying("trimStart", QJsonValue::Undefined)(root);
            inPlaying("trimEnd", QJsonValue::Undefined)(root);
        }) << untrimmed;
        // Whole values spelled as decimals or with an exponent are accepted: 1.0 is read as
        // version 1 and 1.2345e4 as a position of 12345 ms.
        QByteArray decimals = encodeSession(playingAt(12345));
        decimals.replace("\"version\":1", "\"version\":1.0");
        decimals.replace("\"positionMs\":12345", "\"positionMs\":1.2345e4");
        QTest::newRow("whole numbers written otherwise") << decimals << playingAt(12345);
        // Whitespace before and after the object is allowed, though any further content after it
        // is refused.
        QTest::newRow("blanks around")
            << " \n" + encodeSession(playingAt(12345)) + "\n\t" << playingAt(12345);
    }
    void decodeAccepts() {
        QFETCH(QByteArray, bytes);
        QFETCH(SessionState, state);
        // Each accepted row must decode to the whole expected state, compared member by member
        // through SessionState's equality.
        QCOMPARE(decodeSession(bytes), std::optional(state));
    }

    void decodeRefuses_data() {
        QTest::addColumn<QByteArray>("bytes");
        const QByteArray valid = encodeSession(playingAt(12345));
        QByteArray garbage;
        // A fixed formula makes the same 2048 bytes on every run, so a failure can be repeated.
        for (int i = 0; i < 2048; ++i)
            garbage += char((i * 7919 + 13) % 256);
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("not JSON") << QByteArray("session=1");
        // One byte short of a valid file.
        QTest::newRow("cut short") << valid.left(valid.size() - 1);
        QTest::newRow("binary garbage") << garbage;
        QTest::newRow("an array") << QByteArray("[" + valid + "]");
        QTest::newRow("null") << QByteArray("null");
        QTest::newRow("more after the object") << valid + "{}";
        // The padding is only spaces, which are allowed around the object, yet the row is refused:
        // the size limit applies to the raw bytes, whatever they hold.
        QTest::newRow("too large") << valid + QByteArray(kMaxSessionFileBytes, ' ');
        QTest::newRow("another format") << changed(top("format", "tunegrid-settings"));
        QTest::newRow("format missing") << changed(top("format", QJsonValue::Undefined));
        // Only version 1 is read; a higher version is refused as a whole rather than half
        // understood.
        QTest::newRow("version 2") << changed(top("version", 2));
        QTest::newRow("version 0") << changed(top("version", 0));
        QTest::newRow("version as text") << changed(top("version", "1"));
        QTest::newRow("version missing") << changed(top("version", QJsonValue::Undefined));
        QTest::newRow("ended as a number") << changed(top("ended", 0));
        QTest::newRow("ended missing") << changed(top("ended", QJsonValue::Undefined));
        QTest::newRow("savedAt not a time") << changed(top("savedAt", "yesterday"));
        QTest::newRow("savedAt a number") << changed(top("savedAt", 1765749662));
        QTest::newRow("savedAt missing") << changed(top("savedAt", QJsonValue::Undefined));
        // "playing" may be an object, null or absent; any other JSON type is refused.
        QTest::newRow("playing an array") << changed(top("playing", QJsonArray{}));
        QTest::newRow("playing false") << changed(top("playing", false));
        QTest::newRow("queue missing") << changed(top("queue", QJsonValue::Undefined));
        QTest::newRow("queue an object") << changed(top("queue", QJsonObject{}));
        QTest::newRow("queue entry a number") << changed(top("queue", QJsonArray{3}));
        QJsonArray tooLong;
        const QJsonObject bare{{"number", 1}, {"description", ""}, {"location", ""}};
        // The loop runs from 0 to kMaxSessionQueue inclusive, giving kMaxSessionQueue + 1 entries,
        // one past the most a queue may hold.
        for (qsizetype i = 0; i <= kMaxSessionQueue; ++i)
            tooLong.append(bare);
        QTest::newRow("queue one entry too long") << changed(top("queue", tooLong));

        // A playing track needs six members; a queue entry needs the three it shares with it.
        for (const char* key :
             {"number", "description", "location", "positionMs", "paused", "since"})
            QTest::addRow("playing without %s", key)
                << changed(inPlaying(key, QJsonValue::Undefined));
        for (const char* key : {"number", "description", "location"})
            QTest::addRow("queue entry without %s", key)
                << changed(inQueue(key, QJsonValue::Undefined));
        // Members a track has wherever it stands.
        const double limit = double(kSessionTimeLimitMs);
        // Each bad value is tried in the playing track and in the first queue entry. A number of
        // -1 or 32768, a fraction, text or null is refused, as are a null description, a
        // non-string location, and trims that are negative, fractional, at or beyond the time
        // limit, or written as text.
        const std::pair<const char*, QJsonValue> badMembers[] = {
            {"number", -1},
            {"number", 32768},
            {"number", 1.5},
            {"number", "12"},
            {"number", QJsonValue::Null},
            {"description", 5},
            {"description", QJsonValue::Null},
            {"location", true},
            {"trimStart", -1},
            {"trimStart", limit},
            {"trimStart", 1e300},
            {"trimStart", "0"},
            {"trimEnd", 0.5},
            {"trimEnd", limit},
        };
        for (const auto& [key, value] : badMembers) {
            // QJsonDocument serialises only arrays and objects, so the value is wrapped in an
            // array; the compact text, such as [-1], goes into the row name and keeps rows for the
            // same key apart.
            const QByteArray shown =
                QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
            QTest::addRow("playing %s %s", key, shown.constData())
                << changed(inPlaying(key, value));
            QTest::addRow("queue entry %s %s", key, shown.constData())
                << changed(inQueue(key, value));
        }
        QTest::newRow("playing without a location") << changed(inPlaying("location", ""));
        QTest::newRow("position negative") << changed(inPlaying("positionMs", -1));
        QTest::newRow("position ten days") << changed(inPlaying("positionMs", limit));
        QTest::newRow("position as text") << changed(inPlaying("positionMs", "5"));
        QTest::newRow("paused as a number") << changed(inPlaying("paused", 1));
        QTest::newRow("since not a time") << changed(inPlaying("since", "then"));
        // "heardFromMs" is not among the required members, but when present it must be a
        // non-negative number.
        QTest::newRow("heard from negative") << changed(inPlaying("heardFromMs", -1));
        QTest::newRow("heard from as text") << changed(inPlaying("heardFromMs", "0"));
        // The trim end must lie strictly after the start: 1999 after a start of 2000 is refused
        // here, and an end equal to the start is refused in the next row.
        QTest::newRow("trim end before the start") << changed([](QJsonObject& root) {
            inPlaying("trimStart", 2000)(root);
            inPlaying("trimEnd", 1999)(root);
        });
        QTest::newRow("trim end at the start") << changed([](QJsonObject& root) {
            inQueue("trimStart", 2000)(root);
            inQueue("trimEnd", 2000)(root);
        });
        // A lone surrogate reads as a string but cannot be written back as UTF-8.
        QByteArray surrogate = valid;
        // The escape takes the place of the playing track's description.
        surrogate.replace("\"Tone\"", "\"\\ud800\"");
        QTest::newRow("a lone surrogate") << surrogate;
    }
    void decodeRefuses() {
        QFETCH(QByteArray, bytes);
        QVERIFY(bytes != encodeSession(playingAt(12345))); // the row changed something
        // A refused file yields no state at all, not one with the bad member dropped.
        QCOMPARE(decodeSession(bytes), std::nullopt);
    }
};

// Builds a main that runs the test under a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestSessionState)
#include "tst_sessionstate.moc"
