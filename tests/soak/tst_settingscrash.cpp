// The settings file survives a writer killed at any moment: this program runs itself as a writer
// that saves a full 32,767-entry table through Settings::SaveSettings and dies by SIGKILL during
// the save. It checks after every kill that the file holds either the whole old table or the whole
// new one, and that temporary files do not pile up.
//
// Every stretch of the save is hit on every run: the writer kills itself at a chosen stage of the
// replacement (stagedKill). Kills timed from outside at random moments come on top, for what the
// stages do not name (timedKills); where those land is reported, not required.
//
// TUNEGRID_CRASH_KILLS sets the number of timed kills (default 240, 200 in the sanitizer build),
// TUNEGRID_CRASH_SEED the random seed.
#include "TempSettings.h"
#include "core/AtomicFile.h"

#include "core/Settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QTest>

#include <algorithm>
#include <array>
#include <csignal>
#include <cstdio>
#include <deque>
#include <dirent.h>
#include <optional>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace tunegrid;

namespace {

constexpr char kWriterPath[] = "TUNEGRID_CRASH_WRITER";
constexpr char kWriterContent[] = "TUNEGRID_CRASH_CONTENT";
constexpr char kWriterStage[] = "TUNEGRID_CRASH_STAGE";
constexpr char kWriterOccurrence[] = "TUNEGRID_CRASH_OCCURRENCE";
constexpr int kEntries = 32767;
#if defined(__SANITIZE_ADDRESS__)
constexpr int kDefaultKills = 200; // each save takes several times longer under the sanitizers
#else
constexpr int kDefaultKills = 240;
#endif

// One of two full, different contents: every entry holds a track, grid and placement differ.
Model content(int which) {
    Model m;
    extendTracksTo(m.Tracks, kEntries - 1);
    const QString set = which == 0 ? QStringLiteral("A") : QStringLiteral("B");
    const QString description = QStringLiteral("Song of set ") + set + QStringLiteral(" \u00e9 #");
    const QString location = QStringLiteral("/music/set ") + set + QStringLiteral("/track-");
    for (int n = 0; n < kEntries; ++n) {
        const QString number = QString::number(n);
        m.Tracks[n].Description = description + number;
        m.Tracks[n].Location = location + number + QStringLiteral(".mp3");
    }
    m.Grid.Rows = which == 0 ? 10 : 12;
    m.Grid.Columns = which == 0 ? 3 : 4;
    m.Grid.CurrentColumn = which == 0 ? 0 : 7;
    m.Grid.AmpGraphic = which == 0;
    return m;
}

Placement placementOf(int which) {
    return which == 0 ? Placement{5760, 120, 240, 9000} : Placement{6000, -120, 480, 9600};
}

// The stage at which a writer kills itself, and at which time it reaches it (a save writes the
// file in several pieces).
AtomicWriteStage killStage{};
int killOccurrence = 0;
int reached = 0;

void killAtStage(AtomicWriteStage stage) {
    if (stage == killStage && ++reached == killOccurrence)
        ::raise(SIGKILL);
}

// The writer: builds the table, says "ready" and saves it once.
int runWriter(const QString& path, int which) {
    if (qEnvironmentVariableIsSet(kWriterStage)) {
        killStage = AtomicWriteStage(qEnvironmentVariableIntValue(kWriterStage));
        killOccurrence = qEnvironmentVariableIntValue(kWriterOccurrence);
        setAtomicWriteHook(killAtStage);
    }
    const Model m = content(which);
    const Settings settings(path);
    static const char ready[] = "ready\n";
    if (::write(STDOUT_FILENO, ready, sizeof ready - 1) < 0)
        return 2;
    return settings.SaveSettings(m, placementOf(which)) ? 0 : 1;
}

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Names in the folder that belong to writers rather than being the settings file itself. Read
// with readdir: the calibration polls this as fast as it can.
QStringList tempFiles(const QString& folder) {
    QStringList names;
    if (DIR* dir = ::opendir(QFile::encodeName(folder).constData())) {
        while (const dirent* entry = ::readdir(dir)) {
            const QByteArray name(entry->d_name);
            if (name != "." && name != ".." && name != "Tunegrid.ini")
                names << QFile::decodeName(name);
        }
        ::closedir(dir);
    }
    return names;
}

qint64 fileSize(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? qint64(st.st_size) : -1;
}

ino_t inodeOf(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

// Moments of one uninterrupted save, in microseconds after the writer said "ready".
struct Phases {
    qint64 tempCreated = -1;
    qint64 tempComplete = -1;
    qint64 renamed = -1;
    qint64 exited = -1;
};

// Where a kill landed, as the folder shows it afterwards.
enum Landing {
    BeforeTemp,
    TempEmpty,
    DuringTempWrite,
    TempComplete,
    AfterRename,
    AfterExit,
    LandingCount
};
constexpr std::array<const char*, LandingCount> kLandingNames = {
    "before the temporary file existed (reading, editing)",
    "with the temporary file created, nothing written yet",
    "while the temporary file was written",
    "with the temporary file complete, before the rename (fsync)",
    "after the rename, writer still alive (folder fsync, clean-up, exit)",
    "after the writer had exited (too late)"};

} // namespace

class TestSettingsCrash : public QObject {
    Q_OBJECT

    TempSettings tmp_;
    std::array<QByteArray, 2> bytes_;
    std::array<Model, 2> models_{content(0), content(1)};

    // `killed`: the writer is meant to die, so the leak check at its exit is skipped (the whole
    // saves run it); under the sanitizers it would stretch the time after the rename.
    // `stage`: the stage (and its occurrence) at which the writer kills itself.
    void startWriter(QProcess& p, int which, bool killed = false,
                     std::optional<std::pair<AtomicWriteStage, int>> stage = std::nullopt) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        if (stage) {
            env.insert(QLatin1String(kWriterStage), QString::number(int(stage->first)));
            env.insert(QLatin1String(kWriterOccurrence), QString::number(stage->second));
        }
        if (killed) {
            const QString asan = env.value(QStringLiteral("ASAN_OPTIONS"));
            env.insert(QStringLiteral("ASAN_OPTIONS"),
                       asan + (asan.isEmpty() ? "" : ":") + QStringLiteral("detect_leaks=0"));
        }
        env.insert(QLatin1String(kWriterPath), tmp_.path());
        env.insert(QLatin1String(kWriterContent), QString::number(which));
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY2(p.waitForStarted(10000), qPrintable(p.errorString()));
        while (!p.readAllStandardOutput().contains("ready"))
            QVERIFY2(p.waitForReadyRead(60000), "the writer never became ready");
    }

    void saveWhole(int which) {
        QProcess p;
        startWriter(p, which);
        QVERIFY(p.waitForFinished(120000));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 0);
    }

    // The next whole save takes away whatever killed writers left, and holds its own content.
    void saveWholeTakesAwayLeftovers(int which) {
        saveWhole(which);
        QVERIFY(readAll(tmp_.path()) == bytes_[size_t(which)]);
        const QStringList left = tempFiles(tmp_.dirPath());
        QVERIFY2(left.isEmpty(), qPrintable(left.join(u' ')));
    }

    // Watches the folder through one uninterrupted save of `which`.
    Phases measure(int which) {
        Phases ph;
        const ino_t before = inodeOf(tmp_.path());
        const qint64 full = bytes_[size_t(which)].size();
        QProcess p;
        startWriter(p, which);
        QElapsedTimer clock;
        clock.start();
        while (p.state() != QProcess::NotRunning && !p.waitForFinished(0)) {
            const qint64 now = clock.nsecsElapsed() / 1000;
            const QStringList temps = tempFiles(tmp_.dirPath());
            if (!temps.isEmpty()) {
                if (ph.tempCreated < 0)
                    ph.tempCreated = now;
                if (ph.tempComplete < 0 && fileSize(tmp_.dirPath() + u'/' + temps.first()) == full)
                    ph.tempComplete = now;
            }
            if (ph.renamed < 0 && inodeOf(tmp_.path()) != before)
                ph.renamed = now;
        }
        ph.exited = clock.nsecsElapsed() / 1000;
        // Stages too short to be seen by polling fall back onto their neighbours.
        if (ph.renamed < 0)
            ph.renamed = ph.exited;
        if (ph.tempComplete < 0)
            ph.tempComplete = ph.renamed;
        if (ph.tempCreated < 0)
            ph.tempCreated = ph.tempComplete;
        return ph;
    }

    // The whole table read back through the settings routines; with `everything`, the grid and
    // the placement too (each routine reads the file anew).
    void verifyReadsBack(int which, bool everything = true) {
        const Settings s(tmp_.path());
        Model m;
        s.ReadTrackTable(m.Tracks);
        const Model& want = models_[size_t(which)];
        QCOMPARE(m.Tracks.size(), want.Tracks.size());
        QVERIFY2(m.Tracks == want.Tracks, "the track table read back differs");
        if (!everything)
            return;
        s.ReadGridOptions(m.Grid);
        Placement place;
        s.ReadPlacement(place);
        QCOMPARE(m.Grid.Rows, want.Grid.Rows);
        QCOMPARE(m.Grid.Columns, want.Grid.Columns);
        QCOMPARE(m.Grid.CurrentColumn, want.Grid.CurrentColumn);
        QCOMPARE(m.Grid.AmpGraphic, want.Grid.AmpGraphic);
        QCOMPARE(place, placementOf(which));
    }

private Q_SLOTS:
    void initTestCase() {
        // The two contents as a save writes them, and proof that a save of one content gives
        // the same bytes whatever the file held before.
        for (int which : {0, 1}) {
            saveWhole(which);
            bytes_[size_t(which)] = readAll(tmp_.path());
            verifyReadsBack(which);
        }
        saveWhole(0);
        QVERIFY(readAll(tmp_.path()) == bytes_[0]);
        QVERIFY(bytes_[0] != bytes_[1]);
        QVERIFY(bytes_[0].size() > 1000000);
        QVERIFY(tempFiles(tmp_.dirPath()).isEmpty());
    }

    // What a writer that died at each stage leaves: the old file whole, or the new one whole, and
    // at most its own temporary file, which the next save takes away.
    void stagedKill_data() {
        QTest::addColumn<int>("stage");
        QTest::addColumn<int>("occurrence");
        QTest::addColumn<bool>("newFile");
        // -1: no temporary file of its own; -2: part of the new file; otherwise its size.
        QTest::addColumn<qint64>("tempSize");
        const qint64 full = bytes_[1].size();
        const auto row = [](const char* name, AtomicWriteStage stage, int occurrence, bool newFile,
                            qint64 tempSize) {
            QTest::newRow(name) << int(stage) << occurrence << newFile << tempSize;
        };
        row("before anything is touched", AtomicWriteStage::Started, 1, false, -1);
        row("temporary file created, empty", AtomicWriteStage::TempCreated, 1, false, 0);
        row("first piece written", AtomicWriteStage::PartWritten, 1, false, -2);
        row("second piece written", AtomicWriteStage::PartWritten, 2, false, -2);
        row("all written, not flushed", AtomicWriteStage::TempComplete, 1, false, full);
        row("flushed, not renamed", AtomicWriteStage::TempSynced, 1, false, full);
        row("renamed, folder not flushed", AtomicWriteStage::Renamed, 1, true, -1);
    }

    void stagedKill() {
        QFETCH(int, stage);
        QFETCH(int, occurrence);
        QFETCH(bool, newFile);
        QFETCH(qint64, tempSize);

        saveWhole(0);
        QVERIFY(tempFiles(tmp_.dirPath()).isEmpty());
        QProcess p;
        startWriter(p, 1, true, std::make_pair(AtomicWriteStage(stage), occurrence));
        QVERIFY(p.waitForFinished(60000));
        QVERIFY2(p.exitStatus() == QProcess::CrashExit, "the writer never reached the stage");

        const QByteArray now = readAll(tmp_.path());
        QVERIFY2(now == bytes_[newFile ? 1 : 0],
                 newFile ? "the new file is not whole" : "the old file is not whole");
        verifyReadsBack(newFile ? 1 : 0);

        const QStringList temps = tempFiles(tmp_.dirPath());
        if (tempSize == -1) {
            QVERIFY2(temps.isEmpty(), qPrintable(temps.join(u' ')));
        } else {
            QCOMPARE(temps.size(), 1);
            const QByteArray part = readAll(tmp_.dirPath() + u'/' + temps.first());
            if (tempSize == -2) {
                QVERIFY(!part.isEmpty());
                QVERIFY(part.size() < bytes_[1].size());
                QVERIFY2(bytes_[1].startsWith(part),
                         "the part written is not the new file's start");
            } else {
                QCOMPARE(part.size(), tempSize);
                QVERIFY(part == bytes_[1].left(tempSize));
            }
        }

        saveWholeTakesAwayLeftovers(0);
    }

    void timedKills() {
        const int kills = qEnvironmentVariableIsSet("TUNEGRID_CRASH_KILLS")
                              ? qEnvironmentVariableIntValue("TUNEGRID_CRASH_KILLS")
                              : kDefaultKills;
        const quint32 seed = qEnvironmentVariableIsSet("TUNEGRID_CRASH_SEED")
                                 ? qEnvironmentVariable("TUNEGRID_CRASH_SEED").toUInt()
                                 : QRandomGenerator::global()->generate();
        QRandomGenerator random(seed);
        qInfo("seed %u (TUNEGRID_CRASH_SEED repeats this run), %d kills", seed, kills);

        // Calibration: the median moments of a few whole saves, alternating the content.
        int current = 0;
        std::vector<Phases> runs;
        for (int i = 0; i < 5; ++i) {
            current = 1 - current;
            runs.push_back(measure(current));
            QVERIFY(readAll(tmp_.path()) == bytes_[size_t(current)]);
        }
        auto median = [&](qint64 Phases::*field) {
            std::vector<qint64> v;
            for (const Phases& r : runs)
                v.push_back(r.*field);
            std::sort(v.begin(), v.end());
            return v[v.size() / 2];
        };
        const Phases at{median(&Phases::tempCreated), median(&Phases::tempComplete),
                        median(&Phases::renamed), median(&Phases::exited)};
        qInfo("a whole save: temporary file after %lld us, complete after %lld us, renamed "
              "after %lld us, writer gone after %lld us",
              at.tempCreated, at.tempComplete, at.renamed, at.exited);

        // Half the kills come at a random moment of the save up to its rename, counted from
        // "ready"; the other half wait until the temporary file shows and come within the time
        // its writing, fsync and rename took, so that the short stretch around the rename is hit
        // often too. The machine's load changes while this runs, so the time a writer takes to
        // reach its temporary file is followed through the latter half (median of the last few).
        const qint64 writing = at.renamed - at.tempCreated;
        const qint64 aroundRename = std::max<qint64>(2000, writing + writing / 5);
        std::deque<qint64> reachedTemp{at.tempCreated};
        auto wholeSave = [&] {
            std::vector<qint64> v(reachedTemp.begin(), reachedTemp.end());
            std::nth_element(v.begin(), v.begin() + qsizetype(v.size() / 2), v.end());
            const qint64 save = v[v.size() / 2] + writing;
            return save + save / 10;
        };

        std::array<int, LandingCount> landed{};
        int mostTemps = 0;
        qint64 checking = 0;
        qint64 startingTotal = 0;
        QElapsedTimer total;
        total.start();
        for (int k = 0; k < kills; ++k) {
            const int next = 1 - current;
            const QStringList tempsBefore = tempFiles(tmp_.dirPath());
            const bool triggered = k % 2 == 1;
            const qint64 delay =
                qint64(random.bounded(double(triggered ? aroundRename : wholeSave())));

            QProcess p;
            QElapsedTimer starting;
            starting.start();
            startWriter(p, next, true);
            startingTotal += starting.elapsed();
            QElapsedTimer sinceReady;
            sinceReady.start();
            // Read once: a process that QProcess has reaped has the id 0, and kill(0) would hit
            // this whole process group.
            const pid_t pid = pid_t(p.processId());
            QVERIFY(pid > 0);
            if (triggered) {
                auto appeared = [&] {
                    const QStringList now = tempFiles(tmp_.dirPath());
                    return std::any_of(now.begin(), now.end(), [&](const QString& name) {
                        return !tempsBefore.contains(name);
                    });
                };
                // A busy machine may not run this loop while the short-lived temporary file
                // exists: the renamed file then ends the wait, and the kill lands right after.
                const ino_t old = inodeOf(tmp_.path());
                while (!appeared() && inodeOf(tmp_.path()) == old &&
                       p.state() == QProcess::Running && !p.waitForFinished(0)) {
                }
                if (p.state() == QProcess::Running) {
                    reachedTemp.push_back(sinceReady.nsecsElapsed() / 1000);
                    if (reachedTemp.size() > 9)
                        reachedTemp.pop_front();
                }
            }
            std::this_thread::sleep_for(std::chrono::microseconds(delay));
            // Until QProcess reaps it, the writer's id cannot go to another process.
            if (p.state() == QProcess::Running)
                ::kill(pid, SIGKILL);
            if (p.state() != QProcess::NotRunning)
                QVERIFY(p.waitForFinished(60000));
            const bool finished = p.exitStatus() == QProcess::NormalExit;
            if (finished)
                QCOMPARE(p.exitCode(), 0);

            const QByteArray now = readAll(tmp_.path());
            const bool isOld = now == bytes_[size_t(current)];
            const bool isNew = now == bytes_[size_t(next)];
            QVERIFY2(isOld || isNew, qPrintable(QStringLiteral("kill %1 after %2 us left a file "
                                                               "of %3 bytes that is neither the "
                                                               "old nor the new one")
                                                    .arg(k)
                                                    .arg(delay)
                                                    .arg(now.size())));
            const int holds = isNew ? next : current;
            QElapsedTimer check;
            check.start();
            // The bytes are those of a whole save, whose grid and placement read back in
            // initTestCase; the table is read back every time.
            verifyReadsBack(holds, false);
            checking += check.elapsed();
            if (QTest::currentTestFailed())
                return;

            QStringList temps = tempFiles(tmp_.dirPath());
            mostTemps = std::max(mostTemps, int(temps.size()));
            QStringList own = temps;
            for (const QString& name : tempsBefore)
                own.removeAll(name);
            if (finished) {
                QVERIFY(isNew);
                QVERIFY2(temps.isEmpty(), qPrintable(temps.join(u' ')));
                ++landed[AfterExit];
            } else if (isNew) {
                ++landed[AfterRename];
            } else if (own.isEmpty()) {
                ++landed[BeforeTemp];
            } else {
                QCOMPARE(own.size(), 1);
                const qint64 size = fileSize(tmp_.dirPath() + u'/' + own.first());
                ++landed[size == 0                             ? TempEmpty
                         : size == bytes_[size_t(next)].size() ? TempComplete
                                                               : DuringTempWrite];
            }
            current = holds;
        }
        qInfo("%d kills in %lld ms (%lld ms of it starting writers, %lld ms reading the file "
              "back); at most %d temporary files were seen at once",
              kills, total.elapsed(), startingTotal, checking, mostTemps);
        for (int i = 0; i < LandingCount; ++i)
            qInfo("  %4d landed %s", landed[size_t(i)], kLandingNames[size_t(i)]);

        saveWholeTakesAwayLeftovers(1 - current);
    }
};

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsSet(kWriterPath)) {
        return runWriter(qEnvironmentVariable(kWriterPath),
                         qEnvironmentVariableIntValue(kWriterContent));
    }
    QCoreApplication app(argc, argv);
    TestSettingsCrash test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_settingscrash.moc"
