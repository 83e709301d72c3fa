// The warning before a track's end on the main window: the playing cell and the name plate lit
// from the channel's position, blinking by the test's own clock, and put back when the track
// stops or changes, the page moves or the operator pauses.
#include "FakeCellDialogs.h"
#include "FakeMediaEngine.h"
#include "TempSettings.h"

#include "app/Application.h"
#include "ui/common/Palette.h"
#include "ui/common/PictureBox.h"
#include "ui/main/AmpDials.h"
#include "ui/main/CellLabel.h"

#include <QFile>
#include <QTest>

using namespace tunegrid;

namespace {

constexpr qint64 kLengthMs = 200000;
constexpr qint64 kInsideMs = 195000; // five seconds left, within the default ten
constexpr qint64 kBeforeMs = 60000;

// The whole program over a recording media service, on a clock the test sets.
struct Rig {
    TempSettings ini;
    FakeMediaEngine media;
    FakeCellDialogs dialogs{FakeCellDialogs::NothingAsked};
    qint64 now = 0;
    Application app;
    frmMain& window = app.window();
    EndWarningClock& clock = app.endWarning().clock();

    Rig()
        : app({.settingsPath = ini.path(), .media = &media, .dialogs = &dialogs, .nowMs = [this] {
                   return now;
               }}) {
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        media.lengthNow = kLengthMs;
        media.positionNow = kBeforeMs;
    }

    // Cell `cell` of the first page holds a (silent) file of its own.
    void fill(int cell) {
        const QString path = ini.dirPath() + QStringLiteral("/song%1.mp3").arg(cell);
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("x");
        f.close();
        app.model().Tracks[cell] = TrackEntry{QStringLiteral("Song %1").arg(cell), path, 0, {}};
    }
    void play(int cell) {
        fill(cell);
        app.playback().cuePlayer().PlayCell(cell);
        QVERIFY(media.isOpen());
    }
    // The poll tick's reading, at the test's moment.
    void syncAt(qint64 ms) {
        now = ms;
        clock.sync();
    }
    void blinkAt(qint64 ms) {
        now = ms;
        clock.blinkTick();
    }
    bool plateLit() { return app.amp()->plate()->warningLit(); }
    // The cells lit, in order.
    QList<int> litCells() const {
        QList<int> lit;
        for (int k = 0; k < window.cellCount(); ++k)
            if (static_cast<CellLabel*>(window.cell(k))->warningLit())
                lit << k;
        return lit;
    }
};

using Cells = QList<int>;

// The colour a widget draws just inside its bottom right corner, clear of the frame and text.
QColor cornerOf(QWidget* w) {
    const QImage drawn = w->grab().toImage();
    return drawn.pixelColor(drawn.width() - 4, drawn.height() - 4);
}

} // namespace

class TestEndWarningDisplay : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void pollTickLightsPlateAndPlayingCell() {
        Rig r;
        r.play(3);
        r.syncAt(1000);
        QVERIFY(!r.plateLit());
        QCOMPARE(r.litCells(), Cells{});
        QVERIFY(!r.clock.blinkRunning());

        // The poll timer's own tick finds the track within its last ten seconds.
        r.media.positionNow = kInsideMs;
        QTRY_VERIFY(r.plateLit());
        QCOMPARE(r.litCells(), Cells{3});
        QVERIFY(r.clock.blinkRunning());
    }

    void blinksByTheClock() {
        Rig r;
        r.play(3);
        r.media.positionNow = kInsideMs;
        r.syncAt(1000);
        QVERIFY(r.plateLit());
        r.blinkAt(1250);
        QVERIFY(!r.plateLit());
        QCOMPARE(r.litCells(), Cells{});
        QVERIFY(r.clock.blinkRunning());
        r.blinkAt(1500);
        QVERIFY(r.plateLit());
        QCOMPARE(r.litCells(), Cells{3});
    }

    void putBack_data() {
        QTest::addColumn<int>("how");
        QTest::newRow("stopped") << 0;
        QTest::newRow("the warning ended") << 1;
        QTest::newRow("warning switched off") << 2;
        QTest::newRow("ended, nothing queued") << 3;
    }
    // Whatever ends the warning, caught in its lit half: nothing stays lit and nothing blinks.
    void putBack() {
        QFETCH(int, how);
        Rig r;
        r.play(3);
        r.media.positionNow = kInsideMs;
        r.syncAt(1000);
        QVERIFY(r.plateLit());
        switch (how) {
        case 0:
            r.app.playback().StopPlaying();
            break;
        case 1:
            r.media.positionNow = kLengthMs;
            r.syncAt(1100);
            break;
        case 2:
            r.app.model().Playback.WarnSeconds = 0;
            r.syncAt(1100);
            break;
        case 3:
            r.media.endTrackAndTell();
            break;
        }
        QVERIFY(!r.plateLit());
        QCOMPARE(r.litCells(), Cells{});
        QVERIFY(!r.clock.blinkRunning());
    }

    // The next track starts near its own end, in what would be the dark half of the last one's
    // blink: its warning starts lit, on its own cell alone.
    void nextTrackWarnsAfresh() {
        Rig r;
        r.play(3);
        r.fill(5);
        r.app.playback().cuePlayer().Append(5);
        r.media.positionNow = kInsideMs;
        r.syncAt(1000);
        QCOMPARE(r.litCells(), Cells{3});
        r.now = 1300;
        r.media.endTrackAndTell();
        QCOMPARE(r.app.model().Grid.PlayingCell, qint16(5));
        r.media.positionNow = 197000;
        r.media.modeNow = MediaMode::Playing;
        r.syncAt(1300);
        QVERIFY(r.plateLit());
        QCOMPARE(r.litCells(), Cells{5});
    }

    // With an overlap, a queued track starts three seconds before the end: the warning comes
    // three seconds earlier, and only while something is queued.
    void segueMovesTheWarning() {
        Rig r;
        r.app.model().Playback.SegueMs = 3000;
        r.play(3);
        r.media.positionNow = 188000; // twelve seconds left, nine before the overlap
        r.syncAt(1000);
        QVERIFY(!r.plateLit());
        r.fill(5);
        r.app.playback().cuePlayer().Append(5);
        r.syncAt(1100);
        QVERIFY(r.plateLit());
        r.app.playback().cuePlayer().ClearCue();
        r.syncAt(1200);
        QVERIFY(!r.plateLit());
    }

    void offPageOnlyThePlate() {
        Rig r;
        r.play(3);
        r.media.positionNow = kInsideMs;
        r.syncAt(1000);
        QCOMPARE(r.litCells(), Cells{3});
        // A page to the right: the playing track is no longer on it, whichever cell was its.
        r.window.ScrollPage(PageNavigator::ScrollRight);
        QVERIFY(r.plateLit());
        QCOMPARE(r.litCells(), Cells{});
        r.window.ScrollPage(PageNavigator::ScrollFullLeft);
        QCOMPARE(r.litCells(), Cells{3});
    }

    void pausedStaysLit() {
        Rig r;
        r.play(3);
        r.media.positionNow = kInsideMs;
        r.syncAt(1000);
        r.now = 1300; // the dark half, were it blinking
        QVERIFY(r.app.playback().transport().pause());
        QVERIFY(r.plateLit());
        QCOMPARE(r.litCells(), Cells{3});
        QVERIFY(!r.clock.blinkRunning());
        r.syncAt(1600);
        QVERIFY(r.plateLit());
        // Resumed in what would be a dark half: the blink starts again, lit.
        r.now = 1800;
        QVERIFY(r.app.playback().transport().resume());
        QVERIFY(r.plateLit());
        QVERIFY(r.clock.blinkRunning());
        r.blinkAt(2050);
        QVERIFY(!r.plateLit());
    }

    // The amplifier hidden, the cell still says it: the grid is built anew around the hiding,
    // and the new cell of the playing track is lit as the old one was.
    void cellWithoutTheAmplifier() {
        Rig r;
        r.play(3);
        r.media.positionNow = kInsideMs;
        r.syncAt(1000);
        QCOMPARE(r.litCells(), Cells{3});
        r.window.toggleAmpGraphic();
        QVERIFY(r.window.ampPicture()->isHidden());
        QCOMPARE(r.litCells(), Cells{3});
        r.blinkAt(1250);
        QCOMPARE(r.litCells(), Cells{});
        r.blinkAt(1500);
        QCOMPARE(r.litCells(), Cells{3});
    }

    // A lit cell over the selection: the selection's red is the cell's own again afterwards.
    void selectionKeepsItsColour() {
        Rig r;
        r.play(0);
        QCOMPARE(r.app.model().Grid.SelectedCell, qint16(0));
        const QColor red = r.window.cell(0)->palette().color(QPalette::Window);
        r.media.positionNow = kInsideMs;
        r.syncAt(1000);
        QCOMPARE(r.litCells(), Cells{0});
        QCOMPARE(cornerOf(r.window.cell(0)), colourOf(colours::kWarning));
        r.blinkAt(1250);
        QCOMPARE(r.litCells(), Cells{});
        QCOMPARE(r.window.cell(0)->palette().color(QPalette::Window), red);
        QCOMPARE(cornerOf(r.window.cell(0)), red);
    }
};

QTEST_MAIN(TestEndWarningDisplay)
#include "tst_endwarningdisplay.moc"
