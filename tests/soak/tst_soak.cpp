// The whole program for a set time (TUNEGRID_SOAK_SECONDS, 180 by default) on a real X server:
// random cell clicks, track codes typed on the keyboard, the cue commands, grid rebuilds through
// the Options prompts, edits and deletes through the cell dialogs, paging, over the real
// GStreamer service with one-second files (and a few that are no music). The seed is printed;
// TUNEGRID_SOAK_SEED repeats a run's sequence of actions (their timing varies).
//
// At the end the window is closed as the user closes it, and the settings file it wrote must
// hold every track entry and grid option of the model, and every edit the run made; memory and
// file descriptors must be where they were after a warm-up.
#include "ProcessProbes.h"
#include "TempSettings.h"
#include "TestAudio.h"
#include "TickGaps.h"

#include "app/Application.h"
#include "core/Settings.h"
#include "playback/gst/GstMediaService.h"
#include "ui/dialogs/GridPrompter.h"
#include "ui/dialogs/frmEditTrackEntry.h"
#include "ui/main/MainWindowKeys.h"
#include "ui/main/PlaybackController.h"
#include "ui/main/frmMain.h"
#include "ui/main/frmTrackLED.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QMap>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <map>

using namespace tunegrid;

namespace {

int soakSeconds() {
    return qEnvironmentVariableIsSet("TUNEGRID_SOAK_SECONDS")
               ? qEnvironmentVariableIntValue("TUNEGRID_SOAK_SECONDS")
               : 180;
}

// Qt Test ends any test function that runs longer than five minutes; the soak may run longer.
// Set before main, as Qt Test reads it once.
const bool kTimeoutSet = [] {
    if (!qEnvironmentVariableIsSet("QTEST_FUNCTION_TIMEOUT"))
        qputenv("QTEST_FUNCTION_TIMEOUT",
                QByteArray::number((qMax(0, soakSeconds()) + 600) * 1000));
    return true;
}();

constexpr int kDescriptorSlack = 4;
constexpr qint64 kResidentSlackKiB = 32 * 1024;

// A modal conversation takes the user a moment, and the timers go on meanwhile: the poll
// ticks, queued tracks follow one another, the cue list hides itself.
void dwell(QRandomGenerator& rng) {
    if (rng.bounded(2))
        QTest::qWait(20 + int(rng.bounded(600)));
}

// Answers the Options prompts at random: mostly sizes that fit, now and then a cancel, words,
// or a size the page cannot take.
class RandomPrompter : public GridPrompter {
public:
    explicit RandomPrompter(QRandomGenerator& rng) : rng_(rng) {}
    int asked = 0;
    int refused = 0;
    QString askNumber(QWidget*, const QString& prompt, const QString&,
                      std::optional<QPoint>) override {
        ++asked;
        dwell(rng_);
        const bool rows = prompt.contains(QLatin1String("Rows"));
        switch (rng_.bounded(10)) {
        case 0:
            return QString(); // Cancel
        case 1:
            return QStringLiteral("lots");
        case 2:
            return rows ? QStringLiteral("200") : QStringLiteral("40");
        default:
            return QString::number(rows ? 1 + rng_.bounded(12) : 1 + rng_.bounded(6));
        }
    }
    void refuse(QWidget*, const QString&) override { ++refused; }

private:
    QRandomGenerator& rng_;
};

// The delete confirmation and the editor, answered at random; every change they make is noted
// in `expected`, the table as the user made it.
class RandomDialogs : public CellDialogs {
public:
    RandomDialogs(QRandomGenerator& rng, const QStringList& files) : rng_(rng), files_(files) {}
    std::map<int, TrackEntry> expected;
    int pendingTrack = -1; // the track the next dialog is about, set by the clicker
    int deletes = 0;
    int stores = 0;

    bool confirmDelete(const QString&) override {
        dwell(rng_);
        const bool yes = rng_.bounded(3) != 0;
        if (yes && pendingTrack >= 0) {
            expected[pendingTrack] = TrackEntry{};
            ++deletes;
        }
        return yes;
    }
    void editEntry(const TrackEntry&, TrackEntryTarget& target) override {
        dwell(rng_);
        if (rng_.bounded(5) == 0)
            return; // Cancel
        const QString location = files_.at(rng_.bounded(files_.size()));
        const QString description =
            QStringLiteral("Edit %1 of %2").arg(++stores).arg(QFileInfo(location).fileName());
        target.storeEntry(description, location);
        if (pendingTrack >= 0)
            expected[pendingTrack] = TrackEntry{description, location, 0};
    }
    bool confirmReplace(int) override { return false; }

private:
    QRandomGenerator& rng_;
    const QStringList& files_;
};

} // namespace

class TestSoak : public QObject {
    Q_OBJECT

private:
    QTemporaryDir dir_;
    QStringList files_; // what the editor stores: music, and a few that are not

    QString file(const QString& name) const { return dir_.filePath(name); }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(dir_.isValid());
        const QStringList music{"one.wav", "two.mp3", "three.ogg", "four with blanks.flac",
                                QString::fromUtf8("fünf #5.mp3")};
        for (const QString& name : music) {
            QVERIFY2(testaudio::makeTone(file(name), 1.0), qPrintable(name));
            files_ << file(name);
        }
        QVERIFY(QFile(file("empty.mp3")).open(QIODevice::WriteOnly));
        files_ << file("empty.mp3") << file("missing.mp3");
        QVERIFY(testaudio::makeTruncatedCopy(file("two.mp3"), file("cut.mp3"), 2000));
        files_ << file("cut.mp3");
    }

    void soak() {
        const int seconds = soakSeconds();
        QVERIFY(seconds > 0);
        const quint32 seed = qEnvironmentVariableIsSet("TUNEGRID_SOAK_SEED")
                                 ? quint32(qEnvironmentVariableIntValue("TUNEGRID_SOAK_SEED"))
                                 : QRandomGenerator::system()->generate();
        qInfo("soak: %d s, seed %u (TUNEGRID_SOAK_SEED=%u repeats it)", seconds, seed, seed);
        QRandomGenerator rng(seed);

        TempSettings ini;
        RandomPrompter prompter(rng);
        RandomDialogs dialogs(rng, files_);
        // A table to start from: tracks scattered over the first pages.
        QByteArray descriptions = "[Track Description]\n", locations = "[Track Location]\n";
        for (int n = 0; n < 60; n += 1 + int(rng.bounded(3))) {
            const QString location = files_.at(rng.bounded(files_.size()));
            const QString description = QStringLiteral("Track %1").arg(n);
            descriptions += "Number#" + QByteArray::number(n) + "=" + description.toUtf8() + "\n";
            locations += "Number#" + QByteArray::number(n) + "=" + location.toUtf8() + "\n";
            dialogs.expected[n] = TrackEntry{description, location, 0};
        }
        ini.write(descriptions + locations + "[File Description]\nBoundry Limit=60\n");

        std::atomic<int> sounded{0};
        GstServiceOptions options;
        options.onFirstBufferAtSink = [&sounded] { ++sounded; };
        auto service = createGstMediaService(std::move(options));
        auto program = std::make_unique<Application>(Application::Parts{.settingsPath = ini.path(),
                                                                        .media = service.get(),
                                                                        .prompter = &prompter,
                                                                        .dialogs = &dialogs});
        Model& model = program->model();
        frmMain* window = &program->window();
        MainWindowKeys* keys = &program->keys();
        bool ended = false;
        connect(program.get(), &Application::ended, this, [&ended] { ended = true; });
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));

        TickGaps ticks(60000);
        ticks.start();

        const auto activate = [&] {
            if (QApplication::activeWindow() == window)
                return true;
            window->activateWindow();
            return QTest::qWaitForWindowActive(window, 2000);
        };
        const auto keyOnWindow = [&](Qt::Key key, Qt::KeyboardModifiers mods = {}) {
            QWidget* focus = QApplication::focusWidget();
            QTest::keyClick(focus && focus->window() == window ? focus : window, key, mods);
        };
        const auto randomCell = [&] { return int(rng.bounded(model.Grid.pageSize())); };
        const auto trackOf = [&](int cell) {
            return int(model.Grid.CurrentColumn) * int(model.Grid.Rows) + cell;
        };

        std::map<QString, int> done;
        int keysSkipped = 0;
        // Nothing plays, nothing is queued: the state in which descriptors and memory compare.
        const auto quiesce = [&] {
            window->menuAction("mnuDeleteCue")->trigger();
            window->menuAction("mnuStopPlaying")->trigger();
            QTRY_VERIFY(!window->pollTimer().isActive() && !window->channel().IsPlaying());
            if (!window->cueList()->isHidden())
                window->menuAction("mnuCue")->trigger();
            QTest::qWait(1000); // closed pipelines finish on the worker thread
        };

        const auto operate = [&] {
            const int pick = int(rng.bounded(100));
            QString op;
            if (pick < 25) {
                op = "cell click";
                QTest::mousePress(window->cell(randomCell()), Qt::LeftButton, {}, QPoint(3, 3));
            } else if (pick < 40) {
                op = "track code";
                if (!activate()) {
                    ++keysSkipped;
                    return;
                }
                const GridState& g = model.Grid;
                const int column = int(rng.bounded(qMin(int(g.Columns), 26)));
                keyOnWindow(Qt::Key(Qt::Key_A + column));
                frmTrackLED* led = keys->trackCodeWindow();
                QVERIFY2(led, "the track-code window did not open");
                QTest::keyClicks(led, QString::number(1 + rng.bounded(int(g.Rows))));
                QTest::keyClick(led, rng.bounded(8) == 0 ? Qt::Key_Escape : Qt::Key_Return);
                QVERIFY(QTest::qWaitFor([&] { return !keys->trackCodeWindow(); }, 5000));
            } else if (pick < 45) {
                op = "view cue";
                window->menuAction("mnuCue")->trigger();
            } else if (pick < 49) {
                op = "clear cue";
                window->menuAction("mnuDeleteCue")->trigger();
            } else if (pick < 54) {
                op = "stop playing";
                window->menuAction("mnuStopPlaying")->trigger();
            } else if (pick < 57) {
                op = "escape";
                if (activate())
                    keyOnWindow(Qt::Key_Escape);
                else
                    ++keysSkipped;
            } else if (pick < 60) {
                op = "rows";
                window->menuAction("mnuConfigure0")->trigger();
            } else if (pick < 63) {
                op = "columns";
                window->menuAction("mnuConfigure1")->trigger();
            } else if (pick < 65) {
                op = "amp graphic";
                window->menuAction("mnuAmpGraphic")->trigger();
            } else if (pick < 74) {
                op = "edit";
                const int cell = randomCell();
                dialogs.pendingTrack = trackOf(cell);
                QTest::mousePress(window->cell(cell), Qt::RightButton, {}, QPoint(3, 3));
            } else if (pick < 80) {
                op = "delete";
                const int cell = randomCell();
                dialogs.pendingTrack = trackOf(cell);
                if (rng.bounded(2))
                    QTest::mousePress(window->cell(cell), Qt::MiddleButton, {}, QPoint(3, 3));
                else
                    QTest::mousePress(window->cell(cell), Qt::LeftButton, Qt::ControlModifier,
                                      QPoint(3, 3));
            } else if (pick < 90) {
                op = "scroll button";
                // Rightwards a little more often than back, so that the view wanders off.
                const int button = int(rng.bounded(7));
                QPushButton* b = window->scrollButton(button < 3 ? 0 : button < 6 ? 1 : 2);
                if (b->isVisible() && b->isEnabled())
                    QTest::mouseClick(b, Qt::LeftButton);
            } else {
                op = "page key";
                const Qt::Key pageKeys[] = {Qt::Key_PageUp, Qt::Key_PageUp, Qt::Key_PageDown,
                                            Qt::Key_Home};
                if (activate())
                    keyOnWindow(pageKeys[rng.bounded(4)]);
                else
                    ++keysSkipped;
            }
            ++done[op];
            dialogs.pendingTrack = -1;
        };

        // The model and the window agree after every step.
        const auto checkWindow = [&] {
            QCOMPARE(window->cellCount(), model.Grid.pageSize());
            QCOMPARE(window->cueList()->count(), int(model.Cue.size()) - 1);
            QVERIFY(!window->isRebuilding());
        };

        QElapsedTimer clock;
        clock.start();
        const qint64 warmUpMs = qMin<qint64>(60000, seconds * 1000LL / 4);
        const qint64 endMs = seconds * 1000LL;
        int fdsWarm = -1;
        qint64 rssWarm = -1;
        qint64 nextReportMs = 60000;
        int operations = 0;
        while (clock.elapsed() < endMs) {
            operate();
            if (QTest::currentTestFailed())
                return;
            ++operations;
            checkWindow();
            if (QTest::currentTestFailed()) {
                qInfo("after %d operations", operations);
                return;
            }
            QTest::qWait(20 + int(rng.bounded(rng.bounded(4) == 0 ? 1500 : 250)));
            if (fdsWarm < 0 && clock.elapsed() >= warmUpMs) {
                quiesce();
                fdsWarm = probes::openDescriptors();
                rssWarm = probes::residentKiB();
                qInfo("after warm-up (%lld s, %d operations): descriptors %d, resident %lld KiB",
                      static_cast<long long>(clock.elapsed() / 1000), operations, fdsWarm,
                      static_cast<long long>(rssWarm));
            }
            if (clock.elapsed() >= nextReportMs) {
                nextReportMs += 60000;
                qInfo("%lld s: %d operations, %d tracks sounded, descriptors %d, resident %lld "
                      "KiB, %lld tracks in the table",
                      static_cast<long long>(clock.elapsed() / 1000), operations, sounded.load(),
                      probes::openDescriptors(), static_cast<long long>(probes::residentKiB()),
                      static_cast<long long>(model.Tracks.size()));
            }
        }
        quiesce();
        const int fdsEnd = probes::openDescriptors();
        const qint64 rssEnd = probes::residentKiB();

        qInfo("operations: %d in %lld s (keys skipped: %d)", operations,
              static_cast<long long>(clock.elapsed() / 1000), keysSkipped);
        for (const auto& [op, n] : done)
            qInfo("  %-14s %d", qPrintable(op), n);
        qInfo("tracks opened %llu, sounded %d; stores %d, deletes %d, prompts %d (refused %d)",
              static_cast<unsigned long long>(program->tap().serial()), sounded.load(),
              dialogs.stores, dialogs.deletes, prompter.asked, prompter.refused);
        qInfo("grid at the end: %d rows x %d columns, column %d, amp %d, %lld tracks",
              int(model.Grid.Rows), int(model.Grid.Columns), int(model.Grid.CurrentColumn),
              int(model.Grid.AmpGraphic), static_cast<long long>(model.Tracks.size()));
        qInfo("descriptors %d -> %d, resident %lld KiB -> %lld KiB%s", fdsWarm, fdsEnd,
              static_cast<long long>(rssWarm), static_cast<long long>(rssEnd),
              probes::kSanitized ? " (not compared under the address sanitizer)" : "");
        qInfo("GUI ticks: %lld gaps, median %lld ms, largest %lld ms",
              static_cast<long long>(ticks.gaps().size()),
              static_cast<long long>(TickGaps::median(ticks.gaps())),
              static_cast<long long>(ticks.maxGap()));

        QVERIFY2(fdsWarm > 0, "the run ended before its warm-up");
        if (fdsEnd > fdsWarm + kDescriptorSlack)
            probes::listDescriptors();
        QVERIFY2(fdsEnd <= fdsWarm + kDescriptorSlack, "file descriptors leaked");
        if (!probes::kSanitized)
            QVERIFY2(rssEnd <= rssWarm + kResidentSlackKiB, "memory did not come back");
        QVERIFY2(sounded > 0, "no track made a sound");

        // Closed as the user closes it, with a track playing and another queued: the settings
        // file is written then, and the program ends without waiting on the media framework
        // (the watchdog stays armed until the service is gone).
        for (int k = 0, clicks = 0; k < model.Grid.pageSize() && clicks < 2; ++k) {
            if (files_.mid(0, 5).contains(model.Tracks.value(model.Grid.FirstTrack + k).Location)) {
                QTest::mousePress(window->cell(k), Qt::LeftButton, {}, QPoint(3, 3));
                ++clicks;
            }
        }
        QTest::qWait(300);
        qInfo("closing with %s", window->channel().IsPlaying()
                                     ? "a track playing"
                                     : "nothing playing (no music on the page)");
        window->close();
        QVERIFY(ended);
        const Model last = model;
        program.reset();
        service.reset();
        ticks.stop();

        // Every edit of the run is in the model...
        for (const auto& [track, entry] : dialogs.expected) {
            const TrackEntry none;
            const TrackEntry& held = track < last.Tracks.size() ? last.Tracks.at(track) : none;
            QVERIFY2(held.Description == entry.Description && held.Location == entry.Location,
                     qPrintable(QStringLiteral("track %1 holds \"%2\" \"%3\", the user left "
                                               "\"%4\" \"%5\"")
                                    .arg(track)
                                    .arg(held.Description, held.Location, entry.Description,
                                         entry.Location)));
        }
        for (int n = 0; n < last.Tracks.size(); ++n)
            if (last.Tracks.at(n).hasTrack())
                QVERIFY2(dialogs.expected.count(n), qPrintable(QString("track %1 came from "
                                                                       "nowhere")
                                                                   .arg(n)));
        // ...and the file holds the model.
        Settings reread(ini.path());
        GridState grid;
        reread.ReadGridOptions(grid);
        QCOMPARE(grid.Rows, last.Grid.Rows);
        QCOMPARE(grid.Columns, last.Grid.Columns);
        QCOMPARE(grid.CurrentColumn, last.Grid.CurrentColumn);
        QCOMPARE(grid.AmpGraphic, last.Grid.AmpGraphic);
        // The table reads back up to its last entry with a location; the bound written is the
        // model's own.
        TrackList tracks{TrackEntry{}};
        reread.ReadTrackTable(tracks);
        QVERIFY(tracks.size() <= last.Tracks.size());
        for (int n = 0; n < last.Tracks.size(); ++n) {
            const TrackEntry& held = last.Tracks.at(n);
            const TrackEntry read = n < tracks.size() ? tracks.at(n) : TrackEntry{};
            QCOMPARE(read.Location, held.Location);
            if (held.hasTrack())
                QCOMPARE(read.Description, held.Description);
        }
        const QByteArray bound = "Boundry Limit=" + QByteArray::number(lastIndex(last.Tracks));
        QVERIFY2(ini.read().split('\n').contains(bound), bound.constData());
        qInfo("settings file: %lld track entries and the grid options match the model",
              static_cast<long long>(last.Tracks.size()));
    }
};

QTEST_MAIN(TestSoak)
#include "tst_soak.moc"
