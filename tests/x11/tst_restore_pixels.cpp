// A show brought back after a crash, on a real X server: the queue's badges and cue list, the
// disc on the cut track's cell, the paused plate with its time left, and the desktop's player
// reading it paused where it was; the stop sign of Stop After Current Track on the plate.
// Photographed as restored.png and stop-after.png beside this program.
#include "FakeCellDialogs.h"
#include "FakeMediaEngine.h"
#include "ScreenShots.h"
#include "TempSettings.h"

#include "app/Application.h"
#include "core/SessionState.h"
#include "ui/common/Palette.h"
#include "ui/common/PictureBox.h"
#include "ui/main/AmpDials.h"
#include "ui/main/AmpDisplay.h"
#include "ui/main/MainMenu.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTest>

using namespace tunegrid;

namespace {

QByteArray grid(const QString& folder) {
    QByteArray ini = "[Grid Options]\nRows=10\nColumns=3\nCurrent Column=0\nAmp Graphic=1\n"
                     "[File Description]\nBoundry Limit=29\n[Track Description]\n";
    for (int t : {0, 2, 5})
        ini += QStringLiteral("Number#%1=Track %1\n").arg(t).toUtf8();
    ini += "[Track Location]\n";
    for (int t : {0, 2, 5})
        ini += QStringLiteral("Number#%1=%2/t%1.wav\n").arg(t).arg(folder).toUtf8();
    return ini;
}

// Amber pixels (the warning colour of the stop sign) in `area`.
int amberPixels(const QImage& image, const QRect& area) {
    const QColor amber = colourOf(colours::kWarning);
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            n += qAbs(c.red() - amber.red()) < 24 && qAbs(c.green() - amber.green()) < 24 &&
                         qAbs(c.blue() - amber.blue()) < 24
                     ? 1
                     : 0;
        }
    return n;
}

} // namespace

class TestRestorePixels : public QObject {
    Q_OBJECT

    QTemporaryDir files;
    std::unique_ptr<TempSettings> ini;
    FakeMediaEngine media;
    FakeCellDialogs dialogs{FakeCellDialogs::NothingAsked};
    std::unique_ptr<Application> app;

    QRect onScreen(const QWidget& w) { return QRect(w.mapToGlobal(QPoint(0, 0)), w.size()); }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(files.isValid());
        for (int t : {0, 2, 5}) {
            QFile f(files.filePath(QStringLiteral("t%1.wav").arg(t)));
            QVERIFY(f.open(QIODevice::WriteOnly) && f.write("RIFF") == 4);
        }
        ini = std::make_unique<TempSettings>(grid(files.path()));
        // What a crash left: track 2 paused 83 s in, tracks 5 and 0 queued behind it.
        SessionState left;
        left.savedAt = QDateTime::currentDateTime();
        left.playing = SessionTrack{
            {"Track 2", files.filePath("t2.wav"), 2, {}}, 83000, false, left.savedAt.addSecs(-90)};
        left.queue = {{"Track 5", files.filePath("t5.wav"), 5, {}},
                      {"Track 0", files.filePath("t0.wav"), 0, {}}};
        QFile session(files.filePath("state/session"));
        QVERIFY(QDir().mkpath(files.filePath("state")));
        QVERIFY(session.open(QIODevice::WriteOnly));
        session.write(encodeSession(left));
        session.close();

        media.positionNow = 83000;
        media.lengthNow = 200000;
        app = std::make_unique<Application>(
            Application::Parts{.settingsPath = ini->path(),
                               .media = &media,
                               .dialogs = &dialogs,
                               .stateFolder = files.filePath("state")});
        app->window().show();
        QVERIFY(QTest::qWaitForWindowExposed(&app->window()));
        QVERIFY(app->amp());
        app->restoreShow();
    }

    void cleanupTestCase() { app.reset(); }

    void theShowIsBackPaused() {
        frmMain& w = app->window();
        QCOMPARE(w.cellBadge(5), QStringLiteral("1"));
        QCOMPARE(w.cellBadge(0), QStringLiteral("2"));
        QCOMPARE(w.cellBadge(2), QString());
        QCOMPARE(w.cueList()->count(), 2);
        QCOMPARE(w.cueList()->item(0)->text(), QStringLiteral("Track 5"));
        QCOMPARE(app->mprisControl().trackTitle(), QStringLiteral("Track 2"));
        QVERIFY(media.calls.contains("pauseat mp3play 83000"));
        QVERIFY(app->mprisControl().isPaused());
        QCOMPARE(app->mprisControl().positionMs(), std::optional<qint64>(83000));

        // The disc stands on the cut track's cell.
        const QRect cell = onScreen(*w.cell(2));
        const auto cdOnCell = [&] {
            for (int i = 0; i < GridState::kCdFrames; ++i)
                if (w.cdPicture(i)->isVisible() &&
                    cell.contains(onScreen(*w.cdPicture(i)).center()))
                    return true;
            return false;
        };
        QTRY_VERIFY(cdOnCell());
        // The plate shows the time left, blinking as a pause does.
        QTRY_COMPARE(app->amp()->plate()->text(), QStringLiteral("-1:57"));
        saveWindowAndAmp(grabScreen(w), w, *w.ampPicture(), QStringLiteral("restored.png"));
    }

    void stopAfterShowsOnThePlate() {
        frmMain& w = app->window();
        PlateDial& plate = *app->amp()->plate();
        const QRect left = onScreen(plate).adjusted(0, 0, -plate.width() * 3 / 4, 0);
        QTRY_COMPARE(amberPixels(grabScreen(w), left), 0);
        w.menu().mnuStopAfter->trigger();
        QVERIFY(app->playback().cuePlayer().stopAfter());
        QVERIFY(plate.stopMark());
        QImage shot;
        QTRY_VERIFY(amberPixels(shot = grabScreen(w), left) > 10);
        saveWindowAndAmp(shot, w, *w.ampPicture(), QStringLiteral("stop-after.png"));
        w.menu().mnuStopAfter->trigger();
        QVERIFY(!app->playback().cuePlayer().stopAfter());
        QTRY_COMPARE(amberPixels(grabScreen(w), left), 0);
    }
};

QTEST_MAIN(TestRestorePixels)
#include "tst_restore_pixels.moc"
