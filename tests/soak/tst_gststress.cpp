// The real GStreamer service driven through the shapes where a state change meets the end of a
// stream in flight: very short files opened, played, named next for the hand-over, paused,
// stopped, closed and opened again at and around their ends, thousands of times. The worker that
// carries out the state changes must never stall: after every round the outputs are given back
// within a few seconds, and a last track still plays to its end.
//
// The seed is printed; TUNEGRID_STRESS_SEED repeats a run and TUNEGRID_STRESS_ROUNDS sets its
// length.
#include "GstLive.h"
#include "TestAudio.h"

#include "playback/BlankFreePath.h"

#include <QRandomGenerator>
#include <QTemporaryDir>

using namespace tunegrid;
using namespace gstlive;

namespace {

const QString kOpen = QStringLiteral("open %1 type mpegvideo alias mp3play");
// Far beyond what an honest state change takes on a loaded machine: a stall, not a slow one.
constexpr int kStallMs = 5000;

struct Clip {
    QString uri;
    int ms = 0;
};

} // namespace

class TestGstStress : public QObject {
    Q_OBJECT

private:
    QTemporaryDir dir_;
    QList<Clip> clips_;

    // Sleeps about `ms`, turning the loop so that the service's words of ends are taken in.
    static void around(int ms) {
        if (ms > 0)
            QTest::qWait(ms);
        else
            QCoreApplication::processEvents();
    }

    // One round of a random shape; the times are drawn around the clip's end, where the end of
    // its stream is in flight.
    static void round(Live& live, QRandomGenerator& rng, const Clip& clip, const Clip& next) {
        const auto nearEnd = [&] { return clip.ms - 40 + int(rng.bounded(80)); };
        QCOMPARE(live.send(kOpen.arg(clip.uri)), int(MediaOk));
        // As the queue does when a track is queued behind the one that plays: named before the
        // end, it is handed over as the end passes, whatever else happens meanwhile.
        if (rng.bounded(2))
            live.service->prepareNext(next.uri);
        switch (rng.bounded(6)) {
        case 0: // opened, read through, closed unplayed
            around(int(rng.bounded(200)));
            break;
        case 1: // played, stopped near its end
            QCOMPARE(live.send(QStringLiteral("play mp3play")), int(MediaOk));
            around(nearEnd());
            live.send(QStringLiteral("stop mp3play"));
            break;
        case 2: // the next file named, the device closed and the next opened as the end passes
            live.service->prepareNext(next.uri);
            QCOMPARE(live.send(QStringLiteral("play mp3play")), int(MediaOk));
            around(nearEnd());
            live.send(QStringLiteral("close all"));
            QCOMPARE(live.send(kOpen.arg(next.uri)), int(MediaOk));
            live.send(QStringLiteral("play mp3play"));
            around(int(rng.bounded(next.ms + 40)));
            break;
        case 3: // paused near the end, then resumed or stopped
            QCOMPARE(live.send(QStringLiteral("play mp3play")), int(MediaOk));
            around(nearEnd());
            live.send(QStringLiteral("pause mp3play"));
            around(int(rng.bounded(40)));
            live.send(rng.bounded(2) ? QStringLiteral("resume mp3play")
                                     : QStringLiteral("stop mp3play"));
            around(int(rng.bounded(60)));
            break;
        case 4: // played twice over: the second play rewinds as the first one ends
            QCOMPARE(live.send(QStringLiteral("play mp3play")), int(MediaOk));
            around(nearEnd());
            live.send(QStringLiteral("stop mp3play"));
            live.send(QStringLiteral("play mp3play"));
            around(int(rng.bounded(clip.ms)));
            break;
        default: // the next file named and then named no longer, as a queue is cleared
            live.service->prepareNext(next.uri);
            QCOMPARE(live.send(QStringLiteral("play mp3play")), int(MediaOk));
            around(nearEnd());
            live.service->prepareNext(QString());
            around(int(rng.bounded(40)));
            break;
        }
        live.send(QStringLiteral("close all"));
        // As the queue does right after a stop: the track that follows is opened, and the one
        // after it named, while the worker still takes the stopped one down.
        live.service->prepareNext(rng.bounded(2) ? next.uri : QString());
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(dir_.isValid());
        for (const int ms : {60, 100, 150, 300}) {
            for (const char* suffix : {"wav", "ogg"}) {
                const QString path = dir_.filePath(QStringLiteral("t%1.%2").arg(ms).arg(suffix));
                QVERIFY2(testaudio::makeTone(path, ms / 1000.0), qPrintable(path));
                clips_.append(Clip{blankFreePath(path), ms});
            }
        }
    }

    void stateChangesMeetingEndsNeverStallTheWorker() {
        const quint32 seed = qEnvironmentVariableIsSet("TUNEGRID_STRESS_SEED")
                                 ? qEnvironmentVariable("TUNEGRID_STRESS_SEED").toUInt()
                                 : QRandomGenerator::system()->generate();
        const int rounds = qEnvironmentVariableIsSet("TUNEGRID_STRESS_ROUNDS")
                               ? qEnvironmentVariableIntValue("TUNEGRID_STRESS_ROUNDS")
                               : 1500;
        qInfo("stress: %d rounds, seed %u (TUNEGRID_STRESS_SEED=%u repeats it)", rounds, seed,
              seed);
        QRandomGenerator rng(seed);

        std::atomic<int> abandoned{0};
        int r = 0;
        while (r < rounds) {
            GstEngineOptions options;
            options.onJobAbandoned = [&abandoned] { ++abandoned; };
            auto live = std::make_unique<Live>(std::move(options));
            // As the program does once its window shows.
            QStringList kinds;
            for (const Clip& c : clips_.mid(0, 2))
                kinds << c.uri;
            live->service->warmUp(kinds);
            for (int k = int(rng.bounded(1, 12)); k > 0 && r < rounds; --k, ++r) {
                const Clip& clip = clips_.at(int(rng.bounded(clips_.size())));
                const Clip& next = clips_.at(int(rng.bounded(clips_.size())));
                round(*live, rng, clip, next);
                if (QTest::currentTestFailed())
                    return;
                // Every output is given back once the worker carried out the close.
                QTRY_VERIFY2_WITH_TIMEOUT(
                    live->outputsHeld == 0,
                    qPrintable(
                        QStringLiteral("round %1 of seed %2: the worker stalled").arg(r).arg(seed)),
                    kStallMs);
                QVERIFY2(abandoned == 0,
                         qPrintable(QStringLiteral("round %1: a job stalled").arg(r)));
                if ((r + 1) % 250 == 0)
                    qInfo("stress: %d rounds", r + 1);
            }
            // The program quits with a track just clicked and another queued behind it.
            const Clip& clip = clips_.at(int(rng.bounded(clips_.size())));
            const Clip& next = clips_.at(int(rng.bounded(clips_.size())));
            QCOMPARE(live->send(kOpen.arg(clip.uri)), int(MediaOk));
            live->service->prepareNext(next.uri);
            live->send(QStringLiteral("play mp3play"));
            around(int(rng.bounded(50, 300)));
            QElapsedTimer quitting;
            quitting.start();
            live.reset();
            QVERIFY2(quitting.elapsed() < kStallMs,
                     qPrintable(QStringLiteral("round %1 of seed %2: quitting took %3 ms")
                                    .arg(r)
                                    .arg(seed)
                                    .arg(quitting.elapsed())));
            QVERIFY2(abandoned == 0, qPrintable(QStringLiteral("round %1: a job stalled").arg(r)));
        }
        // A last service still plays a track to its end.
        Live live;
        QVERIFY(live.openAndPlay(QUrl(clips_.last().uri).toLocalFile()));
        QTRY_VERIFY_WITH_TIMEOUT(live.firstBuffers > 0, kStallMs);
        QVERIFY(live.waitUntilNotPlaying());
        QVERIFY(live.guard.longestMs() < kHangBoundMs);
    }
};

QTEST_GUILESS_MAIN(TestGstStress)
#include "tst_gststress.moc"
