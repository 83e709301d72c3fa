// The main window on a real X server: a screenshot at the design size, checked pixel by pixel.
#include "FakeCellDialogs.h"
#include "FakeMediaProbe.h"
#include "ShownMainWindow.h"
#include "TempSettings.h"

#include "playback/MediaEngine.h"
#include "ui/common/PictureBox.h"
#include "ui/main/AmpFrame.h"
#include "ui/main/CellLabel.h"
#include "ui/main/PlaybackController.h"
#include "ui/main/frmMain.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

using namespace tunegrid;

namespace {

bool isColour(const QImage& image, QPoint at, QColor colour, int tolerance = 8) {
    const QColor c = image.pixelColor(at);
    return qAbs(c.red() - colour.red()) <= tolerance &&
           qAbs(c.green() - colour.green()) <= tolerance &&
           qAbs(c.blue() - colour.blue()) <= tolerance;
}

const QColor kWindowColour(192, 136, 88);
const QColor kRowLabelGreen(0, 128, 0);
const QColor kBadgeNavy(0, 0, 128);

// How many pixels of `area` are of `colour`.
int pixelsOf(const QImage& image, const QRect& area, QColor colour, int tolerance) {
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            n += isColour(image, QPoint(x, y), colour, tolerance) ? 1 : 0;
    return n;
}

QImage grabClient(frmMain& w) {
    const QImage whole = w.screen()->grabWindow(0).toImage();
    return whole.copy(QRect(w.clientArea()->mapToGlobal(QPoint(0, 0)), w.clientArea()->size()));
}

void saveShot(frmMain& w, const QString& name) {
    const QImage whole = w.screen()->grabWindow(0).toImage();
    const QString path = QDir(QCoreApplication::applicationDirPath()).filePath(name);
    QVERIFY(whole.copy(QRect(w.geometry().topLeft(), w.size())).save(path));
    qInfo("screenshot: %s", qPrintable(path));
}

// The first pixel of the window colour inside `area`, if any.
std::optional<QPoint> windowColourIn(const QImage& image, const QRect& area) {
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (isColour(image, QPoint(x, y), kWindowColour, 4))
                return QPoint(x, y);
    return std::nullopt;
}

// Why a row label's digits are not whole, or an empty text when they are: inside the one-pixel
// border, the first and last pixel columns and rows must be plain green (a digit that touches
// them is cut by the border), and some digit must show between them.
QString digitsCut(const QImage& client, const QRect& label) {
    const QRect inner = label.adjusted(1, 1, -1, -1);
    int ink = 0;
    for (int y = inner.top(); y <= inner.bottom(); ++y) {
        for (int x = inner.left(); x <= inner.right(); ++x) {
            if (isColour(client, QPoint(x, y), kRowLabelGreen, 24))
                continue;
            const bool edge =
                x == inner.left() || x == inner.right() || y == inner.top() || y == inner.bottom();
            if (edge)
                return QStringLiteral("digit touches the border at %1,%2 of %3,%4 %5x%6")
                    .arg(x - label.left())
                    .arg(y - label.top())
                    .arg(label.left())
                    .arg(label.top())
                    .arg(label.width())
                    .arg(label.height());
            ++ink;
        }
    }
    return ink >= 6 ? QString() : QStringLiteral("no digit shows");
}

} // namespace

class TestMainWindowPixels : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void screenshotAtDesignSize() {
        TempSettings temp;
        ShownMainWindow shown(temp.path());
        QVERIFY(shown.exposed);
        frmMain& w = shown.window;
        Model& model = shown.model;
        // Fill a few cells so that the picture shows a working grid.
        model.Tracks[1] =
            TrackEntry{QStringLiteral("Blue in Green"), QStringLiteral("/m/1.mp3"), 0, {}};
        model.Tracks[12] =
            TrackEntry{QStringLiteral("So What"), QStringLiteral("/m/12.mp3"), 0, {}};
        model.Grid.PlayingCell = 12;
        w.ScrollPage(-1);
        w.setAmpCaption(QStringLiteral("So What"));
        QTRY_COMPARE(w.clientArea()->width(), 417);
        // Tick by hand, so that the picture is taken right after one known tick.
        w.ledTimer().stop();
        w.ledTick();
        const int group = model.Grid.LedPhase;
        w.showCdFrame(0);
        QTest::qWait(200);

        saveShot(w, QStringLiteral("mainwindow-design.png"));
        const QImage client = grabClient(w);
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

        // The window's colour shows above the row labels, beside the first column label.
        const QRect row0 = w.rowLabel(0)->geometry();
        QVERIFY(isColour(client, QPoint(row0.center().x(), row0.top() - 2), kWindowColour, 0));
    }

    // At the design size the grid fills the area from the column labels down to the LED bar (or
    // the window's bottom) without a pixel of the window colour between cells, the row numbers
    // show whole, and a save at once followed by a start gives the same window.
    void gridAtTheDesignSize_data() {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<bool>("amplifier");
        QTest::addColumn<QString>("screenshot");
        QTest::newRow("10 x 3, amplifier") << QByteArray() << true << "mainwindow-grid-10x3.png";
        QTest::newRow("10 x 3, no amplifier") << QByteArray("[Grid Options]\nAmp Graphic=0\n")
                                              << false << "mainwindow-grid-10x3-noamp.png";
        QTest::newRow("15 x 17, amplifier") << QByteArray("[Grid Options]\nRows=15\nColumns=17\n")
                                            << true << "mainwindow-grid-15x17.png";
    }
    void gridAtTheDesignSize() {
        QFETCH(QByteArray, ini);
        QFETCH(bool, amplifier);
        QFETCH(QString, screenshot);
        TempSettings temp;
        if (!ini.isEmpty())
            temp.write(ini);
        QSize windowSize;
        {
            ShownMainWindow shown(temp.path());
            QVERIFY(shown.exposed);
            frmMain& w = shown.window;
            QTest::qWait(100);
            QCOMPARE(w.clientArea()->size(), QSize(417, 384));
            QCOMPARE(w.ledBar()->isVisible(), amplifier);
            saveShot(w, screenshot);
            const QImage client = grabClient(w);
            const int rows = shown.model.Grid.Rows;

            const int gridBottom = w.cell(rows - 1)->geometry().bottom() + 1;
            const int below = amplifier ? w.ledBar()->geometry().top() : client.height();
            QVERIFY2(
                qAbs(gridBottom - below) <= 1,
                qPrintable(
                    QStringLiteral("grid ends at %1, below it %2").arg(gridBottom).arg(below)));
            // Column labels and cells up to the right-hand button, then the row labels.
            const int x0 = w.cell(0)->geometry().left();
            const int y0 = w.cell(0)->geometry().top();
            const QRect grid(QPoint(x0, 0), QPoint(w.scrollButton(1)->geometry().left() - 1,
                                                   std::max(gridBottom, below) - 1));
            const QRect rowLabels(QPoint(w.rowLabel(0)->geometry().left(), y0),
                                  QPoint(x0 - 1, std::max(gridBottom, below) - 1));
            for (const QRect& area : {grid, rowLabels}) {
                const std::optional<QPoint> seen = windowColourIn(client, area);
                const QPoint at = seen.value_or(QPoint());
                QVERIFY2(
                    !seen,
                    qPrintable(QStringLiteral("window colour at %1,%2").arg(at.x()).arg(at.y())));
            }
            for (int i = 0; i < rows; ++i) {
                const QString cut = digitsCut(client, w.rowLabel(i)->geometry());
                QVERIFY2(cut.isEmpty(), qPrintable(QStringLiteral("row %1: %2").arg(i).arg(cut)));
            }
            windowSize = w.size();
            w.ShutDown();
        }
        // Started again from what the shutdown saved.
        ShownMainWindow again(temp.path());
        QVERIFY(again.exposed);
        QCOMPARE(again.window.size(), windowSize);
        QCOMPARE(again.window.clientArea()->size(), QSize(417, 384));
    }

    // Three queued cells, one of them queued twice, each with its places in a badge at its top
    // left corner; the captions begin after the badge, the selected cell stays light red around
    // it, and no other cell shows one.
    void queuedCellsShowTheirPlaces() {
        TempSettings temp;
        ShownMainWindow shown(temp.path());
        QVERIFY(shown.exposed);
        frmMain& w = shown.window;
        FakeCellDialogs dialogs{FakeCellDialogs::NothingAsked};
        PlaybackController controller(w, shown.model, shown.lone.settings, shown.lone.channel,
                                      dialogs, FakeMediaProbe::probes());
        const QStringList titles{"Blue in Green", "So What, the long take", "Freddie Freeloader",
                                 "All Blues", "Flamenco Sketches"};
        // Files that exist, so that the media service opens them and the first click plays.
        QTemporaryDir music;
        QVERIFY(music.isValid());
        for (int t = 0; t < 30; ++t) {
            const QString path = music.filePath(QStringLiteral("%1.mp3").arg(t));
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write("x") == 1);
            shown.model.Tracks[t] = TrackEntry{titles.at(t % titles.size()), path, 0, {}};
        }
        w.ScrollPage(-1);
        QTRY_COMPARE(w.clientArea()->width(), 417);

        for (const int cell : {4, 1, 13, 22, 1}) // plays 4, then queues the others
            QTest::mousePress(w.cell(cell), Qt::LeftButton, {}, QPoint(2, 2));
        const QMap<int, QString> expected{{1, "1, 4"}, {13, "2"}, {22, "3"}};
        // The disc on the playing cell, still: the picture is taken with one known frame shown.
        w.pollTimer().stop();
        for (int i = 0; i < GridState::kCdFrames; ++i)
            w.hideCdFrame(i);
        w.showCdFrame(0);
        QTest::qWait(200);

        saveShot(w, QStringLiteral("mainwindow-cue-badges.png"));
        const QImage client = grabClient(w);
        const QRect disc = w.cdPicture(0)->geometry();
        for (int k = 0; k < w.cellCount(); ++k) {
            const auto* cell = qobject_cast<const CellLabel*>(w.cell(k));
            QVERIFY(cell);
            const QString what = QStringLiteral("cell %1").arg(k);
            QCOMPARE(cell->badge(), expected.value(k));
            const QRect at = cell->geometry();
            if (!expected.contains(k)) {
                if (!at.intersects(disc))
                    QVERIFY2(pixelsOf(client, at, kBadgeNavy, 8) == 0, qPrintable(what));
                continue;
            }
            const QRect badge = cell->badgeRect().translated(at.topLeft());
            QCOMPARE(badge.topLeft(), at.topLeft() + QPoint(2, 2));
            QVERIFY2(at.contains(badge), qPrintable(what));
            // Navy, with the white digits on it.
            const int area = badge.width() * badge.height();
            QVERIFY2(pixelsOf(client, badge, kBadgeNavy, 8) * 3 > area, qPrintable(what));
            QVERIFY2(pixelsOf(client, badge, Qt::white, 60) >= 6, qPrintable(what));
            // The caption has its own room beside the badge and shows there; its second line
            // keeps to that room too: no ink below the badge.
            const QRect room = cell->captionRoom().translated(at.topLeft());
            QVERIFY2(!room.intersects(badge), qPrintable(what));
            QVERIFY2(pixelsOf(client, room, Qt::black, 60) >= 20, qPrintable(what));
            const QRect below(QPoint(badge.left(), badge.bottom() + 1),
                              QPoint(room.left() - 1, at.bottom() - 2));
            QVERIFY2(pixelsOf(client, below, Qt::black, 60) == 0, qPrintable(what));
        }
        // A caption that fits beside the badge looks as it does in a cell without one, only
        // moved: the same title in the same column, queued and not.
        const auto* queued = qobject_cast<const CellLabel*>(w.cell(13));
        const auto* plain = qobject_cast<const CellLabel*>(w.cell(18));
        QCOMPARE(plain->text(), queued->text());
        const QSize caption(queued->captionRoom().width(), 14);
        QCOMPARE(client.copy(QRect(queued->geometry().topLeft() + queued->captionRoom().topLeft(),
                                   caption)),
                 client.copy(
                     QRect(plain->geometry().topLeft() + plain->captionRoom().topLeft(), caption)));
        // The selected cell is light red around its badge.
        const QRect selected = w.cell(1)->geometry();
        QVERIFY(isColour(client, selected.bottomRight() - QPoint(3, 3), QColor(255, 0, 0), 0));
        QVERIFY(isColour(client, selected.bottomLeft() + QPoint(3, -3), QColor(255, 0, 0), 0));
    }

    void screenshotWithoutTheAmplifier() {
        TempSettings temp;
        temp.write("[Grid Options]\nRows=6\nColumns=4\nAmp Graphic=0\n"
                   "[frmMain Options]\nWidth=9600\nHeight=6000\n");
        ShownMainWindow shown(temp.path());
        QVERIFY(shown.exposed);
        frmMain& w = shown.window;
        QTRY_COMPARE(w.width(), 640);
        QTest::qWait(100);

        saveShot(w, QStringLiteral("mainwindow-noamp.png"));
        const QImage client = grabClient(w);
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
