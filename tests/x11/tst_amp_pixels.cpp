// The amplifier's moving parts on a real X server: the window playing a loud track and paused,
// photographed (amp-playing.png, amp-paused-lit.png, amp-paused-dark.png beside this program)
// and checked where the needles and the plate's text must be. The media service is the
// recording fake, set to report a loud stereo level, a time played and a length: the meters
// show what the service reports, whichever service it is.
#include "FakeCellDialogs.h"
#include "FakeMediaEngine.h"
#include "ScreenShots.h"
#include "TempSettings.h"

#include "app/Application.h"
#include "ui/common/PictureBox.h"
#include "ui/grid/AmpReadouts.h"
#include "ui/main/AmpDials.h"
#include "ui/main/AmpDisplay.h"

#include <QFile>
#include <QTest>

#include <cmath>

using namespace tunegrid;

namespace {

int luma(QRgb c) {
    return (qRed(c) * 299 + qGreen(c) * 587 + qBlue(c) * 114) / 1000;
}

// The darkest pixel within one pixel of `at`.
int darkestNear(const QImage& image, QPoint at) {
    int dark = 255;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            dark = qMin(dark, luma(image.pixel(at + QPoint(dx, dy))));
    return dark;
}

// Gold pixels (bright, warm, little blue) in `area`.
int goldPixels(const QImage& image, const QRect& area) {
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb c = image.pixel(x, y);
            n += qRed(c) > 150 && qGreen(c) > 100 && qBlue(c) < qRed(c) - 60 ? 1 : 0;
        }
    return n;
}

} // namespace

class TestAmpPixels : public QObject {
    Q_OBJECT

    TempSettings ini;
    FakeMediaEngine media;
    FakeCellDialogs dialogs{FakeCellDialogs::NothingAsked};
    std::unique_ptr<Application> app;
    QImage idle_;

    PictureBox* amp() { return app->window().ampPicture(); }
    AmpDisplay& display() { return *app->amp(); }

    // A point of the picture (in its own coordinates) on the screen.
    QPoint onScreen(QPointF picturePoint) {
        const QPointF local = AmpPictureScale::of(*amp()).map(picturePoint);
        return amp()->mapToGlobal(local.toPoint());
    }
    // A point of the left needle at `deflection`, 52 from its pivot: between the "VU" below and the
    // scale above.
    QPoint needlePoint(double deflection) {
        const double a = qDegreesToRadians(needleDegrees(deflection));
        return onScreen(QPointF(182 + 52 * std::sin(a), 122 - 52 * std::cos(a)));
    }
    QRect plateOnScreen() {
        const QPointF tl = AmpPictureScale::of(*amp()).map(QPointF(392, 26));
        const QPointF br = AmpPictureScale::of(*amp()).map(QPointF(512, 62));
        return QRect(amp()->mapToGlobal(tl.toPoint()), amp()->mapToGlobal(br.toPoint()));
    }

private Q_SLOTS:
    void initTestCase() {
        app = std::make_unique<Application>(
            Application::Parts{.settingsPath = ini.path(), .media = &media, .dialogs = &dialogs});
        app->window().show();
        QVERIFY(QTest::qWaitForWindowExposed(&app->window()));
        QVERIFY(app->amp());
        QTRY_VERIFY(display().clock().isShown());
    }

    void cleanupTestCase() { app.reset(); }

    void playing() {
        idle_ = grabScreen(app->window());
        const QImage& idle = idle_;
        const int idleGold = goldPixels(idle, plateOnScreen());
        QVERIFY2(idleGold > 20, "the picture's own lettering is not on the plate");

        const QString path = ini.dirPath() + QStringLiteral("/tone.wav");
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("RIFF");
        f.close();
        media.levelsNow = StereoLevel{-20, -24}; // a loud tone, less on the right
        media.positionNow = 83000;
        media.lengthNow = 200000;
        app->model().Tracks[0] = TrackEntry{QStringLiteral("Loud tone"), path, 0, {}};
        app->playback().cuePlayer().PlayCell(0);

        const double target = vuDeflection(-20);
        QTRY_VERIFY(qAbs(display().clock().leftNeedle() - target) < 0.01);
        QCOMPARE(display().plate()->text(), QStringLiteral("-1:57"));
        // Once drawn: the needle stands dark where the level puts it, the stop is clear.
        QImage shot;
        QTRY_VERIFY(darkestNear(shot = grabScreen(app->window()), needlePoint(target)) < 110);
        saveWindowAndAmp(shot, app->window(), *amp(), QStringLiteral("amp-playing.png"));
        QVERIFY2(darkestNear(shot, needlePoint(0)) > 170,
                 qPrintable(QString::number(darkestNear(shot, needlePoint(0)))));
        // The plate shows gold text, and not the picture's lettering.
        const int gold = goldPixels(shot, plateOnScreen());
        QVERIFY2(gold > 20, qPrintable(QString::number(gold)));
        QVERIFY(shot.copy(plateOnScreen()) != idle.copy(plateOnScreen()));
    }

    void paused() {
        media.levelsNow.reset(); // the service has no levels while paused
        QVERIFY(app->playback().transport().pause());
        QTRY_VERIFY(!display().clock().meterRunning());
        // The plate blinks: each half is caught as it comes round.
        QImage lit;
        QTRY_VERIFY_WITH_TIMEOUT(goldPixels(lit = grabScreen(app->window()), plateOnScreen()) > 20,
                                 20000);
        saveWindowAndAmp(lit, app->window(), *amp(), QStringLiteral("amp-paused-lit.png"));
        // The needles rest at the left stop.
        QVERIFY(darkestNear(lit, needlePoint(0)) < 110);
        QVERIFY2(darkestNear(lit, needlePoint(vuDeflection(-20))) > 170,
                 qPrintable(QString::number(darkestNear(lit, needlePoint(vuDeflection(-20))))));

        QImage dark;
        QTRY_VERIFY_WITH_TIMEOUT(goldPixels(dark = grabScreen(app->window()), plateOnScreen()) == 0,
                                 20000);
        saveWindowAndAmp(dark, app->window(), *amp(), QStringLiteral("amp-paused-dark.png"));
        QVERIFY(display().clock().blinkRunning());

        // Stopped: the picture's own lettering again.
        app->playback().StopPlaying();
        QTRY_VERIFY_WITH_TIMEOUT(
            grabScreen(app->window()).copy(plateOnScreen()) == idle_.copy(plateOnScreen()), 20000);
    }
};

QTEST_MAIN(TestAmpPixels)
#include "tst_amp_pixels.moc"
