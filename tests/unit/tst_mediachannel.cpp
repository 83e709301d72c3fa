// The media channel's routines over a recording service and view: which commands go out, in
// what order, and what the main window is told. Also the path form that goes into "open".
#include "FakeChannelView.h"
#include "FakeMediaEngine.h"

#include "core/GridState.h"
#include "core/ThreadCheck.h"
#include "playback/BlankFreePath.h"
#include "playback/MediaChannel.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <mutex>
#include <thread>
#include <utility>

#include <sys/stat.h>
#include <unistd.h>

using namespace tunegrid;

// The same meta-type registration, needed for the mode column of isPlayingReadsTheModeWord_data.
Q_DECLARE_METATYPE(tunegrid::MediaMode)

namespace {

// Members are built in the order they are declared, so the engine, view and grid all exist before
// the channel is built from them.
struct Fixture {
    FakeMediaEngine service;
    FakeChannelView view;
    GridState grid;
    MediaChannel channel{service, view, grid};
};

// What a check on a wrong thread told, in order; the routine goes on, as in a release build.
std::mutex violationsMutex;
QStringList violations; // "routine | owner | file"
// Installed as the thread-violation handler. It can run on the extra std::thread, so every access
// to the list takes the mutex.
void recordViolation(const ThreadViolation& v) {
    std::lock_guard lock(violationsMutex);
    violations << QStringLiteral("%1 | %2 | %3")
                      .arg(QString::fromUtf8(v.routine), QString::fromUtf8(v.owner),
                           QString::fromUtf8(v.file));
}
// Hands back everything recorded so far and leaves the list empty, so each later check sees only
// reports made after this call.
QStringList takeViolations() {
    std::lock_guard lock(violationsMutex);
    return std::exchange(violations, {});
}

using ChannelCall = void (*)(MediaChannel&);

// Creates or truncates the file and writes one byte. It returns true only when both the open and
// that write succeed.
bool touch(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write("x") == 1;
}

} // namespace

// Lets a plain function pointer that takes a MediaChannel& be stored in a QTest data column.
Q_DECLARE_METATYPE(ChannelCall)

class TestMediaChannel : public QObject {
    Q_OBJECT

private:
    // Created once for the whole class and removed when the test object is destroyed. Every file
    // the tests make lives inside it.
    QTemporaryDir dir_;
    QString track_; // an existing file

private Q_SLOTS:
    // Runs once before any test, so track_ names an existing one-byte file in every test.
    void initTestCase() {
        QVERIFY(dir_.isValid());
        track_ = dir_.filePath(QStringLiteral("track.mp3"));
        QVERIFY(touch(track_));
    }

    // Even on a fresh channel, opening sends stop and "close all" before the open. It switches
    // polling off and then back on, and hides the frame whose number is in CdFrame, 4 here.
    void openTrackSendsStopCloseOpenAndStartsPolling() {
        Fixture f;
        f.grid.CdFrame = 4;
        QCOMPARE(f.channel.OpenTrack(track_), int(MediaOk));
        // The expected URI comes from the same blankFreePath the channel uses, so this compare
        // checks the path that was passed on, not the path encoding.
        const QString uri = blankFreePath(track_);
        QCOMPARE(f.service.calls,
                 (QStringList{"stop mp3play", "close all", "open mp3play " + uri}));
        QCOMPARE(f.view.timerSwitches, (QList<bool>{false, true}));
        QCOMPARE(f.view.hiddenFrames, QList<int>{4});
        QCOMPARE(f.service.openUri, uri);
        f.channel.PlayTrack();
        QCOMPARE(f.service.calls.last(), QStringLiteral("play mp3play"));
    }

    void openTrackWhilePlayingClosesTheOldDeviceFirst() {
        Fixture f;
        const QString other = dir_.filePath(QStringLiteral("other.mp3"));
        QVERIFY(touch(other));
        f.channel.OpenTrack(track_);
        f.channel.PlayTrack();
        QVERIFY(f.channel.IsPlaying());
        f.service.calls.clear();
        QCOMPARE(f.channel.OpenTrack(other), int(MediaOk));
        // Only the first two calls are pinned down. The open that follows is checked through
        // openUri, which must name the new file alone.
        QCOMPARE(f.service.calls.mid(0, 2), (QStringList{"stop mp3play", "close all"}));
        QCOMPARE(f.service.openUri, blankFreePath(other)); // only the new file is open
    }

    void openTrackOnAMissingFileLeavesChannelClosedAndTimerOn() {
        Fixture f;
        f.channel.OpenTrack(track_);
        f.channel.PlayTrack();
        // The first open and play leave a device playing. Opening a file that does not exist must
        // then fail without leaving any device open.
        QVERIFY(f.channel.OpenTrack(dir_.filePath(QStringLiteral("missing.mp3"))) != MediaOk);
        QVERIFY(!f.service.isOpen());
        QVERIFY(f.view.pollTimerEnabled);
        // The open's command string names no file: it is refused before it reaches the engine.
        QCOMPARE(f.service.calls.last(), QStringLiteral("close all"));
        // Only the first open ever reached the engine; the failing one sent stop and close, but no
        // open.
        QCOMPARE(f.service.countOf(QStringLiteral("open ")), 1);
        QVERIFY(!f.channel.IsPlaying());
    }

    void openTrackResultIsTheServicesCode() {
        Fixture f;
        // With filesPlayable cleared, the fake refuses the file. The channel returns that code
        // unchanged and still switches polling back on.
        f.service.filesPlayable = false;
        QCOMPARE(f.channel.OpenTrack(track_), int(MediaFileNotFound));
        QVERIFY(f.view.pollTimerEnabled);
    }

    void isPlayingOnAClosedChannelSendsNoStatus() {
        Fixture f;
        QVERIFY(!f.channel.IsPlaying());
        // A closed channel asks for the device id once and, finding none, sends no mode query.
        QCOMPARE(f.service.deviceIdQueries, 1);
        QCOMPARE(f.service.countOf(QStringLiteral("mode")), 0);
    }

    void isPlayingReadsTheModeWord_data() {
        QTest::addColumn<MediaMode>("mode");
        QTest::addColumn<bool>("playing");
        QTest::newRow("playing") << MediaMode::Playing << true;
        QTest::newRow("paused") << MediaMode::Paused << false;
        QTest::newRow("stopped") << MediaMode::Stopped << false;
        QTest::newRow("not ready") << MediaMode::NotReady << false;
    }
    void isPlayingReadsTheModeWord() {
        QFETCH(MediaMode, mode);
        QFETCH(bool, playing);
        Fixture f;
        f.channel.OpenTrack(track_);
        f.channel.PlayTrack();
        f.service.modeNow = mode;
        QCOMPARE(f.channel.IsPlaying(), playing);
        // Only Playing counts as playing. Each IsPlaying on an open device ends the log with
        // exactly one mode query.
        QCOMPARE(f.service.calls.last(), QStringLiteral("mode mp3play"));
    }

    void stopAllHidesTheFrameAndStopsPollingInEveryState_data() {
        QTest::addColumn<int>("state"); // 0 closed, 1 open, 2 playing
        QTest::newRow("closed") << 0;
        QTest::newRow("open") << 1;
        QTest::newRow("playing") << 2;
    }
    // The states build on each other: 1 opens the track, and 2 also plays it.
    void stopAllHidesTheFrameAndStopsPollingInEveryState() {
        QFETCH(int, state);
        Fixture f;
        f.grid.CdFrame = 3;
        if (state >= 1)
            f.channel.OpenTrack(track_);
        if (state >= 2)
            f.channel.PlayTrack();
        // The opening already hid the frame once, so the list is cleared to compare only what
        // StopAll hides.
        f.view.hiddenFrames.clear();
        f.channel.StopAll();
        QVERIFY(!f.view.pollTimerEnabled);
        QCOMPARE(f.view.hiddenFrames, QList<int>{3});
        // StopAll hides the frame but leaves the frame number in the grid as it was.
        QCOMPARE(f.grid.CdFrame, quint8(3)); // kept
        QVERIFY(!f.service.isOpen());
        QVERIFY(!f.channel.IsPlaying());
    }

    // Two fixtures are brought to the same playing state, and then one gets StopAll once and the
    // other twice. A second StopAll must leave no observable difference.
    void stopAllTwiceEqualsOnce() {
        Fixture once, twice;
        for (Fixture* f : {&once, &twice}) {
            f->grid.CdFrame = 2;
            f->channel.OpenTrack(track_);
            f->channel.PlayTrack();
        }
        once.channel.StopAll();
        twice.channel.StopAll();
        twice.channel.StopAll();
        QCOMPARE(twice.service.isOpen(), once.service.isOpen());
        QCOMPARE(twice.view.pollTimerEnabled, once.view.pollTimerEnabled);
        QCOMPARE(twice.view.hiddenFrames.last(), once.view.hiddenFrames.last());
        QCOMPARE(twice.channel.IsPlaying(), once.channel.IsPlaying());
    }

    // --- the path form ---

    void pathFormCannotAddWords_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("blank") << "my song.mp3";
        QTest::newRow("alias injection") << "a alias x.mp3";
        QTest::newRow("type injection") << "a type waveaudio alias x.mp3";
        QTest::newRow("quotes") << "say \"hi\" 'there'.mp3";
        QTest::newRow("percent hash query") << "100% #1 ?.mp3";
        QTest::newRow("tab and newline") << "a\tb\nc.mp3";
        QTest::newRow("non-ascii") << "Ærø — ünï 曲.mp3";
        QTest::newRow("leading dash") << "-rf.mp3";
    }
    void pathFormCannotAddWords() {
        QFETCH(QString, name);
        const QString path = dir_.filePath(name);
        QVERIFY(touch(path));
        const QString uri = blankFreePath(path);
        QVERIFY(!uri.isEmpty());
        // Every character must be printable ASCII above the space and neither kind of quote, so
        // blanks, tabs, newlines, quotes and non-ASCII text cannot split the open string into
        // extra words.
        for (const QChar c : uri)
            QVERIFY2(c.unicode() > 0x20 && c.unicode() < 0x7f && c != '"' && c != '\'',
                     qPrintable(uri));
        // The encoding must be lossless: turning the URI back into a local file gives the file's
        // absolute path.
        QCOMPARE(QUrl(uri).toLocalFile(), QFileInfo(path).absoluteFilePath());

        Fixture f;
        QCOMPARE(f.channel.OpenTrack(path), int(MediaOk));
        QCOMPARE(f.service.openAlias, QStringLiteral("mp3play"));
        QCOMPARE(f.service.openUri, uri);
        // A name such as "a alias x.mp3" must not create a device named x. The alias stays
        // mp3play, and x has no id.
        QCOMPARE(f.service.deviceId(QStringLiteral("x")), 0);
    }

    void pathFormIsEmptyForWhatIsNoReadableFile() {
        QCOMPARE(blankFreePath(QString()), QString());
        // Each of these must give an empty result: an empty path, a missing file, a directory, a
        // device node, a FIFO, and a link that points nowhere.
        QCOMPARE(blankFreePath(dir_.filePath(QStringLiteral("missing.mp3"))), QString());
        QCOMPARE(blankFreePath(dir_.path()), QString());
        QCOMPARE(blankFreePath(QStringLiteral("/dev/zero")), QString());
        const QString fifo = dir_.filePath(QStringLiteral("fifo.mp3"));
        // mkfifo returns 0 on success. The FIFO is owner read-write, so only its file type can
        // make blankFreePath refuse it.
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        QCOMPARE(blankFreePath(fifo), QString());
        const QString dangling = dir_.filePath(QStringLiteral("dangling.mp3"));
        QVERIFY(QFile::link(dir_.filePath(QStringLiteral("nowhere")), dangling));
        QCOMPARE(blankFreePath(dangling), QString());
    }

    void pathFormFollowsLinksAndMakesRelativePathsAbsolute() {
        const QString link = dir_.filePath(QStringLiteral("link.mp3"));
        QVERIFY(QFile::link(track_, link));
        // The link's target is a readable file, so the link is accepted, and the URI turns back
        // into the link's own path.
        QCOMPARE(QUrl(blankFreePath(link)).toLocalFile(), link);
        const QString cwd = QDir::currentPath();
        QVERIFY(QDir::setCurrent(dir_.path()));
        const QString uri = blankFreePath(QStringLiteral("track.mp3"));
        // The working directory is restored before the compare, so that a failing compare cannot
        // leave it changed for later tests.
        QVERIFY(QDir::setCurrent(cwd));
        QCOMPARE(QUrl(uri).toLocalFile(), QFileInfo(track_).absoluteFilePath());
    }

    void pathFormIsEmptyForAnUnreadableFile() {
        // Root can read a file whatever its mode bits, so this case cannot be built.
        if (::geteuid() == 0)
            QSKIP("running as root: every file is readable, so an unreadable one cannot be made");
        const QString path = dir_.filePath(QStringLiteral("locked.mp3"));
        QVERIFY(touch(path));
        // Setting only WriteOwner removes the owner's read permission while the file stays in
        // place.
        QVERIFY(QFile::setPermissions(path, QFileDevice::WriteOwner));
        QCOMPARE(blankFreePath(path), QString());
    }

    void routinesBelongToTheGuiThread_data() {
        QTest::addColumn<ChannelCall>("call");
        QTest::addColumn<QString>("routine");
        QTest::newRow("OpenTrack")
            << ChannelCall([](MediaChannel& c) { c.OpenTrack(QStringLiteral("/nowhere/a.mp3")); })
            << "OpenTrack";
        QTest::newRow("PlayTrack")
            << ChannelCall([](MediaChannel& c) { c.PlayTrack(); }) << "PlayTrack";
        QTest::newRow("StopAll") << ChannelCall([](MediaChannel& c) { c.StopAll(); }) << "StopAll";
        QTest::newRow("IsPlaying")
            << ChannelCall([](MediaChannel& c) { c.IsPlaying(); }) << "IsPlaying";
        QTest::newRow("TrackPosition")
            << ChannelCall([](MediaChannel& c) { c.TrackPosition(); }) << "TrackPosition";
        QTest::newRow("SetVolume")
            << ChannelCall([](MediaChannel& c) { c.SetVolume(40); }) << "SetVolume";
        QTest::newRow("PrepareNext")
            << ChannelCall([](MediaChannel& c) { c.PrepareNext(QString()); }) << "PrepareNext";
        QTest::newRow("Levels") << ChannelCall([](MediaChannel& c) { c.Levels(); }) << "Levels";
    }
    // The channel, and the engine behind it, belong to the GUI thread: a poll or a click from
    // another thread would race the engine's devices. A debug build says so, naming the routine.
    void routinesBelongToTheGuiThread() {
        QFETCH(ChannelCall, call);
        QFETCH(QString, routine);
        Fixture f;
        // The previous handler is saved so that it can be put back once this row is done.
        const ThreadViolationHandler before = setThreadViolationHandler(recordViolation);
        call(f.channel);
        // The first call runs on the test thread, which owns the channel, so nothing may be
        // reported.
        QCOMPARE(takeViolations(), QStringList());
        // The same call is made from a second thread and joined before the handler is restored, so
        // any report lands in the list.
        std::thread other([&] { call(f.channel); });
        other.join();
        setThreadViolationHandler(before);
        const QStringList told = takeViolations();
#ifdef NDEBUG
        // In a build with NDEBUG the check is compiled out, so the call from the other thread
        // reports nothing.
        QCOMPARE(told, QStringList()); // compiled away
#else
        QVERIFY(!told.isEmpty());
        // The routine field is accepted either with an argument list starting after the name, or
        // as the bare name followed by the separator.
        QVERIFY2(told.first().contains(routine + "(") || told.first().contains(routine + " |"),
                 qPrintable(told.first()));
        // The owner field must name the GUI thread, and the file field must end with the channel's
        // source path.
        QVERIFY2(told.first().contains("| the GUI thread | ") &&
                     told.first().endsWith("playback/MediaChannel.cpp"),
                 qPrintable(told.first()));
#endif
    }
};

// Builds a main that runs the channel tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestMediaChannel)
#include "tst_mediachannel.moc"
