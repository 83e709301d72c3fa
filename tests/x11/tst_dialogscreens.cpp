// The instructions and about windows on a real X server: their pixels as the screen shows them.
// The screenshots are saved beside this program for a person to look at.
#include "ui/common/TwipsScale.h"
#include "ui/dialogs/InstructionsLayout.h"
#include "ui/dialogs/frmAbout.h"
#include "ui/dialogs/frmInstructions.h"

#include <QApplication>
#include <QImage>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <cmath>

using namespace tunegrid;

namespace {

QImage grabOnScreen(QWidget* window) {
    QScreen* screen = window->screen();
    return screen->grabWindow(window->winId()).toImage().convertToFormat(QImage::Format_RGB32);
}

QString save(const QImage& image, const QString& name) {
    const QString path = QCoreApplication::applicationDirPath() + QLatin1Char('/') + name;
    if (!image.save(path))
        return QString();
    qInfo("screenshot: %s", qPrintable(path));
    return path;
}

bool near(QRgb pixel, const QColor& colour, int tolerance = 12) {
    return std::abs(qRed(pixel) - colour.red()) <= tolerance &&
           std::abs(qGreen(pixel) - colour.green()) <= tolerance &&
           std::abs(qBlue(pixel) - colour.blue()) <= tolerance;
}

QString describe(QRgb pixel) {
    return QStringLiteral("rgb(%1,%2,%3)").arg(qRed(pixel)).arg(qGreen(pixel)).arg(qBlue(pixel));
}

// Whether a black pixel lies within a pixel of p.
bool blackNear(const QImage& image, QPoint p) {
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
            const QPoint q = p + QPoint(dx, dy);
            if (image.rect().contains(q) && near(image.pixel(q), Qt::black, 40))
                return true;
        }
    }
    return false;
}

QWidget* makeMainWindow() {
    auto* main = new QWidget;
    QIcon icon(QStringLiteral(":/icons/tunegrid.svg"));
    if (icon.isNull()) {
        QPixmap fallback(32, 32);
        fallback.fill(Qt::darkCyan);
        icon = QIcon(fallback);
    }
    main->setWindowIcon(icon);
    main->setGeometry(60, 40, 900, 700);
    main->show();
    return main;
}

} // namespace

class TestDialogScreens : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void instructionsWindow();
    void aboutWindow();
};

void TestDialogScreens::instructionsWindow() {
    std::unique_ptr<QWidget> main(makeMainWindow());
    InstructionsCounters counters;
    frmInstructions window(main.get(), DialogPictures::fromResources(), counters);
    window.cdTimer()->stop();
    window.ledTimer()->stop();
    window.cdTick();
    window.ledTick();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTest::qWait(200);

    const QImage shot = grabOnScreen(&window);
    QVERIFY(!save(shot, QStringLiteral("screenshot-instructions.png")).isEmpty());
    const TwipsScale s = TwipsScale::of(&window);
    QCOMPARE(shot.size(), s.size(instructions::kClientWidth, instructions::kClientHeight));

    const auto pixelAt = [&](int x, int y) { return shot.pixel(s.point(x, y)); };
    const QRgb background = pixelAt(8900, 3700);
    QVERIFY2(near(background, QColor(0xFF, 0xFF, 0xC0)), qPrintable(describe(background)));
    const QRgb highlighted = pixelAt(5200, 2950); // the light red cell, clear of text and lines
    QVERIFY2(near(highlighted, QColor(0xFF, 0, 0)), qPrintable(describe(highlighted)));
    const QRgb cell = pixelAt(5200, 2640); // the grey cell above it
    QVERIFY2(near(cell, QColor(0xC0, 0xC0, 0xC0)), qPrintable(describe(cell)));

    // The pointer to the CD, where it crosses the yellow between mock-up and texts.
    for (double t : {0.3, 0.45, 0.6}) {
        const QPoint p = s.point(6180 + t * (7815 - 6180), 3390 + t * (2460 - 3390));
        QVERIFY2(blackNear(shot, p), qPrintable(QStringLiteral("no line at t=%1").arg(t)));
    }
    // The same pointer's dot on the CD, and the pointers' meeting dot on the highlighted cell.
    QVERIFY(near(pixelAt(6180, 3390), Qt::black, 40));
    QVERIFY(near(pixelAt(4530, 3120), Qt::black, 40));
    // The part of a pointer drawn again inside the LED bar, between LEDs 9 and 10.
    const int barX = 2000;
    const QPoint inBar = s.point(2010 + barX, 4785 + 435 - 615.0 * barX / 5130);
    QVERIFY2(blackNear(shot, inBar), qPrintable(describe(shot.pixel(inBar))));
    // After one step: LED 1 lit, LED 0 dark.
    const auto ledCentre = [&](int i) {
        const instructions::TwipRect r = instructions::ledRect(i);
        return s.point(2010 + r.left + r.width / 2.0, 4785 + r.top + r.height / 2.0);
    };
    QVERIFY2(near(shot.pixel(ledCentre(1)), QColor(0xFF, 0, 0), 40),
             qPrintable(describe(shot.pixel(ledCentre(1)))));
    QVERIFY2(near(shot.pixel(ledCentre(0)), QColor(0x80, 0, 0), 40),
             qPrintable(describe(shot.pixel(ledCentre(0)))));
}

void TestDialogScreens::aboutWindow() {
    std::unique_ptr<QWidget> main(makeMainWindow());
    frmAbout window(main.get());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTest::qWait(200);

    const QImage shot = grabOnScreen(&window);
    QVERIFY(!save(shot, QStringLiteral("screenshot-about.png")).isEmpty());
    const TwipsScale s = TwipsScale::of(&window);
    QCOMPARE(shot.size(), s.size(5745, 4050));

    const QRgb background = shot.pixel(s.point(5500, 2500));
    QVERIFY2(near(background, QColor(0xC0, 0x88, 0x58)), qPrintable(describe(background)));
    // The engraved rule: grey over white.
    const int y = s.y(2850);
    const int x = s.x(3000);
    QVERIFY2(near(shot.pixel(x, y), QColor(0x80, 0x80, 0x80)),
             qPrintable(describe(shot.pixel(x, y))));
    QVERIFY2(near(shot.pixel(x, y + 1), Qt::white), qPrintable(describe(shot.pixel(x, y + 1))));
}

QTEST_MAIN(TestDialogScreens)
#include "tst_dialogscreens.moc"
