// The GStreamer media service under the amplifier's controls, with real files: pause and resume,
// the time played and the length, the stream volume as it reaches the output, and the levels the
// meters show.
//
// Times are compared with the real clock the silent stand-in sink keeps to, with a slack of a
// few buffers; nothing here waits on a sleep for its result. Where a test shows that something
// does not happen (a paused track that neither ends nor moves on), it watches for longer than
// the track would take to end.
#include "GstLive.h"
#include "TestAudio.h"

#include "playback/BlankFreePath.h"
#include "playback/Volume.h"

#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <future>
#include <mutex>
#include <optional>
#include <vector>

using namespace tunegrid;
using namespace gstlive;

namespace {

const QString kOpen = QStringLiteral("open %1 type mpegvideo alias mp3play");
constexpr double kAmplitude = 0.5; // -6 dBFS, the peak of the sines made here
// What the output tells of the time played may lag or lead the real clock by a few buffers.
constexpr qint64 kClockSlackMs = 150;
// 86 buffers of 1024 frames at 44.1 kHz: what testaudio makes of two seconds.
constexpr double kTwoSecondFileMs = 86 * 1024 * 1000.0 / 44100;

// The peak of every buffer that reached the audio sink, in order.
class SinkPeaks {
public:
    std::function<void(const float*, std::size_t)> hook() {
        return [this](const float* samples, std::size_t count) {
            float peak = 0;
            for (std::size_t i = 0; i < count; ++i)
                peak = std::max(peak, std::abs(samples[i]));
            std::lock_guard lock(mutex_);
            peaks_.push_back(peak);
        };
    }
    int count() {
        std::lock_guard lock(mutex_);
        return int(peaks_.size());
    }
    // The median peak of the last `n` buffers: a buffer cut short at the start or the end of
    // the file does not move it.
    double medianOfLast(int n) {
        std::lock_guard lock(mutex_);
        if (peaks_.empty())
            return -1;
        std::vector<float> last(peaks_.end() - std::min<std::ptrdiff_t>(n, peaks_.size()),
                                peaks_.end());
        std::nth_element(last.begin(), last.begin() + last.size() / 2, last.end());
        return last[last.size() / 2];
    }
    // Every one of the last `n` buffers within `tolerance` of `peak`.
    bool lastAllNear(int n, double peak, double tolerance) {
        std::lock_guard lock(mutex_);
        if (int(peaks_.size()) < n)
            return false;
        return std::all_of(peaks_.end() - n, peaks_.end(),
                           [&](float p) { return std::abs(p - peak) <= tolerance; });
    }
    void clear() {
        std::lock_guard lock(mutex_);
        peaks_.clear();
    }

private:
    std::mutex mutex_;
    std::vector<float> peaks_;
};

// Holds every file's first read until released; released at the latest when it goes, before the
// service that waits on it is shut down (declare it after the service).
class SourceGate {
public:
    explicit SourceGate(std::promise<void>& promise) : promise_(promise) {}
    ~SourceGate() { release(); }
    void release() {
        if (!std::exchange(released_, true))
            promise_.set_value();
    }

private:
    std::promise<void>& promise_;
    bool released_ = false;
};

// Options whose sources wait for `promise` before their first read.
GstEngineOptions heldSources(std::promise<void>& promise) {
    GstEngineOptions options;
    options.holdSource = [read = promise.get_future().share()] { read.wait(); };
    return options;
}

// Within 2 % of `expected`, or silent when silence is expected.
bool peakNear(double measured, double expected) {
    return expected == 0 ? measured >= 0 && measured < 1e-6
                         : std::abs(measured - expected) <= 0.02 * expected;
}

qint64 ms(const QString& reply) {
    bool ok = false;
    const qint64 value = reply.toLongLong(&ok);
    return ok ? value : -1;
}

} // namespace

class TestGstAmp : public QObject {
    Q_OBJECT

private:
    QTemporaryDir dir_;
    QString file(const QString& name) const { return dir_.filePath(name); }

    // Opens `name` and waits until it is prerolled.
    static bool openPrerolled(Live& live, const QString& path) {
        return live.send(kOpen.arg(blankFreePath(path))) == MediaOk &&
               QTest::qWaitFor([&] { return live.mode() == QLatin1String("stopped"); },
                               kEndDeadlineMs);
    }

    // `goOn` ("resume" or "play") carries a track held at `held` on: its time runs on from
    // there with the clock, never from the start nor from where it would be had it played on.
    static void goesOnFrom(Live& live, const QString& goOn, qint64 held) {
        QCOMPARE(live.send(goOn + " mp3play"), int(MediaOk));
        QElapsedTimer resumed;
        resumed.start();
        QCOMPARE(live.mode(), QStringLiteral("playing"));
        qint64 position = held;
        while (position < held + 400) {
            QVERIFY2(!resumed.hasExpired(kEndDeadlineMs), "the track does not go on");
            position = ms(live.status("position"));
            const QString seen = QString("%1 ms after %2 ms held, %3 ms since")
                                     .arg(position)
                                     .arg(held)
                                     .arg(resumed.elapsed());
            QVERIFY2(position >= held - kClockSlackMs, qPrintable(seen));
            QVERIFY2(position <= held + resumed.elapsed() + kClockSlackMs, qPrintable(seen));
            QTest::qWait(20);
        }
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(dir_.isValid());
        QVERIFY(testaudio::makeTone(file("short.wav"), 0.3));
        QVERIFY(testaudio::makeTone(file("next.ogg"), 0.3));
        QVERIFY(testaudio::makeTone(file("long.wav"), 5.0));
        QVERIFY(testaudio::makeSine(file("sine.wav"), 4.0, kAmplitude, 2));
        QVERIFY(testaudio::makeSine(file("sine mono.wav"), 4.0, kAmplitude, 1));
        for (const char* suffix : {"wav", "ogg", "flac"})
            QVERIFY2(testaudio::makeTone(file(QStringLiteral("two.") + suffix), 2.0), suffix);
    }

    // Pause acts on a playing track only and resume on a paused one; any other pause or resume
    // changes nothing and succeeds. A paused track keeps its output, a stopped or ended one
    // gives it back.
    void pauseAndResumeChangeOnlyWhatTheyMay_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("commands"); // "end": until the track has ended
        QTest::addColumn<QString>("mode");
        QTest::addColumn<int>("outputsHeld");
        const QString l = QStringLiteral("long.wav");
        QTest::newRow("pause prerolled") << l << QStringList{"pause"} << "stopped" << 1;
        QTest::newRow("resume prerolled") << l << QStringList{"resume"} << "stopped" << 1;
        QTest::newRow("resume playing") << l << QStringList{"play", "resume"} << "playing" << 1;
        QTest::newRow("pause playing") << l << QStringList{"play", "pause"} << "paused" << 1;
        QTest::newRow("pause twice") << l << QStringList{"play", "pause", "pause"} << "paused" << 1;
        QTest::newRow("resume paused")
            << l << QStringList{"play", "pause", "resume"} << "playing" << 1;
        QTest::newRow("play paused") << l << QStringList{"play", "pause", "play"} << "playing" << 1;
        QTest::newRow("stop paused") << l << QStringList{"play", "pause", "stop"} << "stopped" << 0;
        QTest::newRow("pause stopped")
            << l << QStringList{"play", "stop", "pause"} << "stopped" << 0;
        QTest::newRow("resume stopped after a pause")
            << l << QStringList{"play", "pause", "stop", "resume"} << "stopped" << 0;
        QTest::newRow("pause ended")
            << "short.wav" << QStringList{"play", "end", "pause"} << "stopped" << 0;
        QTest::newRow("resume ended")
            << "short.wav" << QStringList{"play", "end", "resume"} << "stopped" << 0;
    }
    void pauseAndResumeChangeOnlyWhatTheyMay() {
        QFETCH(QString, name);
        QFETCH(QStringList, commands);
        QFETCH(QString, mode);
        QFETCH(int, outputsHeld);
        Live live;
        QVERIFY(openPrerolled(live, file(name)));
        for (const QString& command : commands) {
            if (command == "end")
                QVERIFY(live.waitUntilNotPlaying());
            else
                QCOMPARE(live.send(command + " mp3play"), int(MediaOk));
        }
        QCOMPARE(live.mode(), mode);
        QTRY_COMPARE(live.outputsHeld.load(), outputsHeld);
        QVERIFY(live.deviceId() != 0);
        QCOMPARE(live.mode(), mode);
        QVERIFY(live.guard.longestMs() < kHangBoundMs);
    }

    // Resumed, or played again, a paused track goes on from where it was, neither from the start
    // nor from where it would be had it played on.
    void aPausedTrackHoldsItsPlaceAndGoesOnFromThere_data() {
        QTest::addColumn<QString>("goOn");
        QTest::newRow("resume") << "resume";
        QTest::newRow("play") << "play";
    }
    void aPausedTrackHoldsItsPlaceAndGoesOnFromThere() {
        QFETCH(QString, goOn);
        Live live;
        QVERIFY(live.openAndPlay(file("long.wav")));
        QTRY_VERIFY_WITH_TIMEOUT(ms(live.status("position")) >= 600, kEndDeadlineMs);
        QCOMPARE(live.send("pause mp3play"), int(MediaOk));
        const qint64 held = ms(live.status("position"));
        QVERIFY2(held >= 600 && held <= live.sincePlay.elapsed() + kClockSlackMs,
                 qPrintable(QString::number(held)));
        QElapsedTimer paused;
        paused.start();
        while (!paused.hasExpired(800)) {
            QCOMPARE(live.mode(), QStringLiteral("paused"));
            QCOMPARE(ms(live.status("position")), held);
            QTest::qWait(50);
        }
        QCOMPARE(live.outputsHeld.load(), 1);

        goesOnFrom(live, goOn, held);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(live.guard.longestMs() < kHangBoundMs);
    }

    // Held on opening at a place (a show brought back after a crash), a track reads paused
    // there, whether or not it had prerolled, and stays there; resumed, it goes on from there,
    // also when resumed before it got there. A trimmed track's place counts from its start
    // point, as its position does.
    void aTrackHeldOnOpenGoesOnFromThere_data() {
        QTest::addColumn<bool>("prerolled");
        QTest::addColumn<int>("trimStartMs");
        QTest::addColumn<int>("heldForMs");
        QTest::newRow("held at once") << false << 0 << 800;
        QTest::newRow("held once prerolled") << true << 0 << 800;
        QTest::newRow("trimmed") << true << 1000 << 800;
        QTest::newRow("resumed at once") << false << 0 << 0;
    }
    void aTrackHeldOnOpenGoesOnFromThere() {
        QFETCH(bool, prerolled);
        QFETCH(int, trimStartMs);
        QFETCH(int, heldForMs);
        constexpr qint64 kHeldMs = 2000;
        Live live;
        const QString path = file("long.wav");
        if (trimStartMs > 0)
            live.service->setTrim(blankFreePath(path), TrackTrim{trimStartMs, std::nullopt});
        if (prerolled)
            QVERIFY(openPrerolled(live, path));
        else
            QCOMPARE(live.send(kOpen.arg(blankFreePath(path))), int(MediaOk));
        QCOMPARE(live.guard([&] { return live.service->pauseAt("mp3play", kHeldMs); }),
                 int(MediaOk));
        QElapsedTimer held;
        held.start();
        QCOMPARE(live.mode(), QStringLiteral("paused"));
        QCOMPARE(ms(live.status("position")), kHeldMs);
        while (!held.hasExpired(heldForMs)) {
            QCOMPARE(live.mode(), QStringLiteral("paused"));
            QCOMPARE(ms(live.status("position")), kHeldMs);
            QTest::qWait(50);
        }

        goesOnFrom(live, QStringLiteral("resume"), kHeldMs);
        if (QTest::currentTestFailed())
            return;
        // And plays on to its end.
        QVERIFY(live.waitUntilNotPlaying());
        QVERIFY(live.guard.longestMs() < kHangBoundMs);
    }

    // Paused before its sound has run out, a track reads paused however long it waits: it is
    // not taken for ended, and the file named next (which the stream takes in at once, the
    // track being that short) does not start. Resumed, it plays to its end, and the next file
    // follows in the same stream as it would have without the pause.
    // The file is held unread until the pause is in: paused at once, it still could run out
    // first on a busy machine.
    void aPausedTrackNeitherEndsNorHandsOver_data() {
        QTest::addColumn<bool>("nextNamed");
        QTest::newRow("next file named") << true;
        QTest::newRow("nothing next") << false;
    }
    void aPausedTrackNeitherEndsNorHandsOver() {
        QFETCH(bool, nextNamed);
        std::promise<void> promise;
        Live live(heldSources(promise));
        SourceGate gate(promise);
        live.service->setEndListener([] {});
        if (nextNamed)
            live.service->prepareNext(blankFreePath(file("next.ogg")));
        QVERIFY(live.openAndPlay(file("short.wav")));
        QCOMPARE(live.send("pause mp3play"), int(MediaOk));
        gate.release();
        QTRY_COMPARE(live.firstBuffers.load(), 1); // prerolled under the pause
        QElapsedTimer paused;
        paused.start();
        // Five times the track's length.
        while (!paused.hasExpired(1500)) {
            QCOMPARE(live.mode(), QStringLiteral("paused"));
            QVERIFY(!live.guard([&] { return live.channel->Levels(); }));
            QTest::qWait(50);
        }
        QCOMPARE(live.firstBuffers.load(), 1);

        QCOMPARE(live.send("resume mp3play"), int(MediaOk));
        QVERIFY(live.waitUntilNotPlaying());
        QCOMPARE(live.mode(), QStringLiteral("stopped"));
        QVERIFY(live.deviceId() != 0); // ended, not failed
        if (nextNamed) {
            QTRY_COMPARE(live.firstBuffers.load(), 2);
            QVERIFY(live.openAndPlay(file("next.ogg")));
            QCOMPARE(live.mode(), QStringLiteral("playing"));
            QVERIFY(live.waitUntilNotPlaying());
            QCOMPARE(live.firstBuffers.load(), 2); // taken as it played, not started again
        } else {
            QTRY_COMPARE(live.outputsHeld.load(), 0);
            QCOMPARE(live.firstBuffers.load(), 1);
        }
        QVERIFY(live.guard.longestMs() < kHangBoundMs);
    }

    // From paused, stop and close do what they do from playing: the output is given back, a
    // stopped track plays again from its start, and a file named next that the stream took in
    // under the pause is dropped, so that its own open starts it afresh. As above, the file is
    // held unread until the pause is in.
    void stopAndCloseFromPausedGiveTheOutputBack_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("nextNamed");
        QTest::newRow("stop") << "stop" << false;
        QTest::newRow("close") << "close" << false;
        QTest::newRow("stop with the next file named") << "stop" << true;
        QTest::newRow("close with the next file named") << "close" << true;
    }
    void stopAndCloseFromPausedGiveTheOutputBack() {
        QFETCH(QString, how);
        QFETCH(bool, nextNamed);
        std::promise<void> promise;
        Live live(heldSources(promise));
        SourceGate gate(promise);
        if (nextNamed)
            live.service->prepareNext(blankFreePath(file("next.ogg")));
        QVERIFY(live.openAndPlay(file(nextNamed ? "short.wav" : "long.wav")));
        QCOMPARE(live.send("pause mp3play"), int(MediaOk));
        gate.release();
        QTRY_COMPARE(live.firstBuffers.load(), 1);
        QCOMPARE(live.mode(), QStringLiteral("paused"));
        QTRY_COMPARE(live.outputsHeld.load(), 1);
        if (how == "stop") {
            QCOMPARE(live.send("stop mp3play"), int(MediaOk));
            QCOMPARE(live.mode(), QStringLiteral("stopped"));
            QCOMPARE(live.status("position"), QStringLiteral("0"));
            QVERIFY(live.deviceId() != 0);
        } else {
            QCOMPARE(live.send("close all"), int(MediaOk));
            QCOMPARE(live.deviceId(), 0);
        }
        QTRY_COMPARE(live.outputsHeld.load(), 0);
        QVERIFY(!live.guard([&] { return live.channel->Levels(); }));

        if (nextNamed) {
            live.guard([&] { live.channel->StopAll(); });
            QVERIFY(live.openAndPlay(file("next.ogg")));
        } else if (how == "stop") {
            QCOMPARE(live.send("play mp3play"), int(MediaOk));
        } else {
            QVERIFY(live.openAndPlay(file("short.wav")));
        }
        QCOMPARE(live.mode(), QStringLiteral("playing"));
        QTRY_COMPARE(live.outputTakes.load(), 2);
        if (how == "stop" && !nextNamed) {
            // From the start again: not where it was paused.
            QElapsedTimer since;
            since.start();
            QTRY_VERIFY(ms(live.status("position")) > 0);
            QVERIFY(ms(live.status("position")) <= since.elapsed() + kClockSlackMs);
        } else {
            QVERIFY(live.waitUntilNotPlaying());
            QCOMPARE(live.mode(), QStringLiteral("stopped"));
        }
        QVERIFY(live.guard.longestMs() < kHangBoundMs);
    }

    // A track opened while another played reads its own time and length from the first call on,
    // never those of the track before (the output tells of that one until the pipeline has been
    // reset on the worker).
    void aNewTrackNeverReadsTheTrackBefore() {
        Live live;
        QVERIFY(live.openAndPlay(file("long.wav")));
        QTRY_VERIFY_WITH_TIMEOUT(ms(live.status("position")) >= 1500, kEndDeadlineMs);
        QVERIFY(live.openAndPlay(file("two.wav")));
        QElapsedTimer since;
        since.start();
        while (!since.hasExpired(600)) {
            const qint64 position = ms(live.status("position"));
            QVERIFY2(
                position >= 0 && position <= since.elapsed() + kClockSlackMs,
                qPrintable(
                    QString("%1 ms, %2 ms after the open").arg(position).arg(since.elapsed())));
            const QString length = live.status("length");
            QVERIFY2(length.isEmpty() || ms(length) < 4000, qPrintable(length));
            QTest::qWait(5);
        }
        QVERIFY(live.guard.longestMs() < kHangBoundMs);
    }

    // The length once the file is prerolled; the time played is 0 before the play and the
    // length after the end. (An MP3 without a frame index is left out: the framework knows its
    // length only once it has read a good part of it, and then as an estimate.)
    void lengthAndPositionOfAFile_data() {
        QTest::addColumn<QString>("name");
        for (const char* name : {"two.wav", "two.ogg", "two.flac"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }
    void lengthAndPositionOfAFile() {
        QFETCH(QString, name);
        Live live;
        QVERIFY(openPrerolled(live, file(name)));
        QTRY_VERIFY(!live.status("length").isEmpty());
        const qint64 length = ms(live.status("length"));
        QVERIFY2(std::abs(length - kTwoSecondFileMs) <= 50, qPrintable(QString::number(length)));
        QCOMPARE(live.status("position"), QStringLiteral("0"));
        QCOMPARE(live.send("play mp3play"), int(MediaOk));
        QVERIFY(live.waitUntilNotPlaying());
        QCOMPARE(ms(live.status("length")), length);
        QCOMPARE(ms(live.status("position")), length);
        QVERIFY(live.guard.longestMs() < kHangBoundMs);
    }

    // Until the framework has read the file, its length is unknown: an empty reply, not 0.
    void theLengthIsUnknownUntilTheFileIsRead() {
        std::promise<void> promise;
        Live live(heldSources(promise));
        SourceGate gate(promise);
        QCOMPARE(live.send(kOpen.arg(blankFreePath(file("two.wav")))), int(MediaOk));
        QTRY_COMPARE(live.outputTakes.load(), 1); // the pipeline is on its way
        QString reply = QStringLiteral("untouched");
        QCOMPARE(live.strings->mciSendString("status mp3play length", &reply, 32), int(MediaOk));
        QCOMPARE(reply, QString());
        QCOMPARE(live.mode(), QStringLiteral("not ready"));
        QCOMPARE(live.status("position"), QStringLiteral("0"));
        gate.release();
        QTRY_VERIFY(!live.status("length").isEmpty());
        QVERIFY(std::abs(ms(live.status("length")) - kTwoSecondFileMs) <= 50);
        QVERIFY(live.guard.longestMs() < kHangBoundMs);
    }

    // The knob's gain, set before any track was opened, is what reaches the output: the file's
    // samples times the gain.
    void theGainReachesTheOutput_data() {
        QTest::addColumn<int>("percent");
        QTest::newRow("full") << 100;
        QTest::newRow("80 %") << 80;
        QTest::newRow("half") << 50;
        QTest::newRow("silent") << 0;
    }
    void theGainReachesTheOutput() {
        QFETCH(int, percent);
        SinkPeaks peaks;
        GstEngineOptions options;
        options.onAudioAtSink = peaks.hook();
        Live live(std::move(options));
        live.channel->SetVolume(percent);
        QVERIFY(live.openAndPlay(file("sine.wav")));
        QTRY_VERIFY_WITH_TIMEOUT(peaks.count() >= 20, kEndDeadlineMs);
        const double expected = kAmplitude * volumeGain(percent);
        QVERIFY2(
            peakNear(peaks.medianOfLast(15), expected),
            qPrintable(QString("peak %1, expected %2").arg(peaks.medianOfLast(15)).arg(expected)));
        QVERIFY(peaks.lastAllNear(15, expected, 0.02 * expected + 1e-6));
    }

    // Turned while a track plays, the knob changes the buffers that follow; the next track,
    // on the same pooled player, keeps the gain it was left at.
    void aGainSetDuringPlayChangesTheNextBuffers() {
        SinkPeaks peaks;
        GstEngineOptions options;
        options.onAudioAtSink = peaks.hook();
        Live live(std::move(options));
        QVERIFY(live.openAndPlay(file("sine.wav")));
        QTRY_VERIFY_WITH_TIMEOUT(peaks.count() >= 10, kEndDeadlineMs);
        QVERIFY(peakNear(peaks.medianOfLast(5), kAmplitude));

        for (const int percent : {50, 0, 80}) {
            live.channel->SetVolume(percent);
            const double expected = kAmplitude * volumeGain(percent);
            const int before = peaks.count();
            QTRY_VERIFY2(peaks.count() >= before + 10 &&
                             peaks.lastAllNear(5, expected, 0.02 * expected + 1e-6),
                         qPrintable(QString("%1 %: peak %2, expected %3")
                                        .arg(percent)
                                        .arg(peaks.medianOfLast(5))
                                        .arg(expected)));
        }
        QVERIFY(live.isPlaying());

        live.guard([&] { live.channel->StopAll(); });
        live.channel->SetVolume(50);
        peaks.clear();
        QVERIFY(live.openAndPlay(file("sine mono.wav")));
        QTRY_VERIFY_WITH_TIMEOUT(peaks.count() >= 20, kEndDeadlineMs);
        QVERIFY(
            peaks.lastAllNear(15, kAmplitude * volumeGain(50), 0.02 * kAmplitude * volumeGain(50)));
        QCOMPARE(live.mostOutputsHeld.load(), 1); // one player all along
    }

    // The levels are the root mean square of each channel of what sounds, after the volume
    // (a sine's is 3 dB below its peak); a file of one channel moves both. Nothing before the
    // play, while paused, or after the end.
    void theLevelsFollowWhatSounds_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("percent");
        const double sineDb = 20 * std::log10(kAmplitude / std::sqrt(2.0));
        QTest::addColumn<double>("levelDb");
        QTest::newRow("stereo") << "sine.wav" << 100 << sineDb;
        QTest::newRow("mono") << "sine mono.wav" << 100 << sineDb;
        QTest::newRow("knob at half")
            << "sine.wav" << 50 << sineDb + 20 * std::log10(volumeGain(50));
    }
    void theLevelsFollowWhatSounds() {
        QFETCH(QString, name);
        QFETCH(int, percent);
        QFETCH(double, levelDb);
        Live live;
        const auto levels = [&] { return live.guard([&] { return live.channel->Levels(); }); };
        const auto near = [&](const std::optional<StereoLevel>& l) {
            return l && std::abs(l->leftDb - levelDb) <= 1.0 &&
                   std::abs(l->rightDb - levelDb) <= 1.0;
        };
        live.channel->SetVolume(percent);
        QVERIFY(openPrerolled(live, file(name)));
        QVERIFY(!levels());
        QCOMPARE(live.send("play mp3play"), int(MediaOk));
        QTRY_VERIFY_WITH_TIMEOUT(near(levels()), kEndDeadlineMs);

        QCOMPARE(live.send("pause mp3play"), int(MediaOk));
        QVERIFY(!levels());
        QCOMPARE(live.send("resume mp3play"), int(MediaOk));
        QTRY_VERIFY_WITH_TIMEOUT(near(levels()), kEndDeadlineMs);
        const std::optional<StereoLevel> sounding = levels();
        QVERIFY2(near(sounding), qPrintable(QString("%1 / %2 dB, expected %3")
                                                .arg(sounding ? sounding->leftDb : 0)
                                                .arg(sounding ? sounding->rightDb : 0)
                                                .arg(levelDb)));

        QVERIFY(live.waitUntilNotPlaying());
        QVERIFY(!levels());
        QVERIFY(live.guard.longestMs() < kHangBoundMs);
    }
};

QTEST_GUILESS_MAIN(TestGstAmp)
#include "tst_gstamp.moc"
