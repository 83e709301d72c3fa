// Processor time of overlapping queued tracks, against following them without a gap, in the same
// run. One media service plays a queue of six 14-second 16-bit WAVs at 44.1 kHz, tones of
// 400 and 700 Hz taking turns, as the queue hands them on (the next one named while one plays,
// opened when it reads as ended): once with a 6-second overlap, once with none. Every second of
// the one with the overlap after the first file's first eight is either an overlap or one of the
// two seconds before one, which is where the outgoing file's tail is decoded into memory (the
// decoders run ahead of what is heard); each measured stretch is those two seconds and the
// overlap after them. The stretch of the same files' content without an overlap (the outgoing
// file's last eight seconds and the next one's first six) is the baseline. Both are the
// process's processor time (getrusage) over the stretch, as a share of one core, the median of
// the five stretches of each run.
//
// The stretches are placed from what reaches the sink: where the two tones sound together, and
// without the overlap, where one tone gives way to the other. A run with the overlap in which
// the two tones did not sound together for (nearly) the whole overlap at every change of track,
// or one without it in which they did, fails rather than reporting a ratio of the wrong things.
// Goal: a ratio of at most 2.
#include "playback/BlankFreePath.h"
#include "playback/gst/GstMediaEngine.h"

#include "BenchReport.h"
#include "TestAudio.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <mutex>
#include <numbers>
#include <string>
#include <sys/resource.h>
#include <vector>

using namespace tunegrid;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kFiles = 6;
constexpr int kSegueMs = 6000;
constexpr int kLeadMs = 2000; // before each overlap, where its tail is read
constexpr double kFileSeconds = (2.0 * kSegueMs + kLeadMs) / 1000;
constexpr double kTones[] = {400, 700};
constexpr double kAmplitude = 0.5;
constexpr int kRate = 48000; // the output's fixed format
constexpr std::size_t kStretch = kRate / 100;
constexpr int kDeadlineMs = 30000;
const QString kAlias = QStringLiteral("mp3play");

std::int64_t nowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
        .count();
}

double processCpuSeconds() {
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// The left channel of what reached the sink, and when each buffer of it arrived.
struct Sink {
    std::mutex mutex;
    std::vector<float> left;
    std::vector<std::pair<std::size_t, std::int64_t>> arrivals; // first frame, wall time

    void take(const float* samples, std::size_t count) {
        const std::int64_t at = nowNs();
        std::lock_guard lock(mutex);
        arrivals.emplace_back(left.size(), at);
        for (std::size_t i = 0; i + 1 < count; i += 2)
            left.push_back(samples[i]);
    }
    // When the buffer holding `frame` arrived.
    std::int64_t arrivalOf(std::size_t frame) const {
        auto it = std::upper_bound(arrivals.begin(), arrivals.end(), frame,
                                   [](std::size_t f, const auto& a) { return f < a.first; });
        return it == arrivals.begin() ? arrivals.front().second : std::prev(it)->second;
    }
};

// The process's processor time, read every few milliseconds on the main thread.
struct CpuLog {
    std::vector<std::pair<std::int64_t, double>> reads; // wall time, seconds of processor time

    void read() { reads.emplace_back(nowNs(), processCpuSeconds()); }
    double at(std::int64_t t) const {
        auto it = std::lower_bound(reads.begin(), reads.end(), t,
                                   [](const auto& r, std::int64_t v) { return r.first < v; });
        if (it == reads.begin())
            return it->second;
        if (it == reads.end())
            return reads.back().second;
        const auto& [t1, c1] = *it;
        const auto& [t0, c0] = *std::prev(it);
        return c0 + (c1 - c0) * double(t - t0) / double(std::max<std::int64_t>(t1 - t0, 1));
    }
    double percentOver(std::int64_t from, std::int64_t to) const {
        return 100.0 * (at(to) - at(from)) / (double(to - from) / 1e9);
    }
};

// The amplitude of the sine of `hz` in the 10 ms stretch at `at` (Goertzel); the tones fill a
// stretch with whole cycles, so that one does not leak into the other's figure.
double toneAmplitude(const std::vector<float>& s, std::size_t at, double hz) {
    const double k = 2 * std::cos(2 * std::numbers::pi * hz / kRate);
    double s1 = 0;
    double s2 = 0;
    for (std::size_t i = at; i < at + kStretch; ++i) {
        const double s0 = s[i] + k * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    return 2 * std::sqrt(std::max(s1 * s1 + s2 * s2 - k * s1 * s2, 0.0)) / double(kStretch);
}

// Which tones sound in each 10 ms stretch: bit 0 the first, bit 1 the second.
std::vector<int> tonesHeard(const std::vector<float>& left) {
    std::vector<int> heard;
    for (std::size_t at = 0; at + kStretch <= left.size(); at += kStretch)
        heard.push_back((toneAmplitude(left, at, kTones[0]) > 0.01 ? 1 : 0) |
                        (toneAmplitude(left, at, kTones[1]) > 0.01 ? 2 : 0));
    return heard;
}

void runEventsMs(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

struct Run {
    std::vector<double> percents;   // each stretch
    std::vector<double> overlapsMs; // both tones heard together, at each change of track
    bool playedThrough = true;
};

// Plays the queue with `segueMs` of overlap, reading the processor time all the while.
Run playQueue(const std::vector<QString>& files, int segueMs) {
    Sink sink;
    GstEngineOptions options;
    options.onAudioAtSink = [&sink](const float* s, std::size_t n) { sink.take(s, n); };
    std::unique_ptr<MediaEngine> engine = createGstMediaEngine(std::move(options));
    engine->setSegue(segueMs);
    CpuLog cpu;
    Run run;
    const auto waitFor = [&](const auto& done) {
        const auto deadline = Clock::now() + std::chrono::milliseconds(kDeadlineMs);
        while (!done() && Clock::now() < deadline) {
            runEventsMs(10);
            cpu.read();
        }
        return done();
    };
    const auto ended = [&] { return engine->mode(kAlias) == MediaMode::Stopped; };
    cpu.read();
    for (int i = 0; i < kFiles; ++i) {
        if (i > 0) {
            run.playedThrough = run.playedThrough && waitFor(ended);
            engine->closeAll();
        }
        if (engine->open(kAlias, blankFreePath(files[i]), files[i]) != MediaOk ||
            engine->play(kAlias) != MediaOk) {
            run.playedThrough = false;
            break;
        }
        engine->prepareNext(i + 1 < kFiles ? blankFreePath(files[i + 1]) : QString());
    }
    // The last file is heard as far as its share of the last stretch, and a little more.
    const auto lastHeard = Clock::now();
    waitFor([&] { return Clock::now() - lastHeard > std::chrono::milliseconds(kSegueMs + 300); });
    engine->closeAll();
    engine.reset();

    std::lock_guard lock(sink.mutex);
    const std::vector<int> heard = tonesHeard(sink.left);
    const auto timeOf = [&](std::size_t stretch) { return sink.arrivalOf(stretch * kStretch); };
    const std::int64_t lead = std::int64_t(kLeadMs) * 1000000;
    const std::int64_t segue = std::int64_t(kSegueMs) * 1000000;
    for (std::size_t i = 0; i < heard.size();) {
        if (segueMs > 0 && heard[i] == 3) {
            std::size_t end = i;
            while (end < heard.size() && heard[end] == 3)
                ++end;
            run.overlapsMs.push_back(double(end - i) * 10);
            run.percents.push_back(cpu.percentOver(timeOf(i) - lead, timeOf(end)));
            i = end;
        } else if (segueMs == 0 && i > 0 && heard[i] != 0 && heard[i - 1] != 0 &&
                   heard[i] != heard[i - 1] && heard[i] != 3) {
            // One tone gave way to the other: a change of track, perhaps with a stretch that
            // held the end of one and the start of the next.
            std::size_t from = i;
            while (from > 0 && heard[from - 1] == 3)
                --from;
            run.overlapsMs.push_back(double(i - from) * 10);
            const std::int64_t change = timeOf(i);
            run.percents.push_back(cpu.percentOver(change - segue - lead, change + segue));
            ++i;
        } else {
            ++i;
        }
    }
    return run;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    std::vector<QString> files;
    bool made = dir.isValid();
    for (int i = 0; made && i < kFiles; ++i) {
        files.push_back(dir.filePath(QStringLiteral("tone%1.wav").arg(i)));
        // Copies of the first two: the decoding is the same, the names (and so the queue's
        // files) differ.
        made = i < 2 ? testaudio::makeSineWave(files[i], kFileSeconds, kTones[i % 2], kAmplitude, 2,
                                               44100)
                     : QFile::copy(files[i % 2], files[i]);
    }
    if (!made) {
        std::fprintf(stderr, "bench_segue: could not make the test files\n");
        return 1;
    }
    const Run overlapped = playQueue(files, kSegueMs);
    const Run plain = playQueue(files, 0);

    const auto show = [](const char* what, const Run& run) {
        std::printf("  %s:", what);
        for (std::size_t i = 0; i < run.percents.size(); ++i)
            std::printf(" %.3f %% (tones together %.0f ms)", run.percents[i], run.overlapsMs[i]);
        std::printf("\n");
    };
    std::printf("processor time over each change of track, %% of one core:\n");
    show("overlap of 6 s", overlapped);
    show("without overlap", plain);
    const int changes = kFiles - 1;
    bool overlapHeard = int(overlapped.overlapsMs.size()) == changes;
    for (double ms : overlapped.overlapsMs)
        overlapHeard = overlapHeard && ms >= 0.95 * kSegueMs && ms <= kSegueMs + 30;
    bool plainClean = int(plain.overlapsMs.size()) == changes;
    for (double ms : plain.overlapsMs)
        plainClean = plainClean && ms <= 10;
    const bool played = overlapped.playedThrough && plain.playedThrough;
    const double with = benchreport::median(overlapped.percents);
    const double without = benchreport::median(plain.percents);
    const double ratio = without > 0 ? with / without : -1;
    std::printf("  median: %.3f %% against %.3f %%\n", with, without);
    const std::string note =
        std::string(played ? "" : "A TRACK DID NOT PLAY THROUGH; ") +
        (overlapHeard ? "" : "THE OVERLAP WAS NOT HEARD WHOLE AT EVERY CHANGE; ") +
        (plainClean ? "" : "THE BASELINE'S TRACKS DID NOT FOLLOW CLEANLY; ") +
        "six 14 s 16-bit WAVs queued, 5 changes of track each; stretch: the overlap and the 2 s "
        "before it (the tail decoded); baseline: the same files' content with no overlap";
    const bool valid = played && overlapHeard && plainClean;
    benchreport::result("CPU while overlapping queued tracks (6 s) vs following without a gap",
                        with, "% core", without, "ratio <= 2.0",
                        valid && ratio >= 0 && ratio <= 2.0, note);
    return valid ? 0 : 2;
}
