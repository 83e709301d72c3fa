/*
 * Tests how a track trim is converted and stored. A trim is a start and an end in milliseconds,
 * each optional. Its stored text "start,end" is read by trimFromSettings and written back by
 * trimToSettings. Text the user types is parsed by parseTrimTime, and formatTrimTime makes the
 * shown text. Settings reads and writes a [Track Trims] section beside the track table. The file
 * tests write temporary settings files built from kTable plus extra sections, then read them back
 * through Settings.
 */
#include "core/Settings.h"
#include "core/TrimText.h"

#include "TempSettings.h"

#include <QStandardPaths>
#include <QTest>

using namespace tunegrid;

namespace {

// -1 in a table column stands for "the file's own start or end".
std::optional<qint64> point(qint64 ms) {
    // Lets the data tables write -1 for an absent side, since a column cannot hold an empty
    // optional.
    return ms < 0 ? std::nullopt : std::optional<qint64>(ms);
}

TrackEntry track(const char* location, TrackTrim trim = {}) {
    return TrackEntry{QStringLiteral("D"), QString::fromLatin1(location), 0, trim};
}

// With "Boundry Limit=3" the table reads as three entries, 0 to 2. Entry 0 has no description or
// location here.
const QByteArray kTable = "[File Description]\nBoundry Limit=3\n[Track Description]\n"
                          "Number#1=One\nNumber#2=Two\n[Track Location]\nNumber#1=/m/1.mp3\n"
                          "Number#2=/m/2.mp3\n";

} // namespace

class TestTrackTrims : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Must run before any settings file is touched, so standard paths point at test locations.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void storedForm_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("start");
        QTest::addColumn<qint64>("end");
        // A side is accepted only as plain ASCII digits, with optional blanks around it. The end
        // must be greater than the start and at most 1000000000. Any failure empties both sides
        // rather than keeping the good one.
        QTest::newRow("both") << "1500,93000" << 1500LL << 93000LL;
        QTest::newRow("start only") << "250," << 250LL << -1LL;
        QTest::newRow("end only") << ",61000" << -1LL << 61000LL;
        QTest::newRow("start at zero") << "0,10" << 0LL << 10LL;
        QTest::newRow("blanks around each side") << " 5 , 9 " << 5LL << 9LL;
        QTest::newRow("the longest point") << ",1000000000" << -1LL << 1000000000LL;
        // A lone comma reads the same as an empty text: an empty trim.
        QTest::newRow("nothing on either side") << "," << -1LL << -1LL;
        QTest::newRow("empty") << "" << -1LL << -1LL;
        QTest::newRow("no comma") << "1500" << -1LL << -1LL;
        QTest::newRow("two commas") << "1,2,3" << -1LL << -1LL;
        QTest::newRow("negative start") << "-5,100" << -1LL << -1LL;
        QTest::newRow("plus sign") << "+5,100" << -1LL << -1LL;
        QTest::newRow("fraction") << "1.5,100" << -1LL << -1LL;
        QTest::newRow("words") << "start,end" << -1LL << -1LL;
        QTest::newRow("blank inside a number") << "1 5,100" << -1LL << -1LL;
        // Equal points would give a window of no length, so they are refused like a reversed pair.
        QTest::newRow("end equal to start") << "100,100" << -1LL << -1LL;
        QTest::newRow("end before start") << "200,100" << -1LL << -1LL;
        QTest::newRow("past the longest point") << ",1000000001" << -1LL << -1LL;
        QTest::newRow("beyond 64 bits") << "99999999999999999999," << -1LL << -1LL;
        QTest::newRow("digits of another script") << "\u0661,5" << -1LL << -1LL;
    }
    void storedForm() {
        QFETCH(QString, text);
        QFETCH(qint64, start);
        QFETCH(qint64, end);
        // The round trip below proves the written form carries no blanks. " 5 , 9 " comes back
        // from "5,9".
        const TrackTrim trim = trimFromSettings(text);
        QCOMPARE(trim, (TrackTrim{point(start), point(end)}));
        // What is read is written back the same way, without the blanks.
        if (!trim.isEmpty())
            QCOMPARE(trimFromSettings(trimToSettings(trim)), trim);
        else
            QVERIFY(trimToSettings(trim).isEmpty());
    }

    void typedTime_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("ms"); // -1: not a time
        // Seconds come either alone or after minutes, as exactly two digits below 60. Decimals
        // follow a single point and are rounded to the millisecond.
        QTest::newRow("m:ss") << "1:02" << 62000LL;
        QTest::newRow("m:ss.s") << "1:02.5" << 62500LL;
        QTest::newRow("milliseconds") << "0:01.234" << 1234LL;
        // 1.2345 s is 1234.5 ms, and the half rounds up to 1235.
        QTest::newRow("more decimals round to the millisecond") << "0:01.2345" << 1235LL;
        // 59.9996 s rounds to 60000 ms, so the carry passes into the whole second.
        QTest::newRow("rounding carries into the second") << "0:59.9996" << 60000LL;
        // The parse must not convert the decimals to an integer: 1.25 followed by forty 9s still
        // rounds to 1260 ms.
        QTest::newRow("decimals past any number's range")
            << "0:01.25" + QString(40, u'9') << 1260LL;
        // Minutes are not capped at 59: 75 × 60000 = 4500000.
        QTest::newRow("minutes past 59") << "75:00" << 4500000LL;
        QTest::newRow("zero") << "0:00" << 0LL;
        QTest::newRow("plain seconds") << "75" << 75000LL;
        QTest::newRow("plain seconds with decimals") << "4.25" << 4250LL;
        QTest::newRow("blanks around") << "  2:03.1 " << 123100LL;
        QTest::newRow("empty") << "" << -1LL;
        QTest::newRow("blank") << "   " << -1LL;
        QTest::newRow("one digit of seconds") << "1:2" << -1LL;
        QTest::newRow("three digits of seconds") << "1:020" << -1LL;
        QTest::newRow("sixty seconds") << "1:60" << -1LL;
        QTest::newRow("no minutes") << ":30" << -1LL;
        QTest::newRow("hours") << "1:02:03" << -1LL;
        QTest::newRow("point without decimals") << "1:02." << -1LL;
        QTest::newRow("decimals without seconds") << ".5" << -1LL;
        QTest::newRow("two points") << "1:02.5.1" << -1LL;
        QTest::newRow("decimal comma") << "1:02,5" << -1LL;
        QTest::newRow("negative") << "-0:05" << -1LL;
        QTest::newRow("plus sign") << "+5" << -1LL;
        QTest::newRow("letters") << "1m02s" << -1LL;
        QTest::newRow("blank inside") << "1: 02" << -1LL;
        // A minutes field of seven digits is refused, though six-digit limits are not shown here.
        QTest::newRow("too many digits of minutes") << "1234567:00" << -1LL;
    }
    void typedTime() {
        QFETCH(QString, text);
        QFETCH(qint64, ms);
        QCOMPARE(parseTrimTime(text), point(ms));
    }

    void shownTime_data() {
        QTest::addColumn<qint64>("ms");
        QTest::addColumn<QString>("text");
        // At least one decimal is always shown, and extra trailing zeros are dropped, so 1230
        // shows as "0:01.23". Minutes do not roll into hours: 3723400 ms is 62 min 3.4 s. Each
        // text also parses back to its milliseconds.
        QTest::newRow("tenths") << 62500LL << "1:02.5";
        QTest::newRow("whole second") << 60000LL << "1:00.0";
        QTest::newRow("hundredths") << 1230LL << "0:01.23";
        QTest::newRow("thousandths") << 1234LL << "0:01.234";
        QTest::newRow("zero") << 0LL << "0:00.0";
        QTest::newRow("past an hour") << 3723400LL << "62:03.4";
    }
    void shownTime() {
        QFETCH(qint64, ms);
        QFETCH(QString, text);
        QCOMPARE(formatTrimTime(ms), text);
        QCOMPARE(parseTrimTime(text), std::optional<qint64>(ms));
    }

    // The trim of entry 1 as the file holds it, read with the table.
    void readWithTheTable_data() {
        // Keys match regardless of letter case and surrounding blanks. Only the first key naming
        // an entry counts, even when its value is no trim. "01" is not read as 1.
        QTest::addColumn<QByteArray>("trims");
        QTest::addColumn<qint64>("start");
        QTest::addColumn<qint64>("end");
        QTest::newRow("none") << QByteArray() << -1LL << -1LL;
        QTest::newRow("both") << QByteArray("Number#1=1000,5000\n") << 1000LL << 5000LL;
        QTest::newRow("letter case and blanks")
            << QByteArray(" NUMBER#1 = ,5000 \n") << -1LL << 5000LL;
        QTest::newRow("malformed") << QByteArray("Number#1=1000;5000\n") << -1LL << -1LL;
        QTest::newRow("reversed") << QByteArray("Number#1=5000,1000\n") << -1LL << -1LL;
        QTest::newRow("first key wins, even when it is no trim")
            << QByteArray("Number#1=x\nNumber#1=1,2\n") << -1LL << -1LL;
        QTest::newRow("leading zero names another entry")
            << QByteArray("Number#01=1,2\n") << -1LL << -1LL;
    }
    void readWithTheTable() {
        QFETCH(QByteArray, trims);
        QFETCH(qint64, start);
        QFETCH(qint64, end);
        // The "none" row adds no [Track Trims] header at all.
        TempSettings tmp(kTable + (trims.isEmpty() ? QByteArray() : "[Track Trims]\n" + trims));
        // The stale entry's trim must vanish, which shows the read replaces the list rather than
        // merging into it.
        TrackList tracks{track("/stale", {1, 2})};
        Settings(tmp.path()).ReadTrackTable(tracks);
        QCOMPARE(tracks.size(), 3);
        QCOMPARE(tracks[1].Trim, (TrackTrim{point(start), point(end)}));
        QCOMPARE(tracks[0].Trim, TrackTrim{});
        QCOMPARE(tracks[2].Trim, TrackTrim{});
    }

    // A trim is of a file: an entry without one, or beyond the table, has none.
    void trimWithoutFileNotRead() {
        // Number#0 names an entry without a file, and Number#3 and Number#9 lie past the limit of
        // 3, so none of these keys gives a trim.
        TempSettings tmp(kTable + "[Track Trims]\nNumber#0=1,2\nNumber#3=1,2\nNumber#9=1,2\n");
        TrackList tracks;
        Settings(tmp.path()).ReadTrackTable(tracks);
        for (const TrackEntry& entry : tracks)
            QCOMPARE(entry.Trim, TrackTrim{});
    }

    // Each way of writing entries writes their trims: the key when trimmed, none otherwise, and
    // the older sections exactly as before.
    void writtenWithTheEntry_data() {
        QTest::addColumn<int>("way"); // 0 one entry, 1 a list, 2 the whole save
        QTest::newRow("one entry") << 0;
        QTest::newRow("a list of entries") << 1;
        QTest::newRow("the save at shutdown") << 2;
    }
    void writtenWithTheEntry() {
        QFETCH(int, way);
        // [Mine] is a section Settings does not own. Every way of writing must leave it in place.
        TempSettings tmp(kTable + "[Track Trims]\nNumber#2=10,20\n[Mine]\nkey=value\n");
        const Settings s(tmp.path());
        Model m;
        s.ReadGridOptions(m.Grid);
        s.ReadTrackTable(m.Tracks);
        QCOMPARE(m.Tracks[2].Trim, (TrackTrim{10, 20}));
        // Applies one of the three ways of writing, chosen by the row's "way" value.
        const auto write = [&](const QList<int>& entries) {
            switch (way) {
            case 0:
                for (const int n : entries)
                    QVERIFY(s.WriteTrackEntry(m.Tracks, n));
                break;
            case 1:
                QVERIFY(s.WriteTrackEntries(m.Tracks, entries));
                break;
            default:
                QVERIFY(s.SaveSettings(m, Placement{}));
            }
        };
        // Returns the text from "[name]\n" up to the next '['. When no section follows, indexOf
        // gives -1 and the length turns negative, which mid takes as the rest of the text.
        const auto section = [&](const char* name) {
            const QByteArray text = tmp.read();
            const qsizetype at = text.indexOf(QByteArray("[") + name + "]\n");
            return at < 0 ? QByteArray() : text.mid(at, text.indexOf('[', at + 1) - at);
        };
        // Taken before any write. Ways 0 and 1 must leave this section byte for byte; way 2
        // rewrites the whole file.
        const QByteArray locations = section("Track Location");

        // Entry 1 has only a start, stored as "1500,". Entry 2 is cleared, so its key must
        // disappear and leave Number#1 alone.
        m.Tracks[1].Trim = {1500, std::nullopt};
        m.Tracks[2].Trim = {};
        write({1, 2});
        QCOMPARE(section("Track Trims"), QByteArray("[Track Trims]\nNumber#1=1500,\n"));
        QVERIFY2(tmp.read().contains("[Mine]\nkey=value\n"), tmp.read());
        if (way != 2)
            QCOMPARE(section("Track Location"), locations);
        // Reading the file back must rebuild every entry, trims included.
        TrackList back;
        s.ReadTrackTable(back);
        QCOMPARE(back, m.Tracks);

        // An entry whose file is gone keeps no trim, whatever the table says.
        m.Tracks[1].Location.clear();
        // The header stays, but Number#1 goes, because the entry no longer has a file.
        write({1, 2});
        QCOMPARE(section("Track Trims"), QByteArray("[Track Trims]\n"));
    }

    // A file that never had a trim gets no section for it.
    void noSectionWithoutTrims() {
        // kTable has no [Track Trims] section and every trim reads empty.
        TempSettings tmp(kTable);
        const Settings s(tmp.path());
        TrackList tracks;
        s.ReadTrackTable(tracks);
        // Writing all three entries must not create an empty trims section.
        QVERIFY(s.WriteTrackEntries(tracks, {0, 1, 2}));
        QVERIFY(!tmp.read().contains("Track Trims"));
    }
};

// Needs no GUI: only text, files and settings are exercised.
QTEST_GUILESS_MAIN(TestTrackTrims)
#include "tst_tracktrims.moc"
