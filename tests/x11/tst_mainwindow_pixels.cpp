// The main window on a real X server: a screenshot at the design size, checked pixel by pixel.
#include "FakeMediaService.h"
#include "TempSettings.h"

#include "playback/MediaService.h"
#include "ui/main/AmpFrame.h"
#include "ui/main/frmMain.h"

#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QTest>

using namespace tunegrid;

namespace {

bool isColour(const QImage& image, QPoint at, QColor colour, int tolerance = 8) {
    const QColor c = image.pixelColor(at);
    return qAbs(c.red() - colour.red()) <= tolerance &&
           qAbs(c.green() - colour.green()) <= tolerance &&
           qAbs(c.blue() - colour.blue()) <= tolerance;
}

} // namespace

class TestMainWindowPixels : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void screenshotAtDesignSize() {
        TempSettings temp;
        Model model;
        Settings settings(temp.path());
        FakeMediaService media;
        frmMain w(model, settings, media);
        // Fill a few cells so that the picture shows a working grid.
        model.Tracks[1] =
            TrackEntry{QStringLiteral("Blue in Green"), QStringLiteral("/m/1.mp3"), 0};
        model.Tracks[12] = TrackEntry{QStringLiteral("So What"), QStringLiteral("/m/12.mp3"), 0};
        model.Grid.PlayingCell = 12;
        w.ScrollPage(-1);
        w.setAmpCaption(QStringLiteral("So What"));
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QTRY_COMPARE(w.clientArea()->width(), 417);
        // Tick by hand, so that the picture is taken right after one known tick.
        w.ledTimer().stop();
        w.ledTick();
        const int group = model.Grid.LedPhase;
        w.showCdFrame(0);
        QTest::qWait(200);

        QScreen* screen = w.screen();
        QVERIFY(screen);
        const QPoint origin = w.clientArea()->mapToGlobal(QPoint(0, 0));
        const QImage whole = screen->grabWindow(0).toImage();
        const QRect windowRect(w.geometry().topLeft(), w.size());
        const QImage shot = whole.copy(windowRect);
        const QString path = QDir(QCoreApplication::applicationDirPath())
                                 .filePath(QStringLiteral("mainwindow-design.png"));
        QVERIFY(shot.save(path));
        qInfo("screenshot: %s", qPrintable(path));

        const QImage client = whole.copy(QRect(origin, w.clientArea()->size()));
        // The highlighted cell 0 is light red inside its border.
        const QRect cell0 = w.cell(0)->geometry();
        QVERIFY(isColour(client, cell0.bottomRight() - QPoint(3, 3), QColor(255, 0, 0), 0));
        // Another empty cell is grey.
        const QRect cell5 = w.cell(5)->geometry();
        QVERIFY(isColour(client, cell5.bottomRight() - QPoint(3, 3), QColor(192, 192, 192), 0));

        // Exactly five LEDs are lit after a tick: the group of the phase.
        AmpFrame* bar = w.ledBar();
        const QPoint barOrigin = bar->geometry().topLeft();
        const QSize led = bar->ledSize();
        int lit = 0;
        QList<int> litLeds;
        for (int i = 0; i < int(bar->ledPositions().size()); ++i) {
            const QPoint centre =
                barOrigin + bar->ledPositions()[i] + QPoint(led.width() / 2, led.height() / 2);
            if (isColour(client, centre, QColor(255, 0, 0))) {
                ++lit;
                litLeds << i;
            } else {
                QVERIFY2(isColour(client, centre, QColor(128, 0, 0)),
                         qPrintable(QStringLiteral("LED %1 is neither lit nor dark").arg(i)));
            }
        }
        QCOMPARE(lit, 5);
        QCOMPARE(litLeds, (QList<int>{group, group + 5, group + 10, group + 15, group + 20}));

        // The window's background colour shows between the controls (below the column labels,
        // left of the row labels: the full-left button covers that; use the gap under the grid).
        const int gapY = w.cell(9)->geometry().bottom() + 1;
        if (gapY < bar->geometry().top())
            QVERIFY(isColour(client, QPoint(w.clientArea()->width() / 2, gapY),
                             QColor(192, 136, 88), 0));
    }

    void screenshotWithoutTheAmplifier() {
        TempSettings temp;
        temp.write("[Grid Options]\nRows=6\nColumns=4\nAmp Graphic=0\n"
                   "[frmMain Options]\nWidth=9600\nHeight=6000\n");
        Model model;
        Settings settings(temp.path());
        FakeMediaService media;
        frmMain w(model, settings, media);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QTRY_COMPARE(w.width(), 640);
        QTest::qWait(100);

        const QImage whole = w.screen()->grabWindow(0).toImage();
        const QString path = QDir(QCoreApplication::applicationDirPath())
                                 .filePath(QStringLiteral("mainwindow-noamp.png"));
        QVERIFY(whole.copy(QRect(w.geometry().topLeft(), w.size())).save(path));
        qInfo("screenshot: %s", qPrintable(path));

        const QImage client =
            whole.copy(QRect(w.clientArea()->mapToGlobal(QPoint(0, 0)), w.clientArea()->size()));
        // No LED bar: the grid reaches down to the bottom, and so do the scroll buttons.
        QVERIFY(!w.ledBar()->isVisible());
        const QRect last = w.cell(w.cellCount() - 1)->geometry();
        QVERIFY(client.height() - last.bottom() <= 6);
        QVERIFY(isColour(client, last.center() + QPoint(0, last.height() / 4),
                         QColor(192, 192, 192), 0));
        QCOMPARE(w.scrollButton(1)->geometry().bottom(), client.height() - 1);
    }
};

QTEST_MAIN(TestMainWindowPixels)
#include "tst_mainwindow_pixels.moc"
