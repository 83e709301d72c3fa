// The whole program for a set time (TUNEGRID_SOAK_SECONDS, 180 by default) on a real X server:
// random cell clicks, track codes typed on the keyboard, the cue commands, grid rebuilds through
// the Options prompts, edits and deletes through the cell dialogs, paging, over the real
// GStreamer service with one-second files (and a few that are no music). The seed is printed;
// TUNEGRID_SOAK_SEED repeats a run's sequence of actions (their timing varies).
//
// At the end the window is closed as the user closes it, and the settings file it wrote must
// hold every track entry and grid option of the model, and every edit the run made; memory and
// file descriptors must be where they were after a warm-up.
#include "FakeCellDialogs.h"
#include "FakeGridPrompter.h"
#include "ProcessProbes.h"
#include "TempSettings.h"
#include "TestAudio.h"
#include "TickGaps.h"

#include "app/Application.h"
#include "core/Settings.h"
#include "playback/gst/GstMediaEngine.h"
#include "ui/dialogs/frmEditTrackEntry.h"
#include "ui/grid/CuePlaces.h"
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

#include <algorithm>
#include <atomic>
#include <malloc.h>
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
// Memory is measured at quiet moments after the warm-up (nothing playing, nothing queued), as
// bytes the allocator has handed out: the resident size also counts freed pages the allocator
// keeps, which come and go with the order of frees. What the media framework keeps per opened
// track (a few kilobytes) is allowed for; a leak of tens of kilobytes a track is not, nor growth
// of megabytes over the run.
constexpr double kHeapPerTrackKiB = 20;
constexpr qint64 kHeapSlackKiB = 8 * 1024;

struct Checkpoint {
    qint64 ms = 0;
    quint64 opened = 0;
    int descriptors = 0;
    qint64 residentKiB = 0;
    qint64 heapKiB = 0;
};

// Every thread allocates from the one arena, so that the allocator's figures cover them all.
const bool kOneArena = [] { return mallopt(M_ARENA_MAX, 1) == 1; }();

// The heap's growth per opened track: the median of its slopes from each checkpoint to the next.
// A leak raises every one of them; a one-time step (a cache filling up, the media service
// keeping one more idle player) raises only the one stretch it falls in.
double heapGrowthPerTrackKiB(const std::vector<Checkpoint>& checkpoints) {
    std::vector<double> slopes;
    for (std::size_t i = 1; i < checkpoints.size(); ++i)
        if (checkpoints[i].opened > checkpoints[i - 1].opened)
            slopes.push_back(double(checkpoints[i].heapKiB - checkpoints[i - 1].heapKiB) /
                             double(checkpoints[i].opened - checkpoints[i - 1].opened));
    if (slopes.empty())
        return 0;
    const auto mid = slopes.begin() + std::ptrdiff_t(slopes.size() / 2);
    std::nth_element(slopes.begin(), mid, slopes.end());
    return *mid;
}

qint64 heapKiB() {
    const struct mallinfo2 m = mallinfo2();
    return qint64((m.uordblks + m.hblkhd) / 1024);
}

// What the soak does, each with its share of the random operations (in percent).
enum class Op {
    CellClick,
    TrackCode,
    ViewCue,
    ClearCue,
    StopPlaying,
    Escape,
    Rows,
    Columns,
    AmpGraphic,
    Edit,
    Delete,
    ScrollButton,
    PageKey,
    Count
};

struct OpKind {
    Op op;
    const char* name;
    int percent;
};

constexpr OpKind kOps[] = {
    {Op::CellClick, "cell click", 25},
    {Op::TrackCode, "track code", 15},
    {Op::ViewCue, "view cue", 5},
    {Op::ClearCue, "clear cue", 4},
    {Op::StopPlaying, "stop playing", 5},
    {Op::Escape, "escape", 3},
    {Op::Rows, "rows", 3},
    {Op::Columns, "columns", 3},
    {Op::AmpGraphic, "amp graphic", 2},
    {Op::Edit, "edit", 9},
    {Op::Delete, "delete", 6},
    {Op::ScrollButton, "scroll button", 10},
    {Op::PageKey, "page key", 10},
};
static_assert(std::size(kOps) == std::size_t(Op::Count));

QString opName(Op op) {
    return QString::fromLatin1(kOps[int(op)].name);
}

Op randomOp(QRandomGenerator& rng) {
    int pick = int(rng.bounded(100));
    for (const OpKind& k : kOps) {
        if (pick < k.percent)
            return k.op;
        pick -= k.percent;
    }
    return Op::PageKey;
}

// A modal conversation takes the user a moment, and the timers go on meanwhile: the poll
// ticks, queued tracks follow one another, the cue list hides itself.
void dwell(QRandomGenerator& rng) {
    if (rng.bounded(2))
        QTest::qWait(20 + int(rng.bounded(600)));
}

// Answers the Options prompts at random: mostly sizes that fit, now and then a cancel, words,
// or a size the page cannot take. Counts the prompts it answered.
void answerAtRandom(FakeGridPrompter& prompter, QRandomGenerator& rng, int& asked) {
    prompter.answering = [&rng, &asked](const QString& prompt) {
        ++asked;
        dwell(rng);
        const bool rows = prompt.contains(QLatin1String("Rows"));
        switch (rng.bounded(10)) {
        case 0:
            return QString(); // Cancel
        case 1:
            return QStringLiteral("lots");
        case 2:
            return rows ? QStringLiteral("200") : QStringLiteral("40");
        default:
            return QString::number(rows ? 1 + rng.bounded(12) : 1 + rng.bounded(6));
        }
    };
}

// The table as the user made it through the cell dialogs, and what they did to it.
struct UserEdits {
    std::map<int, TrackEntry> expected;
    int pendingTrack = -1; // the track the next dialog is about, set by the clicker
    int deletes = 0;
    int stores = 0;
};

// Answers the delete confirmation and plays the editor at random; every change they make is
// noted in `edits`.
void answerAtRandom(FakeCellDialogs& dialogs, QRandomGenerator& rng, const QStringList& files,
                    UserEdits& edits) {
    dialogs.deleteAnswer = [&rng, &edits](const QString&) {
        dwell(rng);
        const bool yes = rng.bounded(3) != 0;
        if (yes && edits.pendingTrack >= 0) {
            edits.expected[edits.pendingTrack] = TrackEntry{};
            ++edits.deletes;
        }
        return yes;
    };
    dialogs.editor = [&rng, &files, &edits](TrackEntryTarget& target) {
        dwell(rng);
        if (rng.bounded(5) == 0)
            return; // Cancel
        const QString location = files.at(rng.bounded(files.size()));
        const QString description =
            QStringLiteral("Edit %1 of %2").arg(++edits.stores).arg(QFileInfo(location).fileName());
        target.storeEntry(description, location, {});
        if (edits.pendingTrack >= 0)
            edits.expected[edits.pendingTrack] = TrackEntry{description, location, 0, {}};
    };
}

} // namespace

class TestSoak : public QObject {
    Q_OBJECT

private:
    QTemporaryDir dir_;
    QStringList files_;  // what the editor stores: music, and a few that are not
    int musicFiles_ = 0; // the first of files_ are music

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
        musicFiles_ = files_.size();
        QVERIFY(QFile(file("empty.mp3")).open(QIODevice::WriteOnly));
        files_ << file("empty.mp3") << file("missing.mp3");
        QVERIFY(testaudio::makeTruncatedCopy(file("two.mp3"), file("cut.mp3"), 2000));
        files_ << file("cut.mp3");
    }

    void soak() {
        const int seconds = soakSeconds();
        QVERIFY(seconds > 0);
        const quint32 seed = qEnvironmentVariableIsSet("TUNEGRID_SOAK_SEED")
                                 ? qEnvironmentVariable("TUNEGRID_SOAK_SEED").toUInt()
                                 : QRandomGenerator::system()->generate();
        qInfo("soak: %d s, seed %u (TUNEGRID_SOAK_SEED=%u repeats it)", seconds, seed, seed);
        QRandomGenerator rng(seed);

        TempSettings ini;
        FakeGridPrompter prompter;
        int prompted = 0;
        answerAtRandom(prompter, rng, prompted);
        FakeCellDialogs dialogs;
        UserEdits edits;
        answerAtRandom(dialogs, rng, files_, edits);
        // A table to start from: tracks scattered over the first pages.
        QByteArray descriptions = "[Track Description]\n", locations = "[Track Location]\n";
        // Each kind of file on a cell of its own at the start of the first page, for the warm-up;
        // tracks scattered over the first pages after them.
        for (int n = 0; n < 60; n += n < files_.size() ? 1 : 1 + int(rng.bounded(3))) {
            const QString location =
                n < files_.size() ? files_.at(n) : files_.at(rng.bounded(files_.size()));
            const QString description = QStringLiteral("Track %1").arg(n);
            descriptions += "Number#" + QByteArray::number(n) + "=" + description.toUtf8() + "\n";
            locations += "Number#" + QByteArray::number(n) + "=" + location.toUtf8() + "\n";
            edits.expected[n] = TrackEntry{description, location, 0, {}};
        }
        ini.write(descriptions + locations + "[File Description]\nBoundry Limit=60\n");

        std::atomic<int> sounded{0};
        GstEngineOptions options;
        options.onFirstBufferAtSink = [&sounded] { ++sounded; };
        auto service = createGstMediaEngine(std::move(options));
        auto program = std::make_unique<Application>(Application::Parts{.settingsPath = ini.path(),
                                                                        .media = service.get(),
                                                                        .prompter = &prompter,
                                                                        .dialogs = &dialogs});
        Model& model = program->model();
        frmMain* window = &program->window();
        MainWindowKeys* keys = &program->keys();
        const OpenedTrackTap& tap = program->tap();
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
        const auto trackOf = [&](int cell) { return model.Grid.firstTrackOnPage() + cell; };

        std::map<QString, int> done;
        int keysSkipped = 0;
        // Nothing plays, nothing is queued: the state in which descriptors and memory compare.
        const auto quiesce = [&] {
            window->menuAction("mnuDeleteCue")->trigger();
            window->menuAction("mnuStopPlaying")->trigger();
            QTRY_VERIFY(!window->pollTimer().isActive() && !program->channel().IsPlaying());
            if (!window->cueList()->isHidden())
                window->menuAction("mnuCue")->trigger();
            QTest::qWait(1000); // closed pipelines finish on the worker thread
        };

        const auto operate = [&](Op kind) {
            QString op = opName(kind);
            switch (kind) {
            case Op::CellClick:
                QTest::mousePress(window->cell(randomCell()), Qt::LeftButton, {}, QPoint(3, 3));
                break;
            case Op::TrackCode: {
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
                break;
            }
            case Op::ViewCue:
                window->menuAction("mnuCue")->trigger();
                break;
            case Op::ClearCue:
                window->menuAction("mnuDeleteCue")->trigger();
                break;
            case Op::StopPlaying:
                window->menuAction("mnuStopPlaying")->trigger();
                break;
            case Op::Escape:
                if (!activate()) {
                    ++keysSkipped;
                    return;
                }
                keyOnWindow(Qt::Key_Escape);
                break;
            case Op::Rows:
                window->menuAction("mnuConfigure0")->trigger();
                break;
            case Op::Columns:
                window->menuAction("mnuConfigure1")->trigger();
                break;
            case Op::AmpGraphic:
                window->menuAction("mnuAmpGraphic")->trigger();
                break;
            case Op::Edit: {
                const int cell = randomCell();
                edits.pendingTrack = trackOf(cell);
                QTest::mousePress(window->cell(cell), Qt::RightButton, {}, QPoint(3, 3));
                break;
            }
            case Op::Delete: {
                const int cell = randomCell();
                edits.pendingTrack = trackOf(cell);
                if (rng.bounded(2))
                    QTest::mousePress(window->cell(cell), Qt::MiddleButton, {}, QPoint(3, 3));
                else
                    QTest::mousePress(window->cell(cell), Qt::LeftButton, Qt::ControlModifier,
                                      QPoint(3, 3));
                break;
            }
            case Op::ScrollButton: {
                // Rightwards a little more often than back, so that the view wanders off.
                const int button = int(rng.bounded(7));
                QPushButton* b = window->scrollButton(button < 3 ? 0 : button < 6 ? 1 : 2);
                if (b->isVisible() && b->isEnabled())
                    QTest::mouseClick(b, Qt::LeftButton);
                break;
            }
            case Op::PageKey: {
                const Qt::Key pageKeys[] = {Qt::Key_PageUp, Qt::Key_PageUp, Qt::Key_PageDown,
                                            Qt::Key_Home};
                if (!activate()) {
                    ++keysSkipped;
                    return;
                }
                keyOnWindow(pageKeys[rng.bounded(4)]);
                break;
            }
            case Op::Count:
                break;
            }
            ++done[op];
            edits.pendingTrack = -1;
        };

        // The model and the window agree after every step.
        const auto checkWindow = [&] {
            QCOMPARE(window->cellCount(), model.Grid.pageSize());
            QCOMPARE(window->cueList()->count(), int(model.Cue.size()) - 1);
            // Every queued track's cell shows its places, whatever changed the queue or page.
            const QStringList badges = cueplaces::badgesOnPage(model.Cue, model.Grid);
            for (int k = 0; k < window->cellCount(); ++k)
                QCOMPARE(window->cellBadge(k), badges.value(k));
            QVERIFY(!window->isRebuilding());
        };

        QElapsedTimer clock;
        clock.start();
        int operations = 0;
        const auto step = [&](Op op) {
            operate(op);
            if (QTest::currentTestFailed())
                return false;
            ++operations;
            checkWindow();
            if (QTest::currentTestFailed()) {
                qInfo("after %d operations", operations);
                return false;
            }
            return true;
        };

        // The warm-up, the same whatever the seed: every kind of file is played once from its
        // own cell (the music must sound) and every kind of operation runs once, so that the
        // decoders, the audio output and every window have been loaded before memory is first
        // measured.
        for (int k = 0; k < files_.size(); ++k) {
            QCOMPARE(model.Tracks.value(k).Location, files_.at(k));
            const int before = sounded;
            QTest::mousePress(window->cell(k), Qt::LeftButton, {}, QPoint(3, 3));
            if (k < musicFiles_)
                QTRY_VERIFY2_WITH_TIMEOUT(sounded > before, qPrintable(files_.at(k)), 10000);
            window->menuAction("mnuStopPlaying")->trigger();
            QTRY_VERIFY(!program->channel().IsPlaying());
        }
        for (const OpKind& kind : kOps) {
            if (!step(kind.op))
                return;
            QTest::qWait(50);
        }
        QVERIFY2(keysSkipped == 0, "the window never took the keys of the warm-up");

        const qint64 warmUpMs = qMin<qint64>(60000, seconds * 1000LL / 4);
        const qint64 endMs = seconds * 1000LL;
        std::vector<Checkpoint> checkpoints;
        // Memory compares like with like: the grid as it started (its cells and labels are much
        // of the heap, and a prompt may have made it 200 rows), on its first page, at rest.
        // One row first: a page of 10 rows may not take the columns a prompt left (40), nor a
        // page of 3 columns the rows (200).
        const auto checkpoint = [&] {
            for (const auto& [item, answer] :
                 {std::pair{"mnuConfigure0", "1"}, std::pair{"mnuConfigure1", "3"},
                  std::pair{"mnuConfigure0", "10"}}) {
                prompter.answers = {QString::fromLatin1(answer)};
                window->menuAction(item)->trigger();
            }
            prompter.answers.clear();
            if (!model.Grid.AmpGraphic)
                window->menuAction("mnuAmpGraphic")->trigger();
            QCOMPARE(model.Grid.pageSize(), 30);
            QVERIFY(model.Grid.AmpGraphic);
            QPushButton* fullLeft = window->scrollButton(2);
            if (fullLeft->isVisible() && fullLeft->isEnabled())
                QTest::mouseClick(fullLeft, Qt::LeftButton);
            quiesce();
            // Pipelines closed just now are torn down on the worker, which a loaded machine may
            // hold up for a while: their files count until then. One that never goes is a leak.
            if (!checkpoints.empty()) {
                const int allowed = checkpoints.front().descriptors + kDescriptorSlack;
                (void)QTest::qWaitFor([&] { return probes::openDescriptors() <= allowed; }, 20000);
            }
            checkpoints.push_back(Checkpoint{clock.elapsed(), tap.serial(),
                                             probes::openDescriptors(), probes::residentKiB(),
                                             heapKiB()});
            const Checkpoint& c = checkpoints.back();
            qInfo("checkpoint at %lld s (%d operations, %llu tracks opened): descriptors %d, "
                  "resident %lld KiB, heap %lld KiB",
                  static_cast<long long>(c.ms / 1000), operations,
                  static_cast<unsigned long long>(c.opened), c.descriptors,
                  static_cast<long long>(c.residentKiB), static_cast<long long>(c.heapKiB));
        };
        // Every half minute, and at least four times after the warm-up however short the run.
        const qint64 checkpointMs = qBound<qint64>(
            qint64(1000), (endMs - qMax(warmUpMs, clock.elapsed())) / 4, qint64(30000));
        qint64 nextCheckpointMs = warmUpMs;
        while (clock.elapsed() < endMs) {
            if (!step(randomOp(rng)))
                return;
            QTest::qWait(20 + int(rng.bounded(rng.bounded(4) == 0 ? 1500 : 250)));
            if (clock.elapsed() >= nextCheckpointMs) {
                checkpoint();
                if (QTest::currentTestFailed())
                    return;
                nextCheckpointMs = clock.elapsed() + checkpointMs;
            }
        }
        checkpoint();
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(checkpoints.size() >= 3, "the run ended before its warm-up");
        const Checkpoint& warm = checkpoints.front();
        const Checkpoint& end = checkpoints.back();

        qInfo("operations: %d in %lld s (keys skipped: %d)", operations,
              static_cast<long long>(clock.elapsed() / 1000), keysSkipped);
        for (const auto& [op, n] : done)
            qInfo("  %-14s %d", qPrintable(op), n);
        qInfo("tracks opened %llu, sounded %d; stores %d, deletes %d, prompts %d (refused %d)",
              static_cast<unsigned long long>(tap.serial()), sounded.load(), edits.stores,
              edits.deletes, prompted, int(prompter.refusals.size()));
        qInfo("grid at the end: %d rows x %d columns, column %d, amp %d, %lld tracks",
              int(model.Grid.Rows), int(model.Grid.Columns), int(model.Grid.CurrentColumn),
              int(model.Grid.AmpGraphic), static_cast<long long>(model.Tracks.size()));
        const quint64 openedBetween = end.opened - warm.opened;
        qInfo("from the first checkpoint to the last, %llu tracks opened: descriptors %d -> %d, "
              "resident %lld -> %lld KiB, heap %lld -> %lld KiB%s",
              static_cast<unsigned long long>(openedBetween), warm.descriptors, end.descriptors,
              static_cast<long long>(warm.residentKiB), static_cast<long long>(end.residentKiB),
              static_cast<long long>(warm.heapKiB), static_cast<long long>(end.heapKiB),
              probes::kSanitized ? " (memory not compared under the address sanitizer)" : "");
        qInfo("GUI ticks: %lld gaps, median %lld ms, largest %lld ms",
              static_cast<long long>(ticks.gaps().size()),
              static_cast<long long>(TickGaps::median(ticks.gaps())),
              static_cast<long long>(ticks.maxGap()));

        if (end.descriptors > warm.descriptors + kDescriptorSlack)
            probes::listDescriptors();
        QVERIFY2(end.descriptors <= warm.descriptors + kDescriptorSlack, "file descriptors leaked");
        if (!probes::kSanitized) {
            const double perTrack = heapGrowthPerTrackKiB(checkpoints);
            qInfo("heap growth per opened track over %d checkpoints: %.1f KiB (allowed %.0f)",
                  int(checkpoints.size()), perTrack, kHeapPerTrackKiB);
            QVERIFY2(perTrack <= kHeapPerTrackKiB, "memory grows with every opened track");
            QVERIFY2(end.heapKiB - warm.heapKiB <= kHeapSlackKiB, "memory did not come back");
        }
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
        qInfo("closing with %s", program->channel().IsPlaying()
                                     ? "a track playing"
                                     : "nothing playing (no music on the page)");
        window->close();
        QVERIFY(ended);
        const Model last = model;
        program.reset();
        service.reset();
        ticks.stop();

        // Every edit of the run is in the model...
        for (const auto& [track, entry] : edits.expected) {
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
                QVERIFY2(edits.expected.count(n), qPrintable(QString("track %1 came from "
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
