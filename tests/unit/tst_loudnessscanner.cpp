// The loudness scanner over a fake meter: the order of its three queues, files asked for twice
// or already measured, the hold, a cancel and a stop in the middle of a file, files changed
// since, and what reaches the GUI thread. Every wait is for an event (a signal, a file asked
// for); the time limits only guard against a hang.
#include "FakeLoudnessMeter.h"

#include "core/LoudnessCache.h"
#include "playback/LoudnessScanner.h"

#include <QCoreApplication>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

using namespace tunegrid;
using State = LoudnessScanner::State;

namespace {

constexpr int kHangGuardMs = 30000;

using Progress = QList<std::pair<int, int>>;

Progress progressOf(const QSignalSpy& spy) {
    Progress steps;
    for (const QList<QVariant>& args : spy)
        steps << std::pair{args.at(0).toInt(), args.at(1).toInt()};
    return steps;
}

} // namespace

class TestLoudnessScanner : public QObject {
    Q_OBJECT

private:
    QTemporaryDir dir_;
    std::unique_ptr<LoudnessCache> cache_;
    std::shared_ptr<FakeMeterScript> script_;
    std::unique_ptr<LoudnessScanner> scanner_;

    QString cachePath() const { return dir_.filePath("cache/loudness.cache"); }
    // A file of its own for each name: the scanner looks at its size and time.
    QString file(const QString& name) {
        const QString path = dir_.filePath(name);
        QFile f(path);
        if (!f.exists() && f.open(QIODevice::WriteOnly))
            f.write("music");
        return path;
    }
    QStringList files(const QStringList& names) {
        QStringList paths;
        for (const QString& name : names)
            paths << file(name);
        return paths;
    }
    QStringList asked() const {
        QStringList names;
        for (const QString& path : script_->asked())
            names << path.mid(dir_.path().size() + 1);
        return names;
    }
    // Until the background list is done, told by the scanner's last progress signal.
    static bool waitForProgress(QSignalSpy& spy, int total) {
        return QTest::qWaitFor(
            [&] {
                return !spy.isEmpty() && spy.last().at(0).toInt() == total &&
                       spy.last().at(1).toInt() == total;
            },
            kHangGuardMs);
    }

private Q_SLOTS:
    void init() {
        QVERIFY(dir_.isValid());
        QFile::remove(cachePath());
        cache_ = std::make_unique<LoudnessCache>(cachePath());
        script_ = std::make_shared<FakeMeterScript>();
        scanner_ = std::make_unique<LoudnessScanner>(*cache_,
                                                     std::make_unique<FakeLoudnessMeter>(script_));
    }
    void cleanup() {
        scanner_.reset();
        cache_.reset();
        for (const QString& name : QDir(dir_.path()).entryList(QDir::Files))
            QFile::remove(dir_.filePath(name));
    }

    // Files clicked come before files dropped, which come before the background scan, each in
    // the order asked; the first file holds the thread until everything is queued.
    void queuesAreServedInOrder() {
        QSignalSpy progress(scanner_.get(), &LoudnessScanner::progress);
        script_->hold(file("first"));
        scanner_->measureSoon({file("first")});
        QVERIFY(script_->waitUntilAsked(file("first")));
        scanner_->scanInBackground(files({"table 1", "table 2"}));
        scanner_->measureSoon(files({"dropped 1", "dropped 2"}));
        scanner_->measureNow(file("clicked 1"));
        scanner_->measureNow(file("clicked 2"));
        script_->letGo(file("first"));
        QVERIFY(waitForProgress(progress, 2));
        QCOMPARE(asked(), QStringList({"first", "clicked 1", "clicked 2", "dropped 1", "dropped 2",
                                       "table 1", "table 2"}));
    }

    // A file asked for again waits once, in the most urgent queue it was asked for in; one
    // measured before is passed over by the background scan.
    void eachFileIsMeasuredOnce() {
        QSignalSpy measured(scanner_.get(), &LoudnessScanner::measured);
        QSignalSpy progress(scanner_.get(), &LoudnessScanner::progress);
        script_->hold(file("first"));
        scanner_->measureSoon({file("first")});
        QVERIFY(script_->waitUntilAsked(file("first")));
        scanner_->measureSoon(files({"a", "b", "a"}));
        scanner_->measureSoon({file("a")});
        scanner_->measureNow(file("b"));
        scanner_->measureNow(file("b"));
        scanner_->measureNow(file("first")); // the one being measured
        scanner_->scanInBackground(files({"a", "c", "b", "c"}));
        script_->letGo(file("first"));
        QVERIFY(waitForProgress(progress, 4));
        QCOMPARE(asked(), QStringList({"first", "b", "a", "c"}));
        QCOMPARE(measured.size(), 4);
    }

    // What the cache holds for a file as it is now is not measured again; once the file has
    // changed it is.
    void cachedFilesAreSkippedUntilTheyChange() {
        const LoudnessMeasure old{LoudnessMeasure::Kind::Measured, -9, -0.5};
        cache_->store(*LoudnessKey::of(file("known")), old);
        QSignalSpy progress(scanner_.get(), &LoudnessScanner::progress);
        scanner_->measureSoon({file("known")});
        scanner_->scanInBackground(files({"known", "new"}));
        QVERIFY(waitForProgress(progress, 2));
        QCOMPARE(asked(), QStringList({"new"}));
        QCOMPARE(scanner_->known(file("known")), std::optional(old));

        QFile changed(file("known"));
        QVERIFY(changed.open(QIODevice::Append));
        changed.write(" and more");
        changed.close();
        QCOMPARE(scanner_->known(file("known")), std::nullopt);
        QCOMPARE(scanner_->state(file("known")), State::NotMeasured);
        QSignalSpy measured(scanner_.get(), &LoudnessScanner::measured);
        scanner_->measureSoon({file("known")});
        QVERIFY(measured.wait(kHangGuardMs));
        QCOMPARE(asked(), QStringList({"new", "known"}));
        QCOMPARE(scanner_->known(file("known"))->integratedLufs, -20.0);
    }

    // The count moves with each file of the list measured, and once at the end for the files
    // passed over; what became of each file shows in its state. The signals come on the GUI
    // thread.
    void progressAndStates() {
        script_->answer(file("broken"), {LoudnessMeasure::Kind::Undecodable, 0, 0});
        script_->answer(file("quiet"), {LoudnessMeasure::Kind::Silent, 0, 0});
        cache_->store(*LoudnessKey::of(file("known")), {LoudnessMeasure::Kind::Measured, -9, -1});
        QList<bool> onGuiThread;
        connect(scanner_.get(), &LoudnessScanner::measured, this, [&] {
            onGuiThread << (QThread::currentThread() == QCoreApplication::instance()->thread());
        });
        QSignalSpy progress(scanner_.get(), &LoudnessScanner::progress);
        const QString missing = dir_.filePath("missing");
        scanner_->scanInBackground(
            {file("known"), file("good"), file("broken"), file("quiet"), missing, file("known")});
        QVERIFY(waitForProgress(progress, 6));
        QCOMPARE(progressOf(progress), Progress({{0, 6}, {2, 6}, {3, 6}, {4, 6}, {6, 6}}));
        QCOMPARE(scanner_->backgroundDone(), 6);
        QCOMPARE(scanner_->backgroundTotal(), 6);
        QCOMPARE(onGuiThread, QList<bool>({true, true, true}));
        QCOMPARE(scanner_->state(file("known")), State::Measured);
        QCOMPARE(scanner_->state(file("good")), State::Measured);
        QCOMPARE(scanner_->state(file("broken")), State::Failed);
        QCOMPARE(scanner_->state(file("quiet")), State::Measured);
        QCOMPARE(scanner_->state(missing), State::NotMeasured);
    }

    // While held (holds nest), the background waits; clicked and dropped files do not.
    void holdPausesOnlyTheBackground() {
        QSignalSpy idle(scanner_.get(), &LoudnessScanner::idle);
        QSignalSpy progress(scanner_.get(), &LoudnessScanner::progress);
        scanner_->hold();
        scanner_->hold();
        scanner_->scanInBackground({file("table")});
        scanner_->measureSoon({file("dropped")});
        QTRY_COMPARE_WITH_TIMEOUT(idle.size(), 1, kHangGuardMs);
        QCOMPARE(asked(), QStringList({"dropped"}));
        scanner_->release();
        scanner_->measureNow(file("clicked"));
        QTRY_COMPARE_WITH_TIMEOUT(idle.size(), 2, kHangGuardMs);
        QCOMPARE(asked(), QStringList({"dropped", "clicked"}));
        scanner_->release();
        QVERIFY(waitForProgress(progress, 1));
        QCOMPARE(asked(), QStringList({"dropped", "clicked", "table"}));
    }

    // A background file being measured makes way for a click or a hold, and is measured again
    // afterwards; a dropped one is measured to its end first.
    void backgroundFileMakesWay_data() {
        QTest::addColumn<bool>("byHold");
        QTest::newRow("for a click") << false;
        QTest::newRow("for a hold") << true;
    }
    void backgroundFileMakesWay() {
        QFETCH(bool, byHold);
        QSignalSpy progress(scanner_.get(), &LoudnessScanner::progress);
        script_->hold(file("long"));
        scanner_->scanInBackground(files({"long", "next"}));
        QVERIFY(script_->waitUntilAsked(file("long")));
        if (byHold)
            scanner_->hold();
        scanner_->measureNow(file("clicked"));
        QVERIFY(script_->waitUntilAsked(file("clicked")));
        if (byHold)
            scanner_->release();
        QVERIFY(waitForProgress(progress, 2));
        QCOMPARE(asked(), QStringList({"long", "clicked", "long", "next"}));
        QCOMPARE(script_->cancelled(), QStringList({file("long")}));
    }
    void droppedFileIsNotInterrupted() {
        QSignalSpy measured(scanner_.get(), &LoudnessScanner::measured);
        script_->hold(file("dropped"));
        scanner_->measureSoon({file("dropped")});
        QVERIFY(script_->waitUntilAsked(file("dropped")));
        QCOMPARE(scanner_->state(file("dropped")), State::Measuring);
        scanner_->measureNow(file("clicked"));
        scanner_->hold();
        script_->letGo(file("dropped"));
        QTRY_COMPARE_WITH_TIMEOUT(measured.size(), 2, kHangGuardMs);
        QCOMPARE(asked(), QStringList({"dropped", "clicked"}));
        QCOMPARE(script_->cancelled(), QStringList());
        scanner_->release();
    }

    // A background file asked for again while it is measured is no longer the background's:
    // a hold lets it end.
    void askedForWhileMeasuredInTheBackground_data() {
        QTest::addColumn<bool>("now");
        QTest::newRow("clicked") << true;
        QTest::newRow("dropped") << false;
    }
    void askedForWhileMeasuredInTheBackground() {
        QFETCH(bool, now);
        QSignalSpy measured(scanner_.get(), &LoudnessScanner::measured);
        script_->hold(file("song"));
        scanner_->scanInBackground({file("song")});
        QVERIFY(script_->waitUntilAsked(file("song")));
        if (now)
            scanner_->measureNow(file("song"));
        else
            scanner_->measureSoon({file("song")});
        scanner_->hold();
        script_->letGo(file("song"));
        QVERIFY(measured.wait(kHangGuardMs));
        QCOMPARE(asked(), QStringList({"song"}));
        QCOMPARE(script_->cancelled(), QStringList());
        scanner_->release();
    }

    // stop() and the destructor cancel the file being measured, wait for the thread and save
    // what was measured before; nothing is measured afterwards.
    void stopCancelsTheFileInProgress_data() {
        QTest::addColumn<bool>("byDestructor");
        QTest::newRow("stop()") << false;
        QTest::newRow("destructor") << true;
    }
    void stopCancelsTheFileInProgress() {
        QFETCH(bool, byDestructor);
        QSignalSpy measured(scanner_.get(), &LoudnessScanner::measured);
        scanner_->measureSoon({file("done")});
        QVERIFY(measured.wait(kHangGuardMs));
        script_->hold(file("endless"));
        scanner_->measureSoon(files({"endless", "waiting"}));
        QVERIFY(script_->waitUntilAsked(file("endless")));
        if (byDestructor) {
            scanner_.reset();
        } else {
            scanner_->stop();
            scanner_->measureSoon({file("later")});
            scanner_->scanInBackground({file("later")});
            QCOMPARE(scanner_->state(file("endless")), State::NotMeasured);
        }
        // The meter has returned: the thread was joined.
        QCOMPARE(script_->cancelled(), QStringList({file("endless")}));
        QCoreApplication::processEvents();
        QCOMPARE(asked(), QStringList({"done", "endless"}));
        LoudnessCache saved(cachePath());
        QVERIFY(saved.load());
        QCOMPARE(saved.size(), 1);
        QVERIFY(saved.find(*LoudnessKey::of(file("done"))));
    }

    // The meter is called from a thread in the background, on one core.
    void meterRunsInTheBackground() {
        QSignalSpy measured(scanner_.get(), &LoudnessScanner::measured);
        scanner_->measureNow(file("song"));
        QVERIFY(measured.wait(kHangGuardMs));
        const FakeMeterScript::Caller caller = script_->lastCaller();
        QVERIFY2(caller.policy == SCHED_IDLE || caller.niceness == 19,
                 qPrintable(
                     QStringLiteral("policy %1, nice %2").arg(caller.policy).arg(caller.niceness)));
        QCOMPARE(caller.cores, 1);
        QCOMPARE(sched_getscheduler(0), SCHED_OTHER); // this thread is left as it was
    }

    // Once nothing is left to do, the measurements are on the disk.
    void savedWhenTheQueuesEmpty() {
        QSignalSpy idle(scanner_.get(), &LoudnessScanner::idle);
        scanner_->measureSoon(files({"one", "two"}));
        QVERIFY(idle.wait(kHangGuardMs));
        LoudnessCache saved(cachePath());
        QVERIFY(saved.load());
        QCOMPARE(saved.size(), 2);
        QCOMPARE(saved.find(*LoudnessKey::of(file("two"))), scanner_->known(file("two")));
    }
};

QTEST_GUILESS_MAIN(TestLoudnessScanner)
#include "tst_loudnessscanner.moc"
