// How soon a fade asked for starts, as it reaches the sink: the buffers that reach the sink after
// the fadeOut call and before the first one that has started to fall, and the time from the
// call to that buffer. A steady 440 Hz sine plays through one media service on the output the
// machine has; 25 times, 300 to 550 ms after the track started (so that the call lands anywhere
// within a buffer), fadeOut asks for an 800 ms fade. The level of a buffer is the peak of its
// last 5 ms, against the same figure of the buffers before the call; a buffer 0.2 dB or more
// below it has started to fall (the fade falls about 0.075 dB a millisecond, so any buffer
// longer than 8 ms that carries the fade's start shows it).
//
// A fade can start no sooner than the next buffer the output takes in after the call: the one
// that is on its way to the sink when the call comes may already be past the stage that fades.
// Hence the goals: at most one buffer before the fade starts, in every one of the 25, and a
// median time from the call no longer than one buffer lasts, which is the baseline (the median
// length of the buffers that reached the sink in the same run). A run in which some fade was
// never seen to fall fails.
#include "playback/BlankFreePath.h"
#include "playback/gst/GstMediaEngine.h"

#include "BenchReport.h"
#include "TestAudio.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

using namespace tunegrid;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kFades = 25;
constexpr int kFadeMs = 800;
constexpr int kRate = 48000; // the output's fixed format
constexpr std::size_t kTailFrames = kRate / 200;
constexpr double kFallDb = 0.2;
const QString kAlias = QStringLiteral("mp3play");

struct Buffer {
    Clock::time_point arrived;
    std::size_t frames = 0;
    double tailPeakDb = -200; // the peak of its last 5 ms, left channel
};

struct Sink {
    std::mutex mutex;
    std::vector<Buffer> buffers;

    void take(const float* samples, std::size_t count) {
        Buffer b{Clock::now(), count / 2, -200};
        float peak = 0;
        for (std::size_t f = b.frames > kTailFrames ? b.frames - kTailFrames : 0; f < b.frames; ++f)
            peak = std::max(peak, std::abs(samples[2 * f]));
        b.tailPeakDb = peak > 0 ? 20 * std::log10(double(peak)) : -200;
        std::lock_guard lock(mutex);
        buffers.push_back(b);
    }
};

void runEventsMs(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

struct Fade {
    int buffersBefore = -1; // -1: never seen to fall
    double ms = -1;
};

// One track started, a fade asked `afterMs` later, what reached the sink meanwhile read.
Fade oneFade(MediaEngine& engine, Sink& sink, const QString& file, int afterMs,
             std::vector<double>& bufferMs) {
    {
        std::lock_guard lock(sink.mutex);
        sink.buffers.clear();
    }
    Fade fade;
    if (engine.open(kAlias, blankFreePath(file), file) != MediaOk || engine.play(kAlias) != MediaOk)
        return fade;
    runEventsMs(afterMs);
    const Clock::time_point asked = Clock::now();
    engine.fadeOut(kAlias, kFadeMs);
    runEventsMs(150);
    engine.closeAll();

    std::lock_guard lock(sink.mutex);
    std::vector<double> steady;
    std::size_t i = 0;
    for (; i < sink.buffers.size() && sink.buffers[i].arrived < asked; ++i) {
        steady.push_back(sink.buffers[i].tailPeakDb);
        bufferMs.push_back(double(sink.buffers[i].frames) * 1000.0 / kRate);
    }
    if (steady.size() < 3)
        return fade;
    const double level = benchreport::median(steady);
    for (std::size_t j = i; j < sink.buffers.size(); ++j) {
        if (sink.buffers[j].tailPeakDb <= level - kFallDb) {
            fade.buffersBefore = int(j - i);
            fade.ms =
                std::chrono::duration<double, std::milli>(sink.buffers[j].arrived - asked).count();
            break;
        }
    }
    return fade;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("steady.wav"));
    if (!dir.isValid() || !testaudio::makeSineWave(file, 5, 440, 0.5, 2, 44100)) {
        std::fprintf(stderr, "bench_fadestart: could not make the test file\n");
        return 1;
    }
    Sink sink;
    GstEngineOptions options;
    options.onAudioAtSink = [&sink](const float* s, std::size_t n) { sink.take(s, n); };
    std::unique_ptr<MediaEngine> engine = createGstMediaEngine(std::move(options));

    std::vector<double> buffersBefore;
    std::vector<double> delaysMs;
    std::vector<double> bufferMs;
    int unseen = 0;
    int mostBefore = 0;
    for (int i = 0; i < kFades; ++i) {
        // Spread over a quarter of a second: the call lands at every point of a buffer.
        const Fade fade = oneFade(*engine, sink, file, 300 + (i * 37) % 250, bufferMs);
        if (fade.buffersBefore < 0) {
            ++unseen;
            continue;
        }
        buffersBefore.push_back(fade.buffersBefore);
        delaysMs.push_back(fade.ms);
        mostBefore = std::max(mostBefore, fade.buffersBefore);
    }
    const double delay = benchreport::median(delaysMs);
    const double buffer = benchreport::median(bufferMs);
    std::printf("the fade's start at the sink, %d fades of %d ms (%d never seen to fall):\n",
                kFades, kFadeMs, unseen);
    std::printf("  buffers before it: median %.1f, most %d\n", benchreport::median(buffersBefore),
                mostBefore);
    std::printf("  from the call: median %.2f ms, longest %.2f ms; a buffer lasts %.2f ms\n", delay,
                delaysMs.empty() ? -1 : *std::max_element(delaysMs.begin(), delaysMs.end()),
                buffer);
    const bool seen = unseen == 0 && !delaysMs.empty();
    char count[96];
    std::snprintf(count, sizeof count, "%d of %d fades seen falling at the sink; median %.1f",
                  kFades - unseen, kFades, benchreport::median(buffersBefore));
    benchreport::result("Fade start: buffers at the sink after the call before it falls (most)",
                        mostBefore, "buffers", -1, "<= 1", seen && mostBefore <= 1,
                        std::string(seen ? "" : "A FADE WAS NEVER SEEN; ") + count);
    benchreport::result("Fade start: call to the first falling buffer at the sink", delay, "ms",
                        buffer, "ratio <= 1", seen && delay <= buffer,
                        std::string(seen ? "" : "A FADE WAS NEVER SEEN; ") +
                            "median of the fades; baseline: how long one buffer at the sink "
                            "lasts (median)");
    return seen ? 0 : 2;
}
