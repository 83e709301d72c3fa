// The amplifier's moving parts on the main window: the knob by wheel and drag, the meters, the
// name plate, pause and the hidden amplifier. Time is the test's own clock, stepped tick by tick.
#include "FakeCellDialogs.h"
#include "FakeMediaEngine.h"
#include "TempSettings.h"

#include "app/Application.h"
#include "ui/common/PictureBox.h"
#include "ui/grid/AmpReadouts.h"
#include "ui/main/AmpDials.h"
#include "ui/main/AmpDisplay.h"

#include <QAccessible>
#include <QApplication>
#include <QFile>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QTest>
#include <QWheelEvent>

#include <map>

using namespace tunegrid;

using OptionalMs = std::optional<qint64>;
Q_DECLARE_METATYPE(OptionalMs)
using Deltas = QList<int>;

namespace {

// Counts paint events and gathers their regions, per watched control.
class PaintLog : public QObject {
public:
    std::map<QObject*, int> count;
    std::map<QObject*, QRegion> region;
    void watch(QWidget* w) { w->installEventFilter(this); }
    void clear() {
        count.clear();
        region.clear();
    }
    int total() const {
        int n = 0;
        for (const auto& [w, c] : count)
            n += c;
        return n;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            ++count[watched];
            region[watched] += static_cast<QPaintEvent*>(event)->region();
        }
        return false;
    }
};

// The whole program over a recording media service, with the amplifier's display on a clock
// the test steps.
struct Amp {
    TempSettings ini;
    FakeMediaEngine media;
    FakeCellDialogs dialogs{FakeCellDialogs::NothingAsked};
    qint64 now = 0;
    Application app;
    AmpDisplay display;
    frmMain& window = app.window();
    Transport& transport = app.playback().transport();

    explicit Amp(const QByteArray& contents = {})
        : ini(contents), app({.settingsPath = ini.path(),
                              .media = &media,
                              .dialogs = &dialogs,
                              .ampReadouts = false}),
          display(app.window(), app.channel(), app.playback().transport(), [this] { return now; }) {
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }
    AmpReadoutsClock& clock() { return display.clock(); }

    // Cell 0 plays a (silent) file of its own.
    void play() {
        const QString path = ini.dirPath() + QStringLiteral("/song.mp3");
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("x");
        f.close();
        app.model().Tracks[0] = TrackEntry{QStringLiteral("Song"), path, 0, {}};
        app.playback().cuePlayer().PlayCell(0);
        QVERIFY(media.isOpen());
    }
    // `ticks` meter ticks, 40 ms apart on the test's clock.
    void stepMeters(int ticks) {
        for (int i = 0; i < ticks; ++i) {
            now += AmpReadoutsClock::kMeterMs;
            clock().meterTick();
        }
    }
    // Meter ticks until the meter timer stops, at most `limit`; how many it took.
    int stepUntilMetersRest(int limit) {
        int n = 0;
        while (clock().meterRunning() && n < limit) {
            stepMeters(1);
            ++n;
        }
        return n;
    }
};

void sendWheel(QWidget* w, int delta) {
    const QPointF at(w->width() / 2.0, w->height() / 2.0);
    QWheelEvent e(at, w->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &e);
}

void sendMouse(QWidget* w, QEvent::Type type, QPointF at, Qt::MouseButtons held) {
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(type, at, w->mapToGlobal(at), button, held, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

} // namespace

class TestAmpDisplay : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void knobWheel_data() {
        QTest::addColumn<int>("start");
        QTest::addColumn<Deltas>("deltas");
        QTest::addColumn<int>("expected");
        QTest::newRow("a notch up") << 50 << Deltas{120} << 55;
        QTest::newRow("a notch down") << 50 << Deltas{-120} << 45;
        QTest::newRow("three notches at once") << 50 << Deltas{360} << 65;
        QTest::newRow("half a notch does nothing") << 50 << Deltas{60} << 50;
        QTest::newRow("two halves make a notch") << 50 << Deltas{60, 60} << 55;
        QTest::newRow("fine steps back and forth") << 50 << Deltas{40, 40, -40, 40, 40} << 55;
        QTest::newRow("stops at the top") << 98 << Deltas{120, 120} << 100;
        QTest::newRow("stops at the bottom") << 3 << Deltas{-240} << 0;
    }
    void knobWheel() {
        QFETCH(int, start);
        QFETCH(Deltas, deltas);
        QFETCH(int, expected);
        Amp f;
        f.transport.setVolume(start);
        KnobDial* knob = f.display.knob();
        for (int d : deltas)
            sendWheel(knob, d);
        QCOMPARE(f.transport.volume(), expected);
        QCOMPARE(knob->percent(), expected);
        QCOMPARE(knob->toolTip(), QStringLiteral("Volume %1 %").arg(expected));
        QCOMPARE(QAccessible::queryAccessibleInterface(knob)->valueInterface()->currentValue(),
                 QVariant(expected));
        if (expected != start)
            QVERIFY(!f.media.gains.isEmpty());
    }

    // Drags as fractions of the knob's height, upwards positive.
    void knobDrag_data() {
        QTest::addColumn<int>("start");
        QTest::addColumn<QList<double>>("moves");
        QTest::addColumn<int>("expected");
        QTest::newRow("up by its height") << 40 << QList<double>{0.5, 1.0} << 90;
        QTest::newRow("down by half its height") << 40 << QList<double>{-0.5} << 15;
        QTest::newRow("up and back") << 40 << QList<double>{1.0, 0.2} << 50;
        QTest::newRow("far up stops at the top") << 40 << QList<double>{5.0} << 100;
        QTest::newRow("far down stops at the bottom") << 40 << QList<double>{-5.0} << 0;
    }
    void knobDrag() {
        QFETCH(int, start);
        QFETCH(QList<double>, moves);
        QFETCH(int, expected);
        Amp f;
        f.transport.setVolume(start);
        KnobDial* knob = f.display.knob();
        const QPointF from(knob->width() / 2.0, knob->height() / 2.0);
        sendMouse(knob, QEvent::MouseButtonPress, from, Qt::LeftButton);
        for (double up : moves)
            sendMouse(knob, QEvent::MouseMove, from - QPointF(0, up * knob->height()),
                      Qt::LeftButton);
        sendMouse(knob, QEvent::MouseButtonRelease, from, Qt::NoButton);
        QCOMPARE(f.transport.volume(), expected);
        QCOMPARE(knob->percent(), expected);
        // A move with the button up turns nothing.
        sendMouse(knob, QEvent::MouseMove, from + QPointF(0, knob->height()), Qt::NoButton);
        QCOMPARE(f.transport.volume(), expected);
    }

    // The keys and the desktop's controls set the level through the transport; the pointer
    // follows, and the pointer's dot moves on the screen.
    void pointerFollowsVolume() {
        Amp f;
        KnobDial* knob = f.display.knob();
        QCOMPARE(knob->percent(), f.transport.volume());
        const QImage before = knob->grab().toImage();
        f.transport.setVolume(0);
        QCOMPARE(knob->percent(), 0);
        QCOMPARE(knob->toolTip(), QStringLiteral("Volume 0 %"));
        const QImage atZero = knob->grab().toImage();
        QVERIFY(atZero != before);
        f.transport.stepVolume(3);
        QCOMPARE(knob->percent(), 15);
    }

    void meters_data() {
        QTest::addColumn<std::optional<StereoLevel>>("levels");
        QTest::newRow("0 VU left, quieter right") << std::optional(StereoLevel{-18, -30});
        QTest::newRow("full scale") << std::optional(StereoLevel{0, 0});
        QTest::newRow("no levels") << std::optional<StereoLevel>();
    }
    void meters() {
        QFETCH(std::optional<StereoLevel>, levels);
        Amp f;
        QVERIFY(!f.clock().meterRunning()); // idle: nothing ticks
        f.media.levelsNow = levels;
        f.play();
        QVERIFY(f.clock().meterRunning());
        f.stepMeters(25); // a second: past the needles' rise
        const double left = levels ? vuDeflection(levels->leftDb) : 0;
        const double right = levels ? vuDeflection(levels->rightDb) : 0;
        QVERIFY2(qAbs(f.clock().leftNeedle() - left) < 0.01,
                 qPrintable(QString::number(f.clock().leftNeedle())));
        QVERIFY(qAbs(f.clock().rightNeedle() - right) < 0.01);
        // The meters are told of a change worth a repaint only.
        QVERIFY(qAbs(f.display.meter(0)->deflection() - f.clock().leftNeedle()) < 1e-3);
        QVERIFY(qAbs(f.display.meter(1)->deflection() - f.clock().rightNeedle()) < 1e-3);
        // Still running while the track plays, needles still or not.
        QVERIFY(f.clock().meterRunning());

        f.media.endTrackAndTell();
        QVERIFY(!f.window.pollTimer().isActive());
        const int ticks = f.stepUntilMetersRest(100);
        QVERIFY2(!f.clock().meterRunning(), "the meters never came to rest");
        // VU fall: about 300 ms to 1 %, the rest well within a second.
        QVERIFY2(ticks <= 25, qPrintable(QString::number(ticks)));
        QCOMPARE(f.display.meter(0)->deflection(), 0.0);
        QCOMPARE(f.display.meter(1)->deflection(), 0.0);
    }

    // While the needles move, the picture is redrawn under the meters alone.
    void onlyMetersRepaint() {
        Amp f;
        f.media.levelsNow = StereoLevel{-6, -12};
        f.media.positionNow = 1000;
        f.media.lengthNow = 60000;
        f.play();
        // The CD and the LED bar have timers of their own; their repaints are not this test's.
        f.window.pollTimer().stop();
        f.window.ledTimer().stop();
        QCoreApplication::processEvents();
        PaintLog log;
        PictureBox* picture = f.window.ampPicture();
        log.watch(picture);
        log.watch(f.display.meter(0));
        log.watch(f.display.meter(1));
        log.watch(f.display.plate());
        log.watch(f.display.knob());
        for (int i = 0; i < 5; ++i) {
            f.stepMeters(1);
            QTRY_VERIFY(log.count[f.display.meter(0)] > i && log.count[f.display.meter(1)] > i);
        }
        const QRegion meters =
            QRegion(f.display.meter(0)->geometry()) + QRegion(f.display.meter(1)->geometry());
        // The meters draw their own part of the picture: the picture beneath is left alone.
        QCOMPARE(log.region[picture] - meters, QRegion());
        QCOMPARE(log.count[picture], 0);
        QCOMPARE(log.count[f.display.plate()], 0);
        QCOMPARE(log.count[f.display.knob()], 0);
        QCOMPARE(log.region[f.display.meter(0)], QRegion(f.display.meter(0)->rect()));
    }

    // A steady level: once the needles have settled, the meters keep reading the level but
    // paint nothing more.
    void steadyNeedlesPaintNothing() {
        Amp f;
        f.media.levelsNow = StereoLevel{-18, -18};
        f.play();
        f.window.pollTimer().stop();
        f.window.ledTimer().stop();
        // Within a thousandth of the level: still moving, by far less than a pixel a tick.
        f.stepMeters(12);
        QTRY_VERIFY(f.display.meter(0)->deflection() > 0.5);
        QCoreApplication::processEvents();
        PaintLog log;
        log.watch(f.display.meter(0));
        log.watch(f.display.meter(1));
        log.watch(f.window.ampPicture());
        f.stepMeters(10);
        QCoreApplication::processEvents();
        QVERIFY(f.clock().meterRunning());
        QCOMPARE(log.total(), 0);
        // A new level moves them again.
        f.media.levelsNow = StereoLevel{-3, -3};
        f.stepMeters(1);
        QTRY_VERIFY(log.count[f.display.meter(0)] > 0);
    }

    void plate_data() {
        QTest::addColumn<OptionalMs>("position");
        QTest::addColumn<OptionalMs>("length");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second"); // a second later
        QTest::newRow("time left") << OptionalMs(5000) << OptionalMs(65000) << "-1:00"
                                   << "-0:59";
        QTest::newRow("part second") << OptionalMs(400) << OptionalMs(3000) << "-0:03"
                                     << "-0:02";
        QTest::newRow("an hour") << OptionalMs(0) << OptionalMs(3600000) << "-1:00:00"
                                 << "-59:59";
        QTest::newRow("unknown length") << OptionalMs(61900) << OptionalMs() << "1:01"
                                        << "1:02";
    }
    void plate() {
        QFETCH(OptionalMs, position);
        QFETCH(OptionalMs, length);
        QFETCH(QString, first);
        QFETCH(QString, second);
        Amp f;
        PlateDial* plate = f.display.plate();
        QCOMPARE(plate->face(), PlateFace::Name);
        f.media.positionNow = position;
        f.media.lengthNow = length;
        f.play();
        QCOMPARE(plate->face(), PlateFace::Text);
        QCOMPARE(plate->text(), first);
        QVERIFY(f.clock().plateRunning());
        f.media.positionNow = position.value_or(0) + 1000;
        f.clock().plateTick();
        QCOMPARE(plate->text(), second);
        QVERIFY(f.clock().plateRunning());

        f.app.playback().StopPlaying();
        QCOMPARE(plate->face(), PlateFace::Name);
        QVERIFY(!f.clock().plateRunning());
        f.stepUntilMetersRest(100);
        QVERIFY(!f.clock().meterRunning());
        QVERIFY(!f.clock().blinkRunning());
    }

    // The track ends by itself with another queued: the plate shows the next one's time.
    void plateFollowsNextTrack() {
        Amp f;
        f.media.positionNow = 0;
        f.media.lengthNow = 10000;
        f.play();
        QCOMPARE(f.display.plate()->text(), QStringLiteral("-0:10"));
        f.app.playback().cuePlayer().Append(0);
        // As the real service: an opened track is stopped until it is played.
        f.media.onCall = [&f](const QString& command) {
            if (command.startsWith(QLatin1String("open ")))
                f.media.modeNow = MediaMode::Stopped;
            else if (command.startsWith(QLatin1String("play ")))
                f.media.modeNow = MediaMode::Playing;
        };
        f.media.lengthNow = 20000;
        f.media.endTrackAndTell();
        QVERIFY(f.media.isOpen());
        // By the next poll tick at the latest.
        QTRY_COMPARE(f.display.plate()->text(), QStringLiteral("-0:20"));
        QCOMPARE(f.display.plate()->face(), PlateFace::Text);
    }

    void pause() {
        Amp f;
        f.media.levelsNow = StereoLevel{-3, -3};
        f.media.positionNow = 12000;
        f.media.lengthNow = 70000;
        f.play();
        f.stepMeters(25);
        QVERIFY(f.clock().leftNeedle() > 0.5);
        PlateDial* plate = f.display.plate();

        QVERIFY(f.transport.pause());
        QCOMPARE(plate->face(), PlateFace::Text);
        QCOMPARE(plate->text(), QStringLiteral("-0:58"));
        QVERIFY(f.clock().blinkRunning());
        QVERIFY(!f.clock().plateRunning());
        f.clock().blinkTick();
        QCOMPARE(plate->face(), PlateFace::Blank);
        f.clock().blinkTick();
        QCOMPARE(plate->face(), PlateFace::Text);
        QCOMPARE(plate->text(), QStringLiteral("-0:58"));

        // The needles fall, though the service still had levels to give, and then rest.
        const int ticks = f.stepUntilMetersRest(100);
        QVERIFY(!f.clock().meterRunning());
        QVERIFY(ticks <= 25);
        QCOMPARE(f.clock().leftNeedle(), 0.0);
        QVERIFY(f.clock().blinkRunning());

        QVERIFY(f.transport.resume());
        QVERIFY(!f.clock().blinkRunning());
        QVERIFY(f.clock().plateRunning());
        QVERIFY(f.clock().meterRunning());
        QCOMPARE(plate->face(), PlateFace::Text);
        f.stepMeters(5);
        QVERIFY(f.clock().leftNeedle() > 0.3);
    }

    // Amp Graphic off: no timer runs and nothing of the amplifier paints, whatever happens;
    // on again, it shows things as they are.
    void hidden() {
        Amp f;
        f.media.levelsNow = StereoLevel{-3, -3};
        f.media.positionNow = 12000;
        f.media.lengthNow = 70000;
        f.play();
        f.stepMeters(5);
        PaintLog log;
        log.watch(f.window.ampPicture());
        log.watch(f.display.meter(0));
        log.watch(f.display.meter(1));
        log.watch(f.display.plate());
        log.watch(f.display.knob());

        f.window.toggleAmpGraphic();
        QVERIFY(!f.window.ampPicture()->isVisible());
        QVERIFY(!f.clock().isShown());
        const auto nothingRuns = [&f] {
            return !f.clock().meterRunning() && !f.clock().plateRunning() &&
                   !f.clock().blinkRunning();
        };
        QVERIFY(nothingRuns());
        f.clock().sync(); // as the poll tick does
        f.transport.setVolume(30);
        f.media.positionNow = 20000;
        QVERIFY(f.transport.pause());
        QVERIFY(nothingRuns());
        QCoreApplication::processEvents();
        QCOMPARE(log.total(), 0);

        f.window.toggleAmpGraphic();
        QVERIFY(f.clock().isShown());
        QCOMPARE(f.display.knob()->percent(), 30);
        QCOMPARE(f.display.plate()->face(), PlateFace::Text);
        QCOMPARE(f.display.plate()->text(), QStringLiteral("-0:50"));
        QVERIFY(f.clock().blinkRunning());
        QCOMPARE(f.clock().leftNeedle(), 0.0);
        QVERIFY(f.transport.resume());
        QVERIFY(f.clock().meterRunning());
        QTRY_VERIFY(log.total() > 0);
    }
};

QTEST_MAIN(TestAmpDisplay)
#include "tst_ampdisplay.moc"
