// Pause and the volume knob in the whole program, offscreen over a recording media service:
// Space in every state of the queue and the commands that end, queue behind or close a paused
// track; the knob's level read from the settings file at start and written back at shutdown.
#include "ActiveApplication.h"
#include "PlaceholderTracks.h"

#include "playback/BlankFreePath.h"
#include "playback/Volume.h"

#include <QAction>
#include <QLabel>
#include <QListWidget>
#include <QSignalSpy>
#include <QTest>

using namespace tunegrid;

namespace {

// Tracks 0, 1 and 2 of a 10 x 3 grid hold files; `extra` adds sections.
QByteArray tracks(const QByteArray& extra = {}) {
    return placeholderTable({0, 1, 2}, 2, extra);
}

struct Fixture : ActiveApplication {
    QSignalSpy pauses{&controller->transport(), &Transport::pauseChanged};

    explicit Fixture(const QByteArray& contents = tracks()) : ActiveApplication(contents) {}

    void click(int cell) {
        QTest::mousePress(window->cell(cell), Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
    }
    // The track whose file the service has open, -1 for none.
    int openTrack() const {
        for (int t : {0, 1, 2})
            if (media.isOpen() && media.openUri == blankFreePath(placeholderTrack(t)))
                return t;
        return -1;
    }
    // What pauseChanged said, in order: "paused" or "resumed" each time.
    QString pauseSignals() const {
        QStringList said;
        for (const QList<QVariant>& args : pauses)
            said << (args.at(0).toBool() ? "paused" : "resumed");
        return said.join(' ');
    }
    // One step of a test's script (see pauseInEveryState_data).
    void step(const QString& s) {
        bool isCell = false;
        const int cell = s.mid(1).toInt(&isCell);
        if (s.startsWith('c') && isCell) {
            click(cell);
        } else if (s == "space") {
            key(Qt::Key_Space);
        } else if (s == "esc") {
            key(Qt::Key_Escape);
        } else if (s == "stop") {
            window->menuAction(QStringLiteral("mnuStopPlaying"))->trigger();
        } else if (s == "clear") {
            window->menuAction(QStringLiteral("mnuDeleteCue"))->trigger();
        } else if (s == "tick") {
            controller->cuePlayer().pollTick();
        } else if (s == "hint") {
            media.endListener(); // the service's word of a possible end, with none there
        } else if (s == "end") {
            const int before = opens();
            media.endTrackAndTell();
            if (opens() > before)
                media.modeNow = MediaMode::Playing; // the next track plays on
        } else if (s == "shutdown") {
            window->ShutDown();
        } else {
            QFAIL(qPrintable("unknown step " + s));
        }
    }
};

} // namespace

class TestTransport : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QVERIFY(placeholderFolder().isValid()); }

    // Steps: cN a left click on cell N, space and esc the keys, stop and clear the menu's Stop
    // Playing and Clear Cue, tick a poll tick, hint the service's word of an end with none
    // there, end the open track's end (the service tells), shutdown the program's shutdown.
    void pauseInEveryState_data() {
        QTest::addColumn<QString>("steps");
        QTest::addColumn<int>("track"); // whose file is open at the end, -1 none
        QTest::addColumn<QString>("mode");
        QTest::addColumn<int>("queued");
        QTest::addColumn<QString>("said"); // the transport's pauseChanged, in order

        QTest::newRow("nothing playing: Space does nothing") << "space" << -1 << "" << 0 << "";
        QTest::newRow("after the last track's end: Space does nothing")
            << "c0 end space" << 0 << "stopped" << 0 << "";
        QTest::newRow("playing: Space pauses") << "c0 space" << 0 << "paused" << 0 << "paused";
        QTest::newRow("paused: Space resumes")
            << "c0 space space" << 0 << "playing" << 0 << "paused resumed";
        QTest::newRow("queued behind: the paused track does not advance")
            << "c0 c1 space tick hint tick" << 0 << "paused" << 1 << "paused";
        QTest::newRow("queued behind: resume, then the end advances")
            << "c0 c1 space tick space tick end" << 1 << "playing" << 0 << "paused resumed";
        QTest::newRow("paused, Stop Playing: the queued one starts")
            << "c0 c1 space stop" << 1 << "playing" << 0 << "paused";
        QTest::newRow("paused, Escape: the queued one starts")
            << "c0 c1 c2 space esc" << 1 << "playing" << 1 << "paused";
        QTest::newRow("paused, Stop Playing with nothing queued: all stops")
            << "c0 space stop tick" << -1 << "" << 0 << "paused";
        QTest::newRow("paused, Stop Playing, then Space: nothing to resume")
            << "c0 space stop space" << -1 << "" << 0 << "paused";
        QTest::newRow("paused, click: the cell queues")
            << "c0 space c1" << 0 << "paused" << 1 << "paused";
        QTest::newRow("paused, click, resume, end: the clicked one follows")
            << "c0 space c1 space end" << 1 << "playing" << 0 << "paused resumed";
        QTest::newRow("paused, Clear Cue: the track stays paused")
            << "c0 c1 c2 space clear tick" << 0 << "paused" << 0 << "paused";
        QTest::newRow("paused, Clear Cue, resume, end: nothing follows")
            << "c0 c1 space clear space end" << 0 << "stopped" << 0 << "paused resumed";
        QTest::newRow("paused at shutdown: the track is closed, nothing follows")
            << "c0 c1 space shutdown tick space" << -1 << "" << 1 << "paused";
    }
    void pauseInEveryState() {
        QFETCH(QString, steps);
        QFETCH(int, track);
        QFETCH(QString, mode);
        QFETCH(int, queued);
        QFETCH(QString, said);
        Fixture f;
        for (const QString& s : steps.split(' '))
            f.step(s);
        QCOMPARE(f.openTrack(), track);
        QCOMPARE(f.media.isOpen() ? MciCommands::modeWord(f.media.modeNow) : QString(), mode);
        QCOMPARE(f.controller->cuePlayer().queuedCount(), queued);
        QCOMPARE(f.window->cueList()->count(), queued);
        QCOMPARE(f.pauseSignals(), said);
        // Every pause and resume sent to the service took effect, and none other was sent.
        QCOMPARE(f.media.countOf(QStringLiteral("pause ")), int(said.count("paused")));
        QCOMPARE(f.media.countOf(QStringLiteral("resume ")), int(said.count("resumed")));
        QCOMPARE(f.controller->transport().isPaused(), mode == "paused");
    }

    // The knob starts where the settings file left it, and the first track plays at that level.
    void volumeReadAtStart_data() {
        QTest::addColumn<QByteArray>("section");
        QTest::addColumn<int>("volume");
        QTest::newRow("stored") << QByteArray("[Playback Options]\nVolume=50\n") << 50;
        QTest::newRow("silent") << QByteArray("[Playback Options]\nVolume=0\n") << 0;
        QTest::newRow("missing") << QByteArray() << 100;
        QTest::newRow("bad") << QByteArray("[Playback Options]\nVolume=loud\n") << 100;
    }
    void volumeReadAtStart() {
        QFETCH(QByteArray, section);
        QFETCH(int, volume);
        Fixture f(tracks(section));
        QCOMPARE(f.controller->transport().volume(), volume);
        QCOMPARE(f.media.gains, QList<double>{volumeGain(volume)});
        f.click(0);
        QCOMPARE(f.media.gains, QList<double>{volumeGain(volume)});
    }

    // A rebuild of the grid keeps the knob where it was turned; the shutdown writes it beside
    // every other line of the file.
    void volumeKeptThroughRebuildAndWrittenAtShutdown() {
        const QByteArray mine = "[Mine]\nkey=value\n";
        Fixture f("; my notes\n" + tracks("[Playback Options]\nVolume=50\n" + mine));
        f.key(Qt::Key_Plus, Qt::KeypadModifier);
        f.key(Qt::Key_Plus, Qt::KeypadModifier);
        f.key(Qt::Key_Minus);
        QCOMPARE(f.controller->transport().volume(), 55);
        f.window->menuAction(QStringLiteral("mnuAmpGraphic"))->trigger(); // rebuilds the grid
        QCOMPARE(f.controller->transport().volume(), 55);
        f.key(Qt::Key_Minus);
        QCOMPARE(f.media.gains.last(), volumeGain(50));
        f.window->ShutDown();
        const QByteArray after = f.ini.read();
        QVERIFY2(after.startsWith("; my notes\n[Track Description]\nNumber#0=Track 0\n"), after);
        QVERIFY2(
            after.contains("[Playback Options]\nVolume=50\nEvenLoudness=1\nTargetLoudness=-18\n"
                           "FadeOutMs=800\nSegueMs=0\nWarnSeconds=10\n" +
                           mine),
            after);
        QCOMPARE(after.count("Volume="), 1);
    }
};

QTEST_MAIN(TestTransport)
#include "tst_transport.moc"
