// The worker's queue: jobs run in the order posted, and an owner takes back what of its own work
// has not started, never another owner's, never untagged work, never the job already running.
#include "playback/gst/GstWorker.h"

#include <QTest>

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
};

QTEST_GUILESS_MAIN(TestGstWorker)
#include "tst_gstworker.moc"
