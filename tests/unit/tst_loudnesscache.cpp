// The loudness cache: which version of a file a measurement belongs to, the file it is kept in
// (paths of any kind), a damaged file set aside and never trusted, and a folder that cannot be
// written.
#include "core/LoudnessCache.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <limits>
#include <thread>
#include <vector>

using namespace tunegrid;
using Kind = LoudnessMeasure::Kind;

namespace {

// A measured result reused as the stored value throughout, so a lookup that returns something
// else, or nothing, shows in each comparison.
const LoudnessMeasure kMeasured{Kind::Measured, -14.25, -0.5};

// A file that cannot be opened reads as an empty array, so a missing `.damaged` file would compare
// equal only to empty bytes.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Succeeds only if every byte was written. Truncate drops the tail of a longer earlier content. No
// parent folder is created, so callers make `cache/` first.
bool writeAll(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// A file in the cache's format with `lines` between the header and a correct last line: what
// is wrong in such a file is only what the test put there.
QByteArray wellFramed(const QByteArray& header, const QList<QByteArray>& lines) {
    QByteArray bytes = header + '\n';
    for (const QByteArray& line : lines)
        bytes += line + '\n';
    // The last line holds the number of entry lines and the SHA-1 hex of everything before it,
    // header and newlines included. With two lines it starts `end 2 `, the text that the "wrong
    // count" row rewrites.
    return bytes + "end " + QByteArray::number(lines.size()) + ' ' +
           QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex() + '\n';
}

// Version 1 of the header; the "another version" row frames the same line under version 2 to show
// a header mismatch alone rejects a file.
const QByteArray kHeader = "tunegrid loudness cache 1";
// The fields are separated by single blanks: path, size, time and kind, then two numbers. Size 4
// and time 1700000000000 are the key that `wellFramedFileReads` looks up.
const QByteArray kLine = "/music/a.mp3 4 1700000000000 measured -14.25 -0.5";

} // namespace

class TestLoudnessCache : public QObject {
    Q_OBJECT

private:
    // One temporary folder serves every test function and data row; only the `cache` subfolder is
    // cleared between them, so files like `song.mp3` stay.
    QTemporaryDir dir_;
    // The `cache` subfolder does not exist when a test starts, so a `save()` that succeeds there
    // must have made it.
    QString cachePath() const { return dir_.filePath("cache/loudness.cache"); }

private Q_SLOTS:
    void init() {
        QVERIFY(dir_.isValid());
        // Runs before each function and each data row, so no row sees a cache file or `.damaged`
        // file left by another.
        QDir(dir_.filePath("cache")).removeRecursively();
    }

    // A measurement belongs to one path, size and modification time; a change of any reads as
    // another file.
    void keyFollowsTheFile_data() {
        QTest::addColumn<QString>("change");
        QTest::newRow("unchanged") << "";
        QTest::newRow("size") << "size";
        QTest::newRow("modification time") << "time";
        QTest::newRow("another path, same size and time") << "path";
    }
    void keyFollowsTheFile() {
        QFETCH(QString, change);
        const QString path = dir_.filePath("song.mp3");
        QVERIFY(writeAll(path, "0123456789"));
        const QDateTime time = QDateTime::fromSecsSinceEpoch(1700000000);
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadWrite));
            // The time is set through an open handle; writing the bytes changed it, so each branch
            // below sets it again.
            QVERIFY(f.setFileTime(time, QFileDevice::FileModificationTime));
        }
        LoudnessCache cache(cachePath());
        cache.store(*LoudnessKey::of(path), kMeasured);
        QString looked = path;
        if (change == "size") {
            // Eleven bytes instead of ten. The time is restored so that size is the only
            // difference.
            QVERIFY(writeAll(path, "01234567890"));
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadWrite));
            QVERIFY(f.setFileTime(time, QFileDevice::FileModificationTime));
        } else if (change == "time") {
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadWrite));
            // One millisecond later is already another file, so the key keeps time to the
            // millisecond.
            QVERIFY(f.setFileTime(time.addMSecs(1), QFileDevice::FileModificationTime));
        } else if (change == "path") {
            looked = dir_.filePath("copy.mp3");
            // The copy may remain from an earlier row, and `QFile::copy` does not overwrite.
            QFile::remove(looked);
            QVERIFY(QFile::copy(path, looked));
            QFile f(looked);
            QVERIFY(f.open(QIODevice::ReadWrite));
            QVERIFY(f.setFileTime(time, QFileDevice::FileModificationTime));
        }
        const std::optional<LoudnessKey> key = LoudnessKey::of(looked);
        QVERIFY(key);
        // Confirms each row really changed what it meant to before judging the lookup: 11 bytes
        // only for "size".
        QCOMPARE(key->size, qint64(change == "size" ? 11 : 10));
        // Only the unchanged row finds the measurement; a copy with equal size and time does not
        // share it.
        QCOMPARE(cache.find(*key), change.isEmpty() ? std::optional(kMeasured) : std::nullopt);
    }

    void noKeyForWhatIsNoFile() {
        QCOMPARE(LoudnessKey::of(dir_.filePath("missing.mp3")), std::nullopt);
        QCOMPARE(LoudnessKey::of(dir_.path()), std::nullopt);
        // A missing file, a folder and an empty path all give no key rather than a key with zero
        // size.
        QCOMPARE(LoudnessKey::of(QString()), std::nullopt);
    }

    // Whatever a path holds comes back from the file as it went in, with every kind of result
    // and its numbers to the last bit.
    void roundTrip() {
        // Paths with tabs, newlines, a NUL, percent signs, non-ASCII and leading or trailing
        // blanks. A raw blank in a stored path is rejected ("a blank in a path"), so each of these
        // must be written in some other form and read back unchanged.
        const QStringList paths{
            "/music/plain.mp3",
            "/music/tab\there.mp3",
            "/music/line\nbreak.flac",
            "/music/carriage\rreturn.ogg",
            "/music/100% pure.mp3",
            "/music/%41 looks encoded.wav",
            "/music/ünïcödé 日本語 🎵.flac",
            "/music/ two  spaces and one at the end ",
            "relative/back\\slash.mp3",
            QString("/music/nul") + QChar(0) + "inside.mp3",
        };
        // Includes the negated smallest normal double and -1e-300, which only survive a text round
        // trip if every digit needed is written.
        const QList<LoudnessMeasure> measures{
            kMeasured,
            {Kind::Measured, -23.456789012345678, -0.000001},
            {Kind::Silent, 0, 0},
            {Kind::Undecodable, 0, 0},
            {Kind::Measured, -70.5, 3.25},
            {Kind::Measured, -std::numeric_limits<double>::min(), -1e-300},
        };
        LoudnessCache cache(cachePath());
        QHash<QString, std::pair<LoudnessKey, LoudnessMeasure>> stored;
        for (int i = 0; i < paths.size(); ++i) {
            // Size `i * 1000003` and time `1700000000000 + i` keep the keys apart. For example, i
            // = 9 gives size 9000027.
            const LoudnessKey key{paths[i], qint64(i) * 1000003, 1700000000000 + i};
            // `i % 6` cycles through the measures, so path 6 gets `kMeasured` again.
            stored.insert(paths[i], {key, measures[i % measures.size()]});
            cache.store(key, measures[i % measures.size()]);
        }
        QVERIFY(cache.save());
        LoudnessCache again(cachePath());
        QVERIFY(again.load());
        // All ten paths come back.
        QCOMPARE(again.size(), paths.size());
        for (const auto& [key, measure] : std::as_const(stored))
            QCOMPARE(again.find(key), std::optional(measure));
    }

    void missingFileStartsEmpty() {
        LoudnessCache cache(cachePath());
        // No file yet is not a failure: load succeeds with nothing in it.
        QVERIFY(cache.load());
        QCOMPARE(cache.size(), 0);
    }

    // A file that is not whole and exactly as written is set aside (replacing an older one)
    // and the cache starts empty; the next save writes a new one that reads back.
    void damagedFileIsSetAside_data() {
        QTest::addColumn<QByteArray>("bytes");
        QByteArray garbage;
        // Deterministic bytes, e.g. 13 for i = 0 and 252 for i = 1, so a failing row repeats
        // exactly.
        for (int i = 0; i < 4096; ++i)
            garbage += char((i * 7919 + 13) % 256);
        const QByteArray whole = wellFramed(kHeader, {kLine, "/music/b.ogg 5 6 silent 0 0"});
        QTest::newRow("garbage") << garbage;
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("cut in a line") << whole.left(whole.size() / 2);
        // The header takes bytes 0–25; searching from 30 finds the newline ending `kLine` at 75.
        // The cut keeps header and first line whole, with no end line.
        QTest::newRow("cut at a line's end") << whole.left(whole.indexOf('\n', 30) + 1);
        // Cuts into the hash of the end line.
        QTest::newRow("last line cut") << whole.left(whole.size() - 5);
        QTest::newRow("another version") << wellFramed("tunegrid loudness cache 2", {kLine});
        QTest::newRow("a bad number")
            << wellFramed(kHeader, {"/music/a.mp3 4 17x0 measured -1 -2"});
        // Same value as `-14.25` but different text; only the exact text the writer produces is
        // accepted.
        QTest::newRow("a number written otherwise")
            << wellFramed(kHeader, {"/music/a.mp3 4 1700000000000 measured -14.250 -0.5"});
        QTest::newRow("an unknown kind")
            << wellFramed(kHeader, {"/music/a.mp3 4 1700000000000 loud -14.25 -0.5"});
        QTest::newRow("a missing field")
            << wellFramed(kHeader, {"/music/a.mp3 4 1700000000000 measured -14.25"});
        QTest::newRow("a negative size")
            << wellFramed(kHeader, {"/music/a.mp3 -4 1700000000000 measured -14.25 -0.5"});
        QTest::newRow("a path twice") << wellFramed(kHeader, {kLine, kLine});
        QTest::newRow("a blank in a path")
            << wellFramed(kHeader, {"/music/a b.mp3 4 1700000000000 measured -14.25 -0.5"});
        QByteArray flipped = whole;
        // Index 46 is the sixth digit of the first line's time. The line still parses, but the
        // hash no longer matches.
        flipped[kHeader.size() + 1 + 20] = '7'; // a digit of the first time
        QTest::newRow("a digit changed") << flipped;
        QByteArray miscounted = whole;
        miscounted.replace("end 2 ", "end 3 ");
        QTest::newRow("the wrong count") << miscounted;
        QTest::newRow("more after the end") << whole + kLine + '\n';
        QTest::newRow("no newline at the end") << whole.chopped(1);
    }
    void damagedFileIsSetAside() {
        QFETCH(QByteArray, bytes);
        // `writeAll` does not make folders.
        QVERIFY(QDir().mkpath(dir_.filePath("cache")));
        QVERIFY(writeAll(cachePath(), bytes));
        // A `.damaged` file from before; it must be replaced, not kept beside the new one.
        QVERIFY(writeAll(cachePath() + ".damaged", "an older damaged cache"));
        LoudnessCache cache(cachePath());
        // Each row must log exactly such a warning, or the test fails.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("loudness cache .* is damaged"));
        QVERIFY(!cache.load());
        QCOMPARE(cache.size(), 0);
        QVERIFY(!QFile::exists(cachePath()));
        // The bad file is moved aside byte for byte and is not read again at the cache path.
        QCOMPARE(readAll(cachePath() + ".damaged"), bytes);

        const LoudnessKey key{"/music/new.mp3", 1, 2};
        cache.store(key, kMeasured);
        // After setting aside, the cache writes a fresh file at the same path that loads cleanly.
        QVERIFY(cache.save());
        LoudnessCache again(cachePath());
        QVERIFY(again.load());
        QCOMPARE(again.size(), 1);
        QCOMPARE(again.find(key), std::optional(kMeasured));
    }

    // The file this very code writes is not mistaken for a damaged one.
    void wellFramedFileReads() {
        QVERIFY(QDir().mkpath(dir_.filePath("cache")));
        QVERIFY(writeAll(cachePath(), wellFramed(kHeader, {kLine})));
        LoudnessCache cache(cachePath());
        QVERIFY(cache.load());
        // The helper's own framing counts as intact, so the rejections above come only from what
        // each row changed.
        QCOMPARE(cache.find({"/music/a.mp3", 4, 1700000000000}), std::optional(kMeasured));
    }

    // A folder that cannot be made: the measurements stay in memory, one line tells it.
    void unwritableFolderKeepsMeasurementsInMemory() {
        // A plain file where a folder has to be made, so no folder can exist below it.
        const QString blocker = dir_.filePath("a file, not a folder");
        QVERIFY(writeAll(blocker, "x"));
        LoudnessCache cache(blocker + "/tunegrid/loudness.cache");
        // Nothing can be there, so load succeeds empty.
        QVERIFY(cache.load()); // nothing there: empty
        const LoudnessKey key{"/music/a.mp3", 4, 5};
        cache.store(key, kMeasured);
        // The first failed save logs one warning.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("loudness cache was not written"));
        QVERIFY(!cache.save());
        // From here any further cache warning fails the test: the second failed save must stay
        // silent.
        QTest::failOnWarning(QRegularExpression("loudness cache"));
        cache.store({"/music/b.mp3", 4, 5}, kMeasured);
        QVERIFY(!cache.save());
        // Both stores stay in memory despite the failed saves.
        QCOMPARE(cache.size(), 2);
        QCOMPARE(cache.find(key), std::optional(kMeasured));
    }

    // A folder where the file should be cannot be read; nothing is set aside.
    void unreadableFileStartsEmpty() {
        // A folder at the cache path itself: unreadable, yet not damaged.
        QVERIFY(QDir().mkpath(cachePath()));
        LoudnessCache cache(cachePath());
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("loudness cache .* cannot be read"));
        QVERIFY(!cache.load());
        QCOMPARE(cache.size(), 0);
        QVERIFY(QFileInfo(cachePath()).isDir());
        // Nothing is moved aside; the folder stays where it was.
        QVERIFY(!QFile::exists(cachePath() + ".damaged"));
    }

    // Stores, finds and saves from several threads at once leave every measurement in the file.
    void manyThreads() {
        // 4 threads × 300 keys = 1200 distinct paths. Each thread saves at i = 0, 50, … 250 while
        // the others store.
        LoudnessCache cache(cachePath());
        constexpr int kThreads = 4;
        constexpr int kEach = 300;
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([&cache, t] {
                for (int i = 0; i < kEach; ++i) {
                    const LoudnessKey key{QStringLiteral("/music/%1/%2.mp3").arg(t).arg(i), i, t};
                    cache.store(key, {Kind::Measured, -double(i), -double(t)});
                    // A key not found right after its own store ends the whole process at once.
                    if (!cache.find(key))
                        std::abort();
                    if (i % 50 == 0)
                        cache.save();
                }
            });
        for (std::thread& thread : threads)
            thread.join();
        // A final save after every thread has joined must hold all 1200.
        QVERIFY(cache.save());
        LoudnessCache again(cachePath());
        QVERIFY(again.load());
        QCOMPARE(again.size(), kThreads * kEach);
        // The last key of the last thread, t = 3 and i = 299, stored with {-299, -3}.
        QCOMPARE(again.find({"/music/3/299.mp3", 299, 3}),
                 std::optional(LoudnessMeasure{Kind::Measured, -299, -3}));
    }
};

// Runs the tests under a core application, with no GUI.
QTEST_GUILESS_MAIN(TestLoudnessCache)
#include "tst_loudnesscache.moc"
