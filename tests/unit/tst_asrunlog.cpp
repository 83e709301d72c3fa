// The as-run log: what a line says and how (CSV quoting, times with their offsets, seconds),
// which day's file it goes in, lines landing whole and in order, half lines a power cut left
// cut away without harm to whole ones, and a disk that fails or hangs.
#include "core/AsRunLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace tunegrid;
using namespace std::chrono_literals;

Q_DECLARE_METATYPE(tunegrid::AsRunEnd)

namespace {

// Long enough for any loaded machine: a wait that runs out is a fault, never a slow pass.
constexpr int kDeadlineMs = 30000;
constexpr std::chrono::milliseconds kFlushDeadline{kDeadlineMs};

const QByteArray kHeader = "start,end,seconds,code,description,file,ended\r\n";

QDateTime at(int year, int month, int day, int h, int m, int s, int offsetSecs) {
    return QDateTime(QDate(year, month, day), QTime(h, m, s), Qt::OffsetFromUTC, offsetSecs);
}

// A track of 14 December 2026, at +01:00.
AsRunEntry track(const QString& description,
                 const QDateTime& start = at(2026, 12, 14, 21, 0, 0, 3600)) {
    AsRunEntry e;
    e.start = start;
    e.end = start.addSecs(180);
    e.heardMs = 180000;
    e.code = QStringLiteral("C1");
    e.description = description;
    e.path = QStringLiteral("/music/") + description + QStringLiteral(".mp3");
    return e;
}

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

bool writeAll(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// What the error listener was told, from the log's thread.
class Messages {
public:
    std::function<void(const QString&)> listener() {
        return [this](const QString& message) {
            const std::lock_guard lock(mutex_);
            messages_ << message;
            offThread_ = offThread_ && std::this_thread::get_id() != caller_;
        };
    }
    QStringList all() const {
        const std::lock_guard lock(mutex_);
        return messages_;
    }
    qsizetype size() const { return all().size(); }
    bool allOffTheCallersThread() const {
        const std::lock_guard lock(mutex_);
        return offThread_;
    }

private:
    mutable std::mutex mutex_;
    QStringList messages_;
    const std::thread::id caller_ = std::this_thread::get_id();
    bool offThread_ = true;
};

// Counts the log's warnings to the operator while it lives, whichever thread logs them; the
// rest go on to the test's own handler.
class OperatorWarnings {
public:
    OperatorWarnings() {
        count_ = 0;
        previous_ = qInstallMessageHandler(&OperatorWarnings::handle);
    }
    ~OperatorWarnings() { qInstallMessageHandler(previous_); }
    int count() const { return count_; }

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& text) {
        if (type == QtWarningMsg && qstrcmp(context.category, "tunegrid.settings") == 0 &&
            text.startsWith(QStringLiteral("The as-run log cannot be written in ")))
            ++count_;
        else
            previous_(type, context, text);
    }
    static inline std::atomic<int> count_{0};
    static inline QtMessageHandler previous_ = nullptr;
};

QString expectedMessage(const QString& folder, const QString& reason) {
    return QStringLiteral("The as-run log cannot be written in ") + folder + QStringLiteral(": ") +
           reason + QStringLiteral(". Playback goes on.");
}

} // namespace

class TestAsRunLog : public QObject {
    Q_OBJECT

private:
    QTemporaryDir tmp_;
    QString folder_; // fresh for each test, not created yet
    int testNumber_ = 0;

    QString day(const QString& date) const {
        return folder_ + QLatin1Char('/') + date + QStringLiteral(".csv");
    }

private Q_SLOTS:
    void init() {
        QVERIFY(tmp_.isValid());
        folder_ = tmp_.filePath(QStringLiteral("t%1/as-run").arg(++testNumber_));
    }

    void csvLine_data() {
        QTest::addColumn<QDateTime>("start");
        QTest::addColumn<QDateTime>("end");
        QTest::addColumn<qint64>("heardMs");
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("path");
        QTest::addColumn<AsRunEnd>("how");
        QTest::addColumn<QByteArray>("line");

        const QDateTime start = at(2026, 12, 14, 23, 1, 2, 3600);
        const QDateTime end = at(2026, 12, 14, 23, 4, 5, 3600);
        const QByteArray times = "2026-12-14T23:01:02+01:00,2026-12-14T23:04:05+01:00,";
        QTest::newRow("plain") << start << end << qint64(183449) << "Blue Moon"
                               << "/music/blue.mp3" << AsRunEnd::End
                               << times + "183.4,C10,Blue Moon,/music/blue.mp3,end\r\n";
        QTest::newRow("comma") << start << end << qint64(183449) << "Moon, Blue"
                               << "/music/a,b.mp3" << AsRunEnd::Stop
                               << times + "183.4,C10,\"Moon, Blue\",\"/music/a,b.mp3\",stop\r\n";
        QTest::newRow("quotes doubled")
            << start << end << qint64(183449) << "The \"Blue\" Moon"
            << "/music/\"q\".mp3" << AsRunEnd::Segue
            << times + "183.4,C10,\"The \"\"Blue\"\" Moon\",\"/music/\"\"q\"\".mp3\",segue\r\n";
        QTest::newRow("line feed") << start << end << qint64(183449) << "one\ntwo"
                                   << "/music/a.mp3" << AsRunEnd::Quit
                                   << times + "183.4,C10,\"one\ntwo\",/music/a.mp3,quit\r\n";
        QTest::newRow("carriage return")
            << start << end << qint64(183449) << "one\rtwo"
            << "/music/a\r\nb.mp3" << AsRunEnd::Interrupted
            << times + "183.4,C10,\"one\rtwo\",\"/music/a\r\nb.mp3\",interrupted\r\n";
        QTest::newRow("blanks and empty fields stay as they are")
            << start << end << qint64(183449) << " spaced  "
            << "" << AsRunEnd::End << times + "183.4,C10, spaced  ,,end\r\n";
        QTest::newRow("unicode as UTF-8")
            << start << end << qint64(183449) << QString::fromUtf8("Café – Ωμέγα 日本 🎵")
            << QString::fromUtf8("/música/ü.flac") << AsRunEnd::End
            << times + QByteArray("183.4,C10,Café – Ωμέγα 日本 🎵,/música/ü.flac,end\r\n");
        QTest::newRow("offset -05:30")
            << at(2026, 3, 1, 8, 0, 0, -19800) << at(2026, 3, 1, 8, 3, 0, -19800) << qint64(180000)
            << "x"
            << "/x" << AsRunEnd::End
            << QByteArray("2026-03-01T08:00:00-05:30,2026-03-01T08:03:00-05:30,180.0,C10,x,/x,"
                          "end\r\n");
        QTest::newRow("UTC as +00:00")
            << QDateTime(QDate(2026, 6, 1), QTime(0, 0, 9), Qt::UTC)
            << QDateTime(QDate(2026, 6, 1), QTime(0, 1, 0), Qt::UTC) << qint64(51000) << "x"
            << "/x" << AsRunEnd::End
            << QByteArray("2026-06-01T00:00:09+00:00,2026-06-01T00:01:00+00:00,51.0,C10,x,/x,"
                          "end\r\n");
        QTest::newRow("offset zero as +00:00")
            << at(2026, 6, 1, 0, 0, 9, 0) << at(2026, 6, 1, 0, 1, 0, 0) << qint64(51000) << "x"
            << "/x" << AsRunEnd::End
            << QByteArray("2026-06-01T00:00:09+00:00,2026-06-01T00:01:00+00:00,51.0,C10,x,/x,"
                          "end\r\n");
        // Tenths, rounded half up, never below zero.
        const QList<std::pair<qint64, QByteArray>> rounding{
            {0, "0.0"},     {49, "0.0"},        {50, "0.1"},       {949, "0.9"},
            {950, "1.0"},   {183450, "183.5"},  {183549, "183.5"}, {59999, "60.0"},
            {-1500, "0.0"}, {7200000, "7200.0"}};
        for (const auto& [ms, text] : rounding)
            QTest::addRow("seconds %lld", ms)
                << start << end << ms << "x"
                << "/x" << AsRunEnd::End << times + text + ",C10,x,/x,end\r\n";
    }
    void csvLine() {
        QFETCH(QDateTime, start);
        QFETCH(QDateTime, end);
        QFETCH(qint64, heardMs);
        QFETCH(QString, description);
        QFETCH(QString, path);
        QFETCH(AsRunEnd, how);
        QFETCH(QByteArray, line);
        const AsRunEntry entry{start, end, heardMs, QStringLiteral("C10"), description, path, how};
        QCOMPARE(asRunCsvLine(entry), line);
    }

    void headerNamesTheColumns() { QCOMPARE(asRunCsvHeader(), kHeader); }

    void defaultFolder_data() {
        QTest::addColumn<bool>("set");
        QTest::addColumn<QString>("stateHome");
        QTest::addColumn<QString>("folder"); // "~" for the home folder
        QTest::newRow("unset") << false << ""
                               << "~/.local/state/tunegrid/as-run";
        QTest::newRow("empty") << true << ""
                               << "~/.local/state/tunegrid/as-run";
        QTest::newRow("relative") << true << "state"
                                  << "~/.local/state/tunegrid/as-run";
        QTest::newRow("absolute") << true << "/srv/state"
                                  << "/srv/state/tunegrid/as-run";
        QTest::newRow("absolute, trailing slash") << true << "/srv/state/"
                                                  << "/srv/state/tunegrid/as-run";
    }
    void defaultFolder() {
        QFETCH(bool, set);
        QFETCH(QString, stateHome);
        QFETCH(QString, folder);
        const QByteArray oldHome = qgetenv("HOME");
        const bool hadState = qEnvironmentVariableIsSet("XDG_STATE_HOME");
        const QByteArray oldState = qgetenv("XDG_STATE_HOME");
        const QString home = tmp_.filePath(QStringLiteral("home"));
        qputenv("HOME", QFile::encodeName(home));
        if (set)
            qputenv("XDG_STATE_HOME", stateHome.toUtf8());
        else
            qunsetenv("XDG_STATE_HOME");
        const QString got = AsRunLog::defaultFolder();
        qputenv("HOME", oldHome);
        if (hadState)
            qputenv("XDG_STATE_HOME", oldState);
        else
            qunsetenv("XDG_STATE_HOME");
        QCOMPARE(got, folder.replace(QLatin1Char('~'), home));
    }

    // The day is the date the track started on, where it started: not the day it ended, not
    // the date in UTC.
    void dayFileIsTheStartsDate_data() {
        QTest::addColumn<QDateTime>("start");
        QTest::addColumn<QDateTime>("end");
        QTest::addColumn<QString>("file");
        QTest::newRow("over midnight")
            << at(2026, 12, 14, 23, 59, 0, 3600) << at(2026, 12, 15, 0, 3, 0, 3600) << "2026-12-14";
        QTest::newRow("just after midnight, the evening before in UTC")
            << at(2026, 12, 15, 0, 0, 30, 3600) << at(2026, 12, 15, 0, 3, 0, 3600) << "2026-12-15";
        QTest::newRow("evening, the next day in UTC")
            << at(2026, 12, 14, 20, 0, 0, -19800) << at(2026, 12, 14, 20, 3, 0, -19800)
            << "2026-12-14";
        QTest::newRow("a year's last track")
            << at(2026, 12, 31, 23, 58, 0, 0) << at(2027, 1, 1, 0, 2, 0, 0) << "2026-12-31";
    }
    void dayFileIsTheStartsDate() {
        QFETCH(QDateTime, start);
        QFETCH(QDateTime, end);
        QFETCH(QString, file);
        AsRunEntry entry = track(QStringLiteral("late"), start);
        entry.end = end;
        AsRunLog log(folder_);
        QCOMPARE(log.folder(), folder_);
        log.record(entry);
        QTRY_COMPARE_WITH_TIMEOUT(readAll(day(file)), kHeader + asRunCsvLine(entry), kDeadlineMs);
        QCOMPARE(QDir(folder_).entryList(QDir::Files), QStringList{file + QStringLiteral(".csv")});
    }

    // The header opens a file once: in a new file, in an empty one, never after lines.
    void headerOncePerFile_data() {
        QTest::addColumn<bool>("exists");
        QTest::addColumn<QByteArray>("before");
        QTest::newRow("no folder, no file") << false << QByteArray();
        QTest::newRow("empty file") << true << QByteArray();
        QTest::newRow("file with lines")
            << true << kHeader + asRunCsvLine(track(QStringLiteral("earlier")));
    }
    void headerOncePerFile() {
        QFETCH(bool, exists);
        QFETCH(QByteArray, before);
        if (exists) {
            QVERIFY(QDir().mkpath(folder_));
            QVERIFY(writeAll(day("2026-12-14"), before));
        }
        const AsRunEntry first = track(QStringLiteral("first"));
        const AsRunEntry second = track(QStringLiteral("second"));
        AsRunLog log(folder_);
        log.record(first);
        log.record(second);
        QVERIFY(log.flush(kFlushDeadline));
        QCOMPARE(readAll(day("2026-12-14")), (before.isEmpty() ? kHeader : before) +
                                                 asRunCsvLine(first) + asRunCsvLine(second));
    }

    // A burst from the GUI thread, lines with breaks among them: one record each, in order.
    void manyRecordsLandInOrder() {
        AsRunLog log(folder_);
        QByteArray expected = kHeader;
        for (int i = 0; i < 500; ++i) {
            const AsRunEntry entry =
                track(i % 7 == 0 ? QStringLiteral("track %1\r\nwith a break").arg(i)
                                 : QStringLiteral("track %1").arg(i));
            log.record(entry);
            expected += asRunCsvLine(entry);
        }
        QTRY_COMPARE_WITH_TIMEOUT(readAll(day("2026-12-14")), expected, kDeadlineMs);
    }

    // What a power cut leaves behind the last whole record goes; whole records, quoted line
    // breaks and all, stay byte for byte, and a file that needs nothing is not written to.
    void mend_data() {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("after");
        const QByteArray one = kHeader + asRunCsvLine(track(QStringLiteral("one")));
        const QByteArray broken = asRunCsvLine(track(QStringLiteral("a \"broken\"\r\nline")));
        QVERIFY(broken.contains("\"a \"\"broken\"\"\r\nline\""));
        QTest::newRow("intact") << one << one;
        QTest::newRow("quoted line break in a whole record")
            << kHeader + broken << kHeader + broken;
        QTest::newRow("empty") << QByteArray() << QByteArray();
        QTest::newRow("half line") << one + "2026-12-14T21:03:00+01:00,2026-1" << one;
        QTest::newRow("half line ending in CR") << one + broken.left(40) + "\r" << one;
        QTest::newRow("half quoted line holding a line break")
            << one + broken.left(broken.indexOf("\r\nline") + 4) << one;
        QTest::newRow("half line after a quoted line break")
            << kHeader + broken + "2026-12-14T21" << kHeader + broken;
        QTest::newRow("zeros a power cut left") << one + QByteArray(37, '\0') << one;
        QTest::newRow("half header") << kHeader.left(17) << QByteArray();
        QTest::newRow("header without its CRLF") << kHeader.chopped(2) << QByteArray();
    }
    void mend() {
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, after);
        QVERIFY(QDir().mkpath(folder_));
        const QString file = day("2026-12-14");
        QVERIFY(writeAll(file, before));
        const QDateTime old = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);
        {
            QFile f(file);
            QVERIFY(f.open(QIODevice::ReadWrite));
            QVERIFY(f.setFileTime(old, QFileDevice::FileModificationTime));
        }
        struct stat was {};
        QCOMPARE(::stat(QFile::encodeName(file).constData(), &was), 0);

        AsRunLog log(folder_);
        log.mend();
        QVERIFY(log.flush(kFlushDeadline));
        QCOMPARE(readAll(file), after);
        struct stat is {};
        QCOMPARE(::stat(QFile::encodeName(file).constData(), &is), 0);
        QCOMPARE(is.st_ino, was.st_ino); // cut in place, never replaced
        if (before == after)
            QCOMPARE(QFileInfo(file).lastModified().toSecsSinceEpoch(), old.toSecsSinceEpoch());

        // The next line follows the last whole one; a file cut to nothing gets its header.
        const AsRunEntry next = track(QStringLiteral("next"));
        log.record(next);
        QVERIFY(log.flush(kFlushDeadline));
        QCOMPARE(readAll(file), (after.isEmpty() ? kHeader : after) + asRunCsvLine(next));
    }

    // Every write of the day's file fails: one message for the operator, not one a track;
    // recording goes on, and the files beside it are not harmed.
    void fullDisk() {
        if (!QFileInfo::exists(QStringLiteral("/dev/full")))
            QSKIP("no /dev/full here");
        QVERIFY(QDir().mkpath(folder_));
        const QString full = day("2026-12-14");
        QVERIFY(QFile::link(QStringLiteral("/dev/full"), full));
        const QString neighbour = day("2026-12-13");
        const QByteArray lines = kHeader + asRunCsvLine(track(QStringLiteral("yesterday"),
                                                              at(2026, 12, 13, 20, 0, 0, 3600)));
        QVERIFY(writeAll(neighbour, lines));

        const OperatorWarnings warnings;
        Messages messages;
        AsRunLog log(folder_);
        log.setErrorListener(messages.listener());
        log.mend(); // must not read the device, which never ends
        for (int i = 0; i < 3; ++i)
            log.record(track(QStringLiteral("lost %1").arg(i)));
        // Lines are written in order: once this one is there, the failed ones were tried.
        const AsRunEntry late = track(QStringLiteral("late"), at(2026, 12, 13, 23, 0, 0, 3600));
        log.record(late);
        QTRY_COMPARE_WITH_TIMEOUT(readAll(neighbour), lines + asRunCsvLine(late), kDeadlineMs);
        QCOMPARE(messages.all(), QStringList{expectedMessage(
                                     folder_, QString::fromLocal8Bit(std::strerror(ENOSPC)))});
        QVERIFY(messages.allOffTheCallersThread());
        QCOMPARE(warnings.count(), 1);

        // A line was written since: the next failure is news again.
        log.record(track(QStringLiteral("lost again")));
        QVERIFY(log.flush(kFlushDeadline));
        QCOMPARE(messages.size(), 2);
        QCOMPARE(warnings.count(), 2);
        QCOMPARE(readAll(neighbour), lines + asRunCsvLine(late));
        QCOMPARE(QFileInfo(full).symLinkTarget(), QStringLiteral("/dev/full"));
    }

    // The folder cannot be made (a file stands where a folder of its path should be, which
    // stops root as well): one message; once it can be made, what is recorded lands.
    void unwritableFolder() {
        const QString blocker = tmp_.filePath(QStringLiteral("t%1").arg(testNumber_));
        QVERIFY(writeAll(blocker, "a file, not a folder"));
        const OperatorWarnings warnings;
        Messages messages;
        AsRunLog log(folder_);
        log.setErrorListener(messages.listener());
        log.record(track(QStringLiteral("lost 1")));
        log.record(track(QStringLiteral("lost 2")));
        QVERIFY(log.flush(kFlushDeadline));
        QCOMPARE(messages.all(), QStringList{expectedMessage(
                                     folder_, QString::fromLocal8Bit(std::strerror(ENOTDIR)))});

        QVERIFY(QFile::remove(blocker));
        const AsRunEntry after = track(QStringLiteral("after"));
        log.record(after);
        QTRY_COMPARE_WITH_TIMEOUT(readAll(day("2026-12-14")), kHeader + asRunCsvLine(after),
                                  kDeadlineMs);
        QCOMPARE(messages.size(), 1);
        QCOMPARE(warnings.count(), 1);
    }

    // A write the disk takes only part of (here the file size limit stops it) leaves no piece
    // of a line for the next one to run into: the file is as it was before it.
    void shortWriteLeavesNoHalfLine() {
        QVERIFY(QDir().mkpath(folder_));
        const QString file = day("2026-12-14");
        const QByteArray lines = kHeader + asRunCsvLine(track(QStringLiteral("whole")));
        QVERIFY(writeAll(file, lines));
        const AsRunEntry cut = track(QStringLiteral("cut"));

        Messages messages;
        AsRunLog log(folder_);
        log.setErrorListener(messages.listener());
        struct rlimit was {};
        QCOMPARE(::getrlimit(RLIMIT_FSIZE, &was), 0);
        const auto oldSignal = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit = was;
        limit.rlim_cur = rlim_t(lines.size() + 10);
        QCOMPARE(::setrlimit(RLIMIT_FSIZE, &limit), 0);
        log.record(cut);
        const bool flushed = log.flush(kFlushDeadline);
        QCOMPARE(::setrlimit(RLIMIT_FSIZE, &was), 0);
        std::signal(SIGXFSZ, oldSignal);
        QVERIFY(flushed);

        QCOMPARE(readAll(file), lines);
        QCOMPARE(messages.all(), QStringList{expectedMessage(
                                     folder_, QStringLiteral("only 10 of %1 bytes could be written")
                                                  .arg(asRunCsvLine(cut).size()))});
        const AsRunEntry next = track(QStringLiteral("next"));
        log.record(next);
        QVERIFY(log.flush(kFlushDeadline));
        QCOMPARE(readAll(file), lines + asRunCsvLine(next));
    }

    // A disk that never answers (a pipe no one reads stands in for it): recording returns,
    // flushing and closing give up in bounded time, and the stuck thread finishes what it was
    // doing once the disk answers.
    void hungDiskHoldsNothingUp() {
        QVERIFY(QDir().mkpath(folder_));
        const QString file = day("2026-12-14");
        QCOMPARE(::mkfifo(QFile::encodeName(file).constData(), 0644), 0);
        const AsRunEntry first = track(QStringLiteral("first"));
        auto log = std::make_unique<AsRunLog>(folder_);
        log->record(first);
        for (int i = 0; i < 3; ++i)
            log->record(track(QStringLiteral("queued %1").arg(i)));
        QVERIFY(!log->flush(50ms)); // the open can only end when a reader comes
        log.reset();

        const int reader = ::open(QFile::encodeName(file).constData(), O_RDONLY | O_NONBLOCK);
        QVERIFY2(reader >= 0, std::strerror(errno));
        QByteArray got;
        const QByteArray expected = kHeader + asRunCsvLine(first);
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                char buffer[4096];
                const ssize_t n = ::read(reader, buffer, sizeof buffer);
                if (n > 0)
                    got.append(buffer, n);
                return got.size() >= expected.size();
            }(),
            kDeadlineMs);
        ::close(reader);
        QCOMPARE(got, expected);
    }
};

QTEST_GUILESS_MAIN(TestAsRunLog)
#include "tst_asrunlog.moc"
