// The worker's queue: jobs run in the order posted, and an owner takes back what of its own work
// has not started, never another owner's, never untagged work, never the job already running.
#include "playback/gst/GstWorker.h"

#include <QTest>

#include <QElapsedTimer>

#include <atomic>
#include <future>
#include <mutex>
#include <vector>

using namespace tunegrid;

class TestGstWorker : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void tagsAreNewAndNeverTheUntaggedOne() {
        GstWorker worker;
        const GstWorker::Tag a = worker.newTag();
        const GstWorker::Tag b = worker.newTag();
        QVERIFY(a != GstWorker::kNoTag);
        QVERIFY(b != GstWorker::kNoTag);
        QVERIFY(a != b);
    }

    void cancelTakesBackOnlyTheOwnersWaitingJobs_data() {
        QTest::addColumn<std::vector<int>>("tags"); // of the jobs queued behind the running one
        QTest::addColumn<int>("cancelled");
        QTest::addColumn<int>("taken");
        QTest::addColumn<std::vector<int>>("ran"); // indexes into tags, in the order they ran
        // Tag 9 belongs to the job running while the others wait.
        QTest::newRow("one owner among others")
            << std::vector<int>{1, 2, 1, 0, 2} << 1 << 2 << std::vector<int>{1, 3, 4};
        QTest::newRow("all of them") << std::vector<int>{3, 3, 3} << 3 << 3 << std::vector<int>{};
        QTest::newRow("an owner with nothing queued")
            << std::vector<int>{1, 2} << 5 << 0 << std::vector<int>{0, 1};
        QTest::newRow("untagged work is never taken back")
            << std::vector<int>{0, 1, 0} << 0 << 0 << std::vector<int>{0, 1, 2};
        QTest::newRow("the running job finishes")
            << std::vector<int>{9, 1} << 9 << 1 << std::vector<int>{1};
    }
    void cancelTakesBackOnlyTheOwnersWaitingJobs() {
        QFETCH(std::vector<int>, tags);
        QFETCH(int, cancelled);
        QFETCH(int, taken);
        QFETCH(std::vector<int>, ran);

        std::mutex mutex;
        std::vector<int> order;
        bool blockerRan = false;
        std::promise<void> release;
        std::promise<void> started;
        std::promise<void> done;
        {
            GstWorker worker;
            // Tags are handed out from 1; ask for enough that the table's numbers are real ones.
            while (worker.newTag() < 9) {
            }
            worker.post(
                [&, go = release.get_future().share()] {
                    started.set_value();
                    go.wait();
                    std::lock_guard lock(mutex);
                    blockerRan = true;
                },
                9);
            started.get_future().wait(); // the worker holds the first job now
            for (int i = 0; i < int(tags.size()); ++i)
                worker.post(
                    [&, i] {
                        std::lock_guard lock(mutex);
                        order.push_back(i);
                    },
                    GstWorker::Tag(tags[size_t(i)]));
            QCOMPARE(worker.cancel(GstWorker::Tag(cancelled)), taken);
            worker.post([&] { done.set_value(); });
            release.set_value();
            done.get_future().wait();
        }
        std::lock_guard lock(mutex);
        QVERIFY(blockerRan);
        QCOMPARE(order, ran);
    }

    // A job that never returns (a lock cycle inside the framework) must not take the worker with
    // it: the jobs behind it run on a fresh thread, except those on the same pipeline, which
    // would only wait on the same locks; the owner hears which pipeline it was, once.
    void aStuckJobIsLeftBehindAndTheRestGoesOn() {
        using namespace std::chrono_literals;
        std::promise<void> release;
        std::shared_future<void> go = release.get_future().share();
        std::mutex mutex;
        std::vector<int> ran;
        std::vector<GstWorker::Tag> stuck;
        std::promise<void> done;
        auto record = [&](int i) {
            return [&, i] {
                std::lock_guard lock(mutex);
                ran.push_back(i);
            };
        };
        GstWorker worker(100ms);
        worker.setOnStuck([&](GstWorker::Tag pipeline) {
            std::lock_guard lock(mutex);
            stuck.push_back(pipeline);
        });
        worker.post([go] { go.wait(); }, GstWorker::kNoTag, 7);
        worker.post(record(1), GstWorker::kNoTag, 7); // same pipeline: dropped
        worker.post(record(2), GstWorker::kNoTag, 8);
        worker.post(record(3));
        worker.post([&] { done.set_value(); });
        QVERIFY(done.get_future().wait_for(10s) == std::future_status::ready);
        {
            std::lock_guard lock(mutex);
            QCOMPARE(ran, (std::vector<int>{2, 3}));
            QCOMPARE(stuck, std::vector<GstWorker::Tag>{7});
        }
        // The thread left behind comes back long after: it runs nothing more.
        release.set_value();
        std::promise<void> after;
        worker.post([&] { after.set_value(); });
        QVERIFY(after.get_future().wait_for(10s) == std::future_status::ready);
        // True once the thread left behind is back too.
        QTRY_VERIFY(worker.finish());
        std::lock_guard lock(mutex);
        QCOMPARE(ran, (std::vector<int>{2, 3}));
    }

    // While whatever holds one state change holds them all (a hung sound server), the fresh
    // thread is not given up in turn until it has finished a job of its own: one thread is
    // left behind, not one every few seconds.
    void aFreshThreadThatIsStuckTooIsKept() {
        using namespace std::chrono_literals;
        std::promise<void> release;
        std::shared_future<void> go = release.get_future().share();
        std::atomic<int> stuck{0};
        std::promise<void> done;
        {
            GstWorker worker(50ms);
            worker.setOnStuck([&](GstWorker::Tag) { ++stuck; });
            worker.post([go] { go.wait(); }, GstWorker::kNoTag, 1);
            worker.post([go] { go.wait(); }, GstWorker::kNoTag, 2);
            worker.post([&] { done.set_value(); });
            QTRY_COMPARE(stuck.load(), 1);
            QTest::qWait(300); // six times the bound: the second job is still waited for
            QCOMPARE(stuck.load(), 1);
            release.set_value();
            QVERIFY(done.get_future().wait_for(10s) == std::future_status::ready);
            QTRY_VERIFY(worker.finish());
        }
        QCOMPARE(stuck.load(), 1);
    }

    // Quitting waits a bounded time for a worker whose job does not return, and says that a
    // thread was left behind, so that what its job uses is kept.
    void finishDoesNotWaitForAJobThatNeverReturns() {
        using namespace std::chrono_literals;
        auto release = std::make_shared<std::promise<void>>();
        std::shared_future<void> go = release->get_future().share();
        std::promise<void> started;
        GstWorker worker(10s);
        worker.post([&started, go] {
            started.set_value();
            go.wait();
        });
        started.get_future().wait();
        QElapsedTimer t;
        t.start();
        QVERIFY(!worker.finish(200ms));
        QVERIFY2(t.elapsed() < 5000, "finish waited for the stuck job"); // a hang detector
        release->set_value();
    }
};

QTEST_GUILESS_MAIN(TestGstWorker)
#include "tst_gstworker.moc"
