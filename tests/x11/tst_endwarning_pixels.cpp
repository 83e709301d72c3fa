// The warning before a track's end on a real X server: five seconds before the end of the track
// on cell 3 the name plate and that cell are photographed in the lit half of the blink
// (endwarning-lit.png beside this program) and in the dark half (endwarning-dark.png), and
// checked for the warning colour where it belongs, for nothing of it elsewhere, and for the
// plate's time drawn in a colour that reads on it. The blink's clock is the test's own: each
// half stands until the test moves it on.
#include "FakeCellDialogs.h"
#include "FakeMediaEngine.h"
#include "ScreenShots.h"
#include "TempSettings.h"

#include "app/Application.h"
#include "ui/common/Palette.h"
#include "ui/common/PictureBox.h"
#include "ui/main/AmpDials.h"
#include "ui/main/CellLabel.h"

#include <QFile>
#include <QTest>

#include <cmath>

using namespace tunegrid;

namespace {

bool near(QColor a, QColor b, int tolerance) {
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance &&
           qAbs(a.blue() - b.blue()) <= tolerance;
}

int countOf(const QImage& image, const QRect& area, QColor colour, int tolerance) {
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            n += near(image.pixelColor(x, y), colour, tolerance) ? 1 : 0;
    return n;
}

// Relative luminance and contrast ratio as the web's accessibility guidelines define them.
double luminance(QColor c) {
    const auto linear = [](int v) {
        const double s = v / 255.0;
        return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(c.red()) + 0.7152 * linear(c.green()) + 0.0722 * linear(c.blue());
}
double contrast(QColor a, QColor b) {
    const double la = luminance(a), lb = luminance(b);
    return (qMax(la, lb) + 0.05) / (qMin(la, lb) + 0.05);
}

// The darkest pixel of `area`: the core of the plate's lettering.
QColor darkestIn(const QImage& image, const QRect& area) {
    QColor dark = Qt::white;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (luminance(image.pixelColor(x, y)) < luminance(dark))
                dark = image.pixelColor(x, y);
    return dark;
}

// Pixels of `area` that read on `ground` as small text must (a contrast of 4.5 at least).
int readablePixels(const QImage& image, const QRect& area, QColor ground) {
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            n += contrast(image.pixelColor(x, y), ground) >= 4.5 ? 1 : 0;
    return n;
}

// Gold, as the plate's own lettering: bright, warm, little blue.
int goldPixels(const QImage& image, const QRect& area) {
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb c = image.pixel(x, y);
            n += qRed(c) > 150 && qGreen(c) > 100 && qBlue(c) < qRed(c) - 60 ? 1 : 0;
        }
    return n;
}

QRect onScreen(const QWidget& w) {
    return QRect(w.mapToGlobal(QPoint(0, 0)), w.size());
}

} // namespace

class TestEndWarningPixels : public QObject {
    Q_OBJECT

    TempSettings ini;
    FakeMediaEngine media;
    FakeCellDialogs dialogs{FakeCellDialogs::NothingAsked};
    qint64 now = 0;
    std::unique_ptr<Application> app;

    frmMain& window() { return app->window(); }
    PlateDial& plate() { return *app->amp()->plate(); }
    // The plate inside its rounded corners, and a strip of one cell at its right end: clear of
    // the frame, the caption and the turning disc centred on the playing cell.
    QRect plateInside() { return onScreen(plate()).adjusted(4, 4, -4, -4); }
    QRect cellStrip(int k) {
        const QRect r = onScreen(*window().cell(k));
        return QRect(r.right() - 12, r.top() + 3, 9, r.height() - 6);
    }
    bool discShown() {
        for (int i = 0; i < GridState::kCdFrames; ++i)
            if (window().cdPicture(i)->isVisible())
                return true;
        return false;
    }
    void checkCell(const QImage& shot, int k, QColor colour) {
        const QRect strip = cellStrip(k);
        const int n = countOf(shot, strip, colour, 0);
        QVERIFY2(n == strip.width() * strip.height(),
                 qPrintable(QStringLiteral("cell %1: %2 of %3 pixels of %4")
                                .arg(k)
                                .arg(n)
                                .arg(strip.width() * strip.height())
                                .arg(colour.name())));
    }

private Q_SLOTS:
    void initTestCase() {
        app = std::make_unique<Application>(Application::Parts{
            .settingsPath = ini.path(), .media = &media, .dialogs = &dialogs, .nowMs = [this] {
                return now;
            }});
        window().show();
        QVERIFY(QTest::qWaitForWindowExposed(&window()));
        QVERIFY(app->amp());
        QTRY_VERIFY(app->amp()->clock().isShown());
    }

    void cleanupTestCase() { app.reset(); }

    void litHalf() {
        const QString path = ini.dirPath() + QStringLiteral("/closing.wav");
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("RIFF");
        f.close();
        media.positionNow = 195000;
        media.lengthNow = 200000;
        app->model().Tracks[3] = TrackEntry{QStringLiteral("Closing Time"), path, 0, {}};
        app->playback().cuePlayer().PlayCell(3);

        // The poll tick finds the last ten seconds; the blink's clock stands at its start. The
        // disc turns on the playing cell, as it does while a track plays.
        QTRY_VERIFY(plate().warningLit());
        QTRY_VERIFY(discShown());
        QCOMPARE(plate().text(), QStringLiteral("-0:05"));
        const QColor warning = colourOf(colours::kWarning);
        QImage shot;
        QTRY_VERIFY(countOf(shot = grabScreen(window()), plateInside(), warning, 0) >
                    plateInside().width() * plateInside().height() / 2);
        QTRY_VERIFY(
            near((shot = grabScreen(window())).pixelColor(cellStrip(3).center()), warning, 0));
        saveWindowAndAmp(shot, window(), *window().ampPicture(),
                         QStringLiteral("endwarning-lit.png"));

        // The plate: the warning colour around the time, which is drawn, dark and readable: a
        // good number of its pixels stand out from the plate by the guidelines' ratio for
        // small text, and its core by the ratio for the best contrast.
        const QRect inside = plateInside();
        const int background = countOf(shot, inside, warning, 0);
        QVERIFY2(background > inside.width() * inside.height() / 2,
                 qPrintable(QString::number(background)));
        const int ink = readablePixels(shot, inside, warning);
        QVERIFY2(ink > 20, qPrintable(QString::number(ink)));
        const double ratio = contrast(darkestIn(shot, inside), warning);
        QVERIFY2(ratio >= 7, qPrintable(QString::number(ratio)));

        // The playing cell is lit; its neighbour keeps the cells' grey and the selected cell 0
        // its red.
        checkCell(shot, 3, warning);
        checkCell(shot, 4, colourOf(colours::kCell));
        checkCell(shot, 0, colourOf(colours::kHighlight));
    }

    void darkHalf() {
        now = 250;
        QTRY_VERIFY(!plate().warningLit());
        QImage shot;
        QTRY_VERIFY(goldPixels(shot = grabScreen(window()), plateInside()) > 20);
        QTRY_VERIFY(near((shot = grabScreen(window())).pixelColor(cellStrip(3).center()),
                         colourOf(colours::kCell), 0));
        saveWindowAndAmp(shot, window(), *window().ampPicture(),
                         QStringLiteral("endwarning-dark.png"));
        QCOMPARE(countOf(shot, plateInside(), colourOf(colours::kWarning), 0), 0);
        checkCell(shot, 3, colourOf(colours::kCell));
        checkCell(shot, 0, colourOf(colours::kHighlight));
    }

    void stopped() {
        now = 500; // lit again, were the track still playing
        app->playback().StopPlaying();
        QVERIFY(!plate().warningLit());
        QImage shot;
        QTRY_VERIFY(plate().face() == PlateFace::Name &&
                    goldPixels(shot = grabScreen(window()), plateInside()) > 20);
        QCOMPARE(countOf(shot, plateInside(), colourOf(colours::kWarning), 0), 0);
        checkCell(shot, 3, colourOf(colours::kCell));
    }
};

QTEST_MAIN(TestEndWarningPixels)
#include "tst_endwarning_pixels.moc"
