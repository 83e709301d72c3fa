// Start-up of a track and the cost of one poll.
//
// Start-up: from OpenTrack + PlayTrack to the first audio buffer at the sink, against a bare
// playbin built and set to PLAYING on the same file in the same run (with the sink the service
// uses, and with playbin's own automatic sink). Goal: ratio <= 1.1.
// First click: in a new process, the first OpenTrack + PlayTrack after the start (with the
// warm-up the program runs once its window shows, and a second later, as a hand is no quicker)
// to the first buffer, against a later click of the same process after the same second's pause.
// Goal: ratio <= 1.2. Clicks straight after one another are printed beside it: they find the
// machine busy already, which no click of a hand does.
// Memory: resident memory after 10,000 open/play/close rounds through the real media service,
// against the figure after a warm-up of 500 rounds. Goal: growth <= 2 MB.
// Poll: one IsPlaying on a playing track, against the channel over the tests' fake service,
// which answers at once. Goal: well under 1 ms.
#include "core/GridState.h"
#include "playback/BlankFreePath.h"
#include "playback/MediaChannel.h"
#include "playback/gst/GstMediaEngine.h"

#include "BenchReport.h"
#include "FakeChannelView.h"
#include "FakeMediaEngine.h"
#include "GstBaseline.h"
#include "ProcessProbes.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

using namespace tunegrid;
using Clock = std::chrono::steady_clock;
using benchreport::median;

namespace {

constexpr int kRuns = 25;

bool makeTone(const QString& path, const QString& encoder, double seconds) {
    QStringList args{QStringLiteral("-q")};
    args += QProcess::splitCommand(
        QStringLiteral("audiotestsrc num-buffers=%1 samplesperbuffer=1024 ! audioconvert ! "
                       "audio/x-raw,rate=44100,channels=2 ! %2 ! filesink")
            .arg(int(seconds * 44100 / 1024))
            .arg(encoder));
    args += QStringLiteral("location=") + path;
    QProcess p;
    p.start(QStringLiteral("gst-launch-1.0"), args);
    return p.waitForFinished(30000) && p.exitCode() == 0;
}

struct FirstBuffer {
    std::mutex mutex;
    std::condition_variable signal;
    bool arrived = false;
    Clock::time_point at;

    void reset() {
        std::lock_guard lock(mutex);
        arrived = false;
    }
    void mark() {
        {
            std::lock_guard lock(mutex);
            if (arrived)
                return;
            at = Clock::now();
            arrived = true;
        }
        signal.notify_all();
    }
    bool wait(Clock::time_point* when) {
        std::unique_lock lock(mutex);
        if (!signal.wait_for(lock, std::chrono::seconds(5), [this] { return arrived; }))
            return false;
        *when = at;
        return true;
    }
};

// The real media service with a channel over it, telling of each first buffer at its sink.
struct LiveChannel {
    static std::unique_ptr<MediaEngine> make(FirstBuffer& first) {
        GstEngineOptions options;
        options.onFirstBufferAtSink = [&first] { first.mark(); };
        return createGstMediaEngine(std::move(options));
    }
    FirstBuffer first;
    std::unique_ptr<MediaEngine> service = make(first);
    FakeChannelView view;
    GridState grid;
    MediaChannel channel{*service, view, grid};
};

void benchStart(const char* label, const QString& path) {
    LiveChannel live;
    FirstBuffer& first = live.first;
    MediaChannel& channel = live.channel;
    const QString uri = blankFreePath(path);

    std::vector<double> ours, bareSame, bareDefault, callsOnCaller, stopOnCaller;
    for (int run = -1; run < kRuns; ++run) { // run -1 warms caches and probes the outputs
        // Alternate which goes first, so that drift of a shared machine falls on both.
        double same = -1;
        if (run % 2)
            same = barePlaybinFirstBufferMs(uri, BareSink::SameAsService, 5000);
        first.reset();
        const Clock::time_point start = Clock::now();
        channel.OpenTrack(path);
        channel.PlayTrack();
        const Clock::time_point returned = Clock::now();
        Clock::time_point at;
        const bool ok = first.wait(&at);
        const Clock::time_point stopping = Clock::now();
        channel.StopAll();
        const Clock::time_point stopped = Clock::now();
        if (run % 2 == 0)
            same = barePlaybinFirstBufferMs(uri, BareSink::SameAsService, 5000);
        const double deflt = barePlaybinFirstBufferMs(uri, BareSink::Default, 5000);
        if (run < 0)
            continue;
        callsOnCaller.push_back(
            std::chrono::duration<double, std::milli>(returned - start).count());
        stopOnCaller.push_back(
            std::chrono::duration<double, std::milli>(stopped - stopping).count());
        if (ok)
            ours.push_back(std::chrono::duration<double, std::milli>(at - start).count());
        if (same >= 0)
            bareSame.push_back(same);
        if (deflt >= 0)
            bareDefault.push_back(deflt);
    }
    const double o = median(ours), s = median(bareSame), d = median(bareDefault);
    std::printf("start-up %-4s OpenTrack+PlayTrack -> first buffer: median %.2f ms (%zu runs)\n",
                label, o, ours.size());
    std::printf("start-up %-4s bare playbin, same sink:              median %.2f ms  ratio %.2f\n",
                label, s, s > 0 ? o / s : 0.0);
    std::printf("start-up %-4s bare playbin, automatic sink:         median %.2f ms  ratio %.2f\n",
                label, d, d > 0 ? o / d : 0.0);
    // What the GUI thread itself spends: the calls return before the pipeline has started.
    std::printf("start-up %-4s time in OpenTrack+PlayTrack: median %.3f ms, max %.3f ms; "
                "StopAll while playing: median %.3f ms, max %.3f ms\n",
                label, median(callsOnCaller),
                *std::max_element(callsOnCaller.begin(), callsOnCaller.end()), median(stopOnCaller),
                *std::max_element(stopOnCaller.begin(), stopOnCaller.end()));
    benchreport::result(std::string("OpenTrack+PlayTrack to first buffer, ") + label, o, "ms", s,
                        "ratio <= 1.1", o > 0 && s > 0 && o / s <= 1.1,
                        "baseline: bare playbin, same sink");
}

// One click on an idle player: milliseconds to the first buffer, or -1.
double clickMs(MediaChannel& channel, FirstBuffer& first, const QString& path) {
    first.reset();
    const Clock::time_point start = Clock::now();
    channel.OpenTrack(path);
    channel.PlayTrack();
    Clock::time_point at;
    const bool ok = first.wait(&at);
    channel.StopAll();
    return ok ? std::chrono::duration<double, std::milli>(at - start).count() : -1;
}

// How long a hand takes at least between two clicks, and between the window showing and the
// first click.
constexpr unsigned long kPauseMs = 1000;

std::vector<double> played(const std::vector<double>& ms) {
    std::vector<double> kept;
    std::copy_if(ms.begin(), ms.end(), std::back_inserter(kept), [](double v) { return v >= 0; });
    return kept;
}

// Run in a new process: prints "clicks <first> <after a pause> <straight after another>", the
// last two medians of the later clicks.
int firstClickChild(const QString& path, bool warm) {
    LiveChannel live;
    FirstBuffer& first = live.first;
    MediaChannel& channel = live.channel;
    if (warm)
        channel.WarmUp({path});
    QThread::msleep(kPauseMs);
    const double firstMs = clickMs(channel, first, path);
    std::vector<double> afterPause, backToBack;
    for (int i = 0; i < 5; ++i) {
        QThread::msleep(kPauseMs);
        afterPause.push_back(clickMs(channel, first, path));
        backToBack.push_back(clickMs(channel, first, path));
    }
    std::printf("clicks %.3f %.3f %.3f\n", firstMs, median(played(afterPause)),
                median(played(backToBack)));
    return firstMs >= 0 ? 0 : 1;
}

void benchFirstClick(const char* self, const QString& path) {
    std::vector<double> firsts, afterPause, backToBack, colds;
    for (int run = 0; run < 16; ++run) {
        const bool warm = run % 8 != 7; // every eighth without the warm-up, for comparison
        QProcess child;
        child.start(
            QString::fromLocal8Bit(self),
            {warm ? QStringLiteral("--first-click") : QStringLiteral("--cold-click"), path});
        if (!child.waitForFinished(60000) || child.exitCode() != 0)
            continue;
        const QStringList w = QString::fromUtf8(child.readAllStandardOutput())
                                  .section(QStringLiteral("clicks "), 1)
                                  .split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (w.size() < 3)
            continue;
        (warm ? firsts : colds).push_back(w[0].toDouble());
        if (warm) {
            afterPause.push_back(w[1].toDouble());
            backToBack.push_back(w[2].toDouble());
        }
    }
    const double f = median(firsts), p = median(afterPause), b = median(backToBack),
                 c = median(colds);
    std::printf("first click after the start -> first buffer: median %.2f ms over %zu starts; a "
                "later click after the same pause %.2f ms, ratio %.2f; clicks straight after "
                "another %.2f ms, ratio %.2f; without the warm-up %.2f ms\n",
                f, firsts.size(), p, p > 0 ? f / p : 0.0, b, b > 0 ? f / b : 0.0, c);
    char note[200];
    std::snprintf(note, sizeof note,
                  "baseline: a later click after the same %lu ms pause, same process; mp3, "
                  "warm-up as after the window shows; clicks straight after another %.2f ms",
                  kPauseMs, b);
    benchreport::result("First click after start to first buffer", f, "ms", p, "ratio <= 1.2",
                        f > 0 && p > 0 && f / p <= 1.2, note);
}

void benchMemory(const QString& path) {
    LiveChannel live;
    FirstBuffer& first = live.first;
    MediaChannel& channel = live.channel;
    int played = 0;
    for (int i = 0; i < 500; ++i)
        played += clickMs(channel, first, path) >= 0 ? 1 : 0;
    const qint64 warm = probes::residentKiB();
    const qint64 heapWarm = probes::heapInUseKiB();
    constexpr int kRounds = 10000;
    for (int i = 0; i < kRounds; ++i)
        played += clickMs(channel, first, path) >= 0 ? 1 : 0;
    const qint64 end = probes::residentKiB();
    const qint64 heapEnd = probes::heapInUseKiB();
    const double growthMiB = double(end - warm) / 1024;
    std::printf("resident memory over %d open/play/close rounds: %lld -> %lld KiB after a warm-up "
                "of 500 (%.2f MiB, %.3f KiB a round); %d rounds played\n",
                kRounds, static_cast<long long>(warm), static_cast<long long>(end), growthMiB,
                double(end - warm) / kRounds, played);
    // Growth here is memory still held; resident growth without it is the allocator's keeping.
    std::printf("heap in use over the same rounds: %lld -> %lld KiB (%.3f KiB a round)\n",
                static_cast<long long>(heapWarm), static_cast<long long>(heapEnd),
                double(heapEnd - heapWarm) / kRounds);
    benchreport::result("Resident growth over 10,000 tracks", growthMiB, "MiB", double(warm) / 1024,
                        "<= 2 MiB", played == kRounds + 500 && growthMiB <= 2,
                        "baseline: resident after a warm-up of 500 tracks");
}

double nsPerIsPlaying(MediaChannel& channel, int calls) {
    std::vector<double> batches;
    for (int b = 0; b < 21; ++b) {
        QElapsedTimer t;
        t.start();
        int playing = 0;
        for (int i = 0; i < calls; ++i)
            playing += channel.IsPlaying() ? 1 : 0;
        batches.push_back(double(t.nsecsElapsed()) / calls);
        if (playing != calls)
            return -1;
    }
    return median(batches);
}

void benchPoll(const QString& longFile) {
    std::unique_ptr<MediaEngine> service = createGstMediaEngine();
    FakeChannelView view;
    GridState grid;
    MediaChannel channel(*service, view, grid);
    channel.OpenTrack(longFile);
    channel.PlayTrack();
    QThread::msleep(100); // past the start: the bus carries what a playing pipeline posts
    const double live = nsPerIsPlaying(channel, 200);
    channel.StopAll();

    // A device that plays without sound and answers at once: the channel's own share.
    FakeMediaEngine fake;
    MediaChannel bare(fake, view, grid);
    bare.OpenTrack(longFile);
    const double base = nsPerIsPlaying(bare, 200);
    std::printf("IsPlaying on a playing track: median %.2f us per call; channel over the test "
                "fake %.2f us; ratio %.2f (goal: well under 1000 us)\n",
                live / 1000, base / 1000, base > 0 ? live / base : 0.0);
    benchreport::result("IsPlaying on a playing track", live / 1000, "us", base / 1000, "< 1000 us",
                        live >= 0 && live < 1e6, "baseline: the channel over the test fake");
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    if (argc == 3 &&
        (std::strcmp(argv[1], "--first-click") == 0 || std::strcmp(argv[1], "--cold-click") == 0))
        return firstClickChild(QString::fromLocal8Bit(argv[2]),
                               std::strcmp(argv[1], "--first-click") == 0);
    QTemporaryDir dir;
    const QString mp3 = dir.filePath(QStringLiteral("short.mp3"));
    const QString wav = dir.filePath(QStringLiteral("short.wav"));
    const QString longWav = dir.filePath(QStringLiteral("long.wav"));
    if (!makeTone(mp3, QStringLiteral("lamemp3enc ! id3v2mux"), 1.0) ||
        !makeTone(wav, QStringLiteral("wavenc"), 1.0) ||
        !makeTone(longWav, QStringLiteral("wavenc"), 10.0)) {
        std::fprintf(stderr, "bench_playback: could not make the test files\n");
        return 1;
    }
    benchStart("mp3", mp3);
    benchStart("wav", wav);
    benchFirstClick(argv[0], mp3);
    benchMemory(wav);
    benchPoll(longWav);
    return 0;
}
