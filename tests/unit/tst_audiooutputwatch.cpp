// The thread that takes another look at the outputs: a request runs one look when its time
// comes, and a later request that wants it sooner (a sound server that just came up, while the
// silent stand-in's next look is far off) is not kept waiting behind the earlier one.
#include "playback/AudioOutputWatch.h"

#include <QTest>

#include <atomic>

using namespace tunegrid;
using Clock = AudioOutputWatch::Clock;

class TestAudioOutputWatch : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void aLookWantedSoonerCutsAWaitShort() {
        std::atomic<bool> soon = false;
        std::atomic<int> asked = 0;
        std::atomic<int> looks = 0;
        AudioOutputWatch watch(
            [&]() -> std::optional<Clock::time_point> {
                ++asked;
                // Far enough off that a test waiting for it would time out first.
                return soon ? Clock::time_point::min() : Clock::now() + std::chrono::hours(1);
            },
            [&] { ++looks; });
        watch.request();
        QTRY_COMPARE_WITH_TIMEOUT(asked.load(), 1, 10000); // now waiting for the far look
        soon = true;
        watch.request();
        QTRY_COMPARE_WITH_TIMEOUT(looks.load(), 1, 10000);
    }

    // Ended while it waits for a far look: the wait ends with it (else this test hangs), and
    // the look is not run.
    void endsWhileWaiting() {
        std::atomic<int> asked = 0;
        std::atomic<int> looks = 0;
        {
            AudioOutputWatch watch(
                [&]() -> std::optional<Clock::time_point> {
                    ++asked;
                    return Clock::now() + std::chrono::hours(1);
                },
                [&] { ++looks; });
            watch.request();
            QTRY_COMPARE_WITH_TIMEOUT(asked.load(), 1, 10000);
        }
        QCOMPARE(looks.load(), 0);
    }
};

QTEST_GUILESS_MAIN(TestAudioOutputWatch)
#include "tst_audiooutputwatch.moc"
