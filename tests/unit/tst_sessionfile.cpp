// The session file: what it holds reads back as written, a damaged or foreign file is set aside
// and never trusted, bursts of saves are written as few writes with the last state winning,
// end() leaves the ended state on disk, and a folder that cannot be written costs one log line.
#include "core/SessionFile.h"

#include "CategoryLog.h"
#include "SessionSamples.h"
#include "WriteGate.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <climits>

using namespace tunegrid;
using namespace sessionsamples;

Q_DECLARE_METATYPE(tunegrid::SessionState)

namespace {

// Generous: a loaded machine or a sanitizer build is slow; the promise of 250 ms is not
// what is tested here.
constexpr int kDeadlineMs = 30000;
constexpr char kCategory[] = "tunegrid.settings";

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeAll(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

std::optional<SessionState> onDisk(const QString& path) {
    return decodeSession(readAll(path));
}

// The position of the state in the file, -1 for none: the tests number their states by it.
qint64 positionOnDisk(const QString& path) {
    const std::optional<SessionState> s = onDisk(path);
    return s && s->playing ? s->playing->positionMs : -1;
}

} // namespace

class TestSessionFile : public QObject {
    Q_OBJECT

private:
    QTemporaryDir dir_;
    QString folder() const { return dir_.filePath("state/tunegrid"); }
    // The files set aside, in the order of their names.
    QStringList setAside() const {
        return QDir(folder()).entryList({"session.damaged*"}, QDir::Files, QDir::Name);
    }

private Q_SLOTS:
    void init() {
        QVERIFY(dir_.isValid());
        QDir(dir_.filePath("state")).removeRecursively();
    }

    void defaultFolderFollowsXdg_data() {
        QTest::addColumn<QByteArray>("xdgStateHome"); // null: unset
        QTest::addColumn<QString>("folder");
        const QString home = QDir::homePath() + "/.local/state/tunegrid";
        QTest::newRow("set") << QByteArray("/srv/state") << "/srv/state/tunegrid";
        QTest::newRow("trailing slash") << QByteArray("/srv/state/") << "/srv/state/tunegrid";
        QTest::newRow("relative") << QByteArray("state") << home;
        QTest::newRow("empty") << QByteArray("") << home;
        QTest::newRow("unset") << QByteArray() << home;
    }
    void defaultFolderFollowsXdg() {
        QFETCH(QByteArray, xdgStateHome);
        QFETCH(QString, folder);
        const bool wasSet = qEnvironmentVariableIsSet("XDG_STATE_HOME");
        const QByteArray before = qgetenv("XDG_STATE_HOME");
        if (xdgStateHome.isNull())
            qunsetenv("XDG_STATE_HOME");
        else
            qputenv("XDG_STATE_HOME", xdgStateHome);
        const QString got = SessionFile::defaultFolder();
        if (wasSet)
            qputenv("XDG_STATE_HOME", before);
        else
            qunsetenv("XDG_STATE_HOME");
        QCOMPARE(got, folder);
        QCOMPARE(SessionFile(got).path(), folder + "/session");
    }

    // Every state comes back as it went in, from the bytes and through the file.
    void roundTrip_data() {
        QTest::addColumn<SessionState>("state");
        SessionState idle;
        idle.savedAt = at("2026-12-14T22:01:02.345Z");
        QTest::newRow("nothing playing, empty queue") << idle;
        idle.queue = {entry(0, "First", "/a.mp3"), entry(32767, "Last", "/b.mp3")};
        QTest::newRow("nothing playing, a queue") << idle;
        idle.ended = true;
        QTest::newRow("ended") << idle;

        QTest::newRow("playing") << playingAt(12345);
        SessionState paused = playingAt(0);
        paused.playing->paused = true;
        QTest::newRow("paused at the start") << paused;
        SessionState heldOver = playingAt(95000);
        heldOver.playing->fromMs = 61000;
        QTest::newRow("brought back once, heard on") << heldOver;

        SessionState trims = playingAt(kSessionTimeLimitMs - 1);
        trims.playing->entry.Trim = {0, kSessionTimeLimitMs - 1};
        trims.queue = {entry(1, "start", "/1.wav", {250, std::nullopt}),
                       entry(2, "end", "/2.wav", {std::nullopt, 1}),
                       entry(3, "both", "/3.wav", {1000, 1001})};
        QTest::newRow("trims, the largest times") << trims;

        SessionState unicode = playingAt(5);
        unicode.playing->entry.Description = "Ünïcödé 日本語 🎵 \"quoted\" \\ back\nline\ttab";
        unicode.playing->entry.Location = "/music/ünï/日本語 🎵.flac";
        unicode.queue = {entry(7, QString("nul") + QChar(0) + "inside", "/x/\u00e9.ogg"),
                         entry(8, "", "/no description.mp3")};
        QTest::newRow("unicode and control characters") << unicode;

        SessionState holes = playingAt(1);
        holes.queue = {entry(5, "", ""), entry(6, "Kept", "/k.mp3"), entry(7, "left", "")};
        QTest::newRow("entries without a track") << holes;

        SessionState offsets = playingAt(1);
        offsets.savedAt = at("2026-06-01T08:00:00.001-09:30");
        offsets.playing->since = QDateTime::currentDateTime(); // local time
        QTest::newRow("other offsets, local time") << offsets;

        SessionState large = playingAt(77);
        for (int i = 0; large.queue.size() < kMaxSessionQueue; ++i)
            large.queue.append(entry(32767 - i, QString("Track %1").arg(i),
                                     i % 3 ? QString("/music/%1.mp3").arg(i) : QString()));
        QTest::newRow("largest queue") << large;
    }
    void roundTrip() {
        QFETCH(SessionState, state);
        const QByteArray bytes = encodeSession(state);
        QCOMPARE(decodeSession(bytes), std::optional(state));
        {
            SessionFile file(folder());
            QCOMPARE(file.readLeftOver(), std::nullopt);
            file.save(state);
            QTRY_COMPARE_WITH_TIMEOUT(readAll(file.path()), bytes, kDeadlineMs);
        }
        const CategoryLog log(kCategory);
        QCOMPARE(SessionFile(folder()).readLeftOver(), std::optional(state));
        QCOMPARE(readAll(folder() + "/session"), bytes); // read, not moved or changed
        QCOMPARE(log.count(), 0);
    }

    void noFileIsNoSession() {
        const CategoryLog log(kCategory);
        SessionFile file(folder());
        QCOMPARE(file.readLeftOver(), std::nullopt);
        QCOMPARE(log.count(), 0);
        QVERIFY(!QFileInfo::exists(folder()));
    }

    // A file that is not a session of ours is moved out of the way with its bytes as they were,
    // beside the ones set aside before, and logged once; the next save writes a good one.
    void damagedFileIsSetAside_data() {
        QTest::addColumn<QByteArray>("bytes");
        const QByteArray valid = encodeSession(playingAt(12345));
        QByteArray garbage;
        for (int i = 0; i < 4096; ++i)
            garbage += char((i * 7919 + 13) % 256);
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("cut short") << valid.left(valid.size() / 2);
        QTest::newRow("binary garbage") << garbage;
        QTest::newRow("another format")
            << QByteArray(valid).replace("tunegrid-session", "tunegrid-other");
        QTest::newRow("version 2") << QByteArray(valid).replace("\"version\":1", "\"version\":2");
        QTest::newRow("a wrong type")
            << QByteArray(valid).replace("\"paused\":false", "\"paused\":0");
        QTest::newRow("a number out of range")
            << QByteArray(valid).replace("\"number\":12", "\"number\":40000");
        QTest::newRow("too large") << valid + QByteArray(kMaxSessionFileBytes, ' ');
    }
    void damagedFileIsSetAside() {
        QFETCH(QByteArray, bytes);
        QVERIFY(QDir().mkpath(folder()));
        const QString older = folder() + "/session.damaged-20000101-000000";
        QVERIFY(writeAll(older, "an older one"));
        SessionFile file(folder());
        QVERIFY(writeAll(file.path(), bytes));

        const CategoryLog log(kCategory);
        QCOMPARE(file.readLeftOver(), std::nullopt);
        QCOMPARE(log.count(), 1);
        QVERIFY2(log.lines().constFirst().contains("damaged"), qPrintable(log.lines().join('\n')));
        QVERIFY(!QFileInfo::exists(file.path()));
        const QStringList aside = setAside();
        QCOMPARE(aside.size(), 2);
        QCOMPARE(readAll(older), QByteArray("an older one"));
        QVERIFY(log.lines().constFirst().contains(aside.last()));
        QCOMPARE(readAll(folder() + "/" + aside.last()), bytes);

        file.save(playingAt(1));
        QTRY_COMPARE_WITH_TIMEOUT(onDisk(file.path()), std::optional(playingAt(1)), kDeadlineMs);
    }

    // Two damaged files in a row (within the same second) keep both.
    void setAsideNeverReplaces() {
        QVERIFY(QDir().mkpath(folder()));
        const CategoryLog log(kCategory);
        for (const QByteArray& bytes : {QByteArray("first"), QByteArray("second")}) {
            QVERIFY(writeAll(folder() + "/session", bytes));
            QCOMPARE(SessionFile(folder()).readLeftOver(), std::nullopt);
        }
        QCOMPARE(log.count(), 2);
        QStringList contents;
        for (const QString& name : setAside())
            contents << readAll(folder() + "/" + name);
        contents.sort();
        QCOMPARE(contents, QStringList({"first", "second"}));
    }

    // A folder where the file should be is no session and is left alone.
    void unreadableFileIsLeftAlone() {
        QVERIFY(QDir().mkpath(folder() + "/session"));
        const CategoryLog log(kCategory);
        QCOMPARE(SessionFile(folder()).readLeftOver(), std::nullopt);
        QCOMPARE(log.count(), 1);
        QVERIFY(QFileInfo(folder() + "/session").isDir());
        QCOMPARE(setAside(), QStringList());
    }

    // Saves made while the disk is busy with a write are one write more, of the last of them.
    void burstIsCoalesced() {
        SessionFile file(folder());
        const QString path = file.path();
        QList<qint64> written;
        WriteGate gate(0); // the disk hangs until allowed
        gate.onRenamed([&written, path] { written.append(positionOnDisk(path)); });

        file.save(playingAt(0));
        QTRY_COMPARE_WITH_TIMEOUT(gate.started(), 1, kDeadlineMs);
        for (int i = 1; i <= 1000; ++i)
            file.save(playingAt(i));
        gate.allow(INT_MAX);
        QTRY_COMPARE_WITH_TIMEOUT(gate.renamed(), 2, kDeadlineMs);
        QCOMPARE(onDisk(path), std::optional(playingAt(1000)));
        QCOMPARE(gate.started(), 2);
        QCOMPARE(written, QList<qint64>({0, 1000}));
    }

    // Bursts while the writer runs freely: whatever it writes, it never writes an older state
    // after a newer one, and the last state of each burst reaches the disk.
    void lastStateWins() {
        SessionFile file(folder());
        const QString path = file.path();
        QList<qint64> written;
        WriteGate gate;
        gate.onRenamed([&written, path] { written.append(positionOnDisk(path)); });
        int n = 0;
        for (int burst = 0; burst < 5; ++burst) {
            for (int i = 0; i < 200; ++i)
                file.save(playingAt(++n));
            QTRY_COMPARE_WITH_TIMEOUT(positionOnDisk(path), qint64(n), kDeadlineMs);
        }
        QTRY_COMPARE_WITH_TIMEOUT(gate.renamed(), gate.started(), kDeadlineMs);
        for (qsizetype i = 1; i < written.size(); ++i)
            QVERIFY2(written[i - 1] < written[i],
                     qPrintable(
                         QString("state %1 written after %2").arg(written[i]).arg(written[i - 1])));
        QCOMPARE(written.last(), qint64(n));
    }

    // end() returns once the ended state is on disk, after what was saved before it; the
    // writer is gone then, and later saves are not written.
    void endLeavesEndedOnDisk() {
        SessionFile file(folder());
        WriteGate gate;
        file.save(playingAt(1));
        SessionState last = playingAt(2);
        QVERIFY(file.end(last));
        last.ended = true;
        QCOMPARE(onDisk(file.path()), std::optional(last));
        QCOMPARE(gate.started(), gate.renamed());
        file.save(playingAt(3));
        QVERIFY(!file.end(playingAt(4)));
        QCOMPARE(onDisk(file.path()), std::optional(last));
    }

    // A disk that hangs does not hold up quitting: end() gives up, and the writer, once the
    // disk comes back, finishes the write it was in and nothing more.
    void endGivesUpOnHungDisk() {
        SessionFile file(folder());
        WriteGate gate(0);
        file.save(playingAt(1));
        QTRY_COMPARE_WITH_TIMEOUT(gate.started(), 1, kDeadlineMs);
        QVERIFY(!file.end(playingAt(2)));
        gate.allow(INT_MAX);
        QTRY_COMPARE_WITH_TIMEOUT(gate.renamed(), 1, kDeadlineMs);
        QCOMPARE(onDisk(file.path()), std::optional(playingAt(1)));
    }

    // A folder that cannot be made: one log line per spell of failures, whatever the number of
    // saves, and the first save after the folder is mended writes the file.
    void unwritableFolder() {
        const QString blocker = dir_.filePath("state");
        QVERIFY(writeAll(blocker, "a file where the folder should be"));
        const CategoryLog log(kCategory);
        SessionFile file(folder());
        QCOMPARE(file.readLeftOver(), std::nullopt);
        WriteGate gate(0);
        // Each write is held at its start until the next step lets it go; one writer writes one
        // state at a time, so a write that starts shows the one before has finished.
        const auto hold = [&](qint64 position) {
            const int before = gate.started();
            file.save(playingAt(position));
            QTRY_COMPARE_WITH_TIMEOUT(gate.started(), before + 1, kDeadlineMs);
        };
        const auto release = [&] { gate.allow(gate.started()); };

        hold(1);
        release();
        hold(2);
        QCOMPARE(log.count(), 1);
        QVERIFY2(log.lines().constFirst().contains("not written"),
                 qPrintable(log.lines().join('\n')));
        release();
        hold(3);
        QCOMPARE(log.count(), 1);
        QVERIFY(QFile::remove(blocker));
        release();
        QTRY_COMPARE_WITH_TIMEOUT(positionOnDisk(file.path()), qint64(3), kDeadlineMs);

        QVERIFY(QDir(blocker).removeRecursively());
        QVERIFY(writeAll(blocker, "broken again"));
        hold(4);
        release();
        hold(5);
        QCOMPARE(log.count(), 2); // a new spell
        release();
        hold(6);
        QCOMPARE(log.count(), 2);
        QVERIFY(QFile::remove(blocker));
        gate.allow(INT_MAX);
        QVERIFY(file.end(playingAt(7)));
        QCOMPARE(log.count(), 2);
        QCOMPARE(positionOnDisk(file.path()), qint64(7));
    }
};

QTEST_GUILESS_MAIN(TestSessionFile)
#include "tst_sessionfile.moc"
