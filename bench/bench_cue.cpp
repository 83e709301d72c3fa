// The gap between the end of one queued track and the first audio buffer of the next, through
// the real media service and the cue player driven by its 200 ms poll timer: median over 50
// short tracks. Goal: at most 250 ms (one poll interval plus the open).
//
// A track's end is taken as its first buffer at the sink plus its length: the sink keeps to
// the clock, so the last sample leaves that long after the first. Baseline, measured in the same
// run: one poll interval plus a bare playbin's time to its first buffer on the same file.
#include "core/Model.h"
#include "playback/BlankFreePath.h"
#include "playback/ChannelView.h"
#include "playback/CuePlayer.h"
#include "playback/CueView.h"
#include "playback/MediaChannel.h"
#include "playback/gst/GstBaseline.h"
#include "playback/gst/GstMediaService.h"

#include "BenchReport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <vector>

using namespace tunegrid;
using Clock = std::chrono::steady_clock;
using benchreport::median;

namespace {

constexpr int kTracks = 50;
constexpr double kSeconds = 0.3;

bool makeWav(const QString& path, double seconds) {
    QStringList args{QStringLiteral("-q")};
    args += QProcess::splitCommand(
        QStringLiteral("audiotestsrc num-buffers=%1 samplesperbuffer=441 ! audioconvert ! "
                       "audio/x-raw,rate=44100,channels=2 ! wavenc ! filesink")
            .arg(int(seconds * 100)));
    args += QStringLiteral("location=") + path;
    QProcess p;
    p.start(QStringLiteral("gst-launch-1.0"), args);
    return p.waitForFinished(30000) && p.exitCode() == 0;
}

// The main window reduced to its poll timer.
class TimerView : public CueView, public ChannelView {
public:
    QTimer poll;
    void addCueLine(const QString&) override {}
    void removeCueLine(int) override {}
    void clearCueLines() override {}
    bool isCueListVisible() const override { return false; }
    void showCueList() override {}
    void hideCueList() override {}
    void setCueSheetTimerEnabled(bool) override {}
    void setAmpCaption(const QString&) override {}
    void PlaceSpinner() override {}
    void showCdFrame(int) override {}
    void hideCdFrame(int) override {}
    void setPollTimerEnabled(bool enabled) override {
        if (enabled && !poll.isActive())
            poll.start();
        else if (!enabled)
            poll.stop();
    }
};

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString wav = dir.filePath(QStringLiteral("short.wav"));
    if (!makeWav(wav, kSeconds)) {
        std::fprintf(stderr, "bench_cue: could not make the test file\n");
        return 1;
    }

    std::mutex mutex;
    std::vector<Clock::time_point> firsts;
    GstServiceOptions options;
    options.onFirstBufferAtSink = [&] {
        std::lock_guard lock(mutex);
        firsts.push_back(Clock::now());
    };
    std::unique_ptr<MediaService> service = createGstMediaService(std::move(options));
    Model model;
    model.Grid.Rows = 10;
    model.Grid.Columns = 3;
    model.extendForPage();
    model.Tracks[0] = TrackEntry{QStringLiteral("short"), wav, 0};
    TimerView view;
    view.poll.setInterval(CuePlayer::kPollIntervalMs);
    MediaChannel channel(*service, view, model.Grid);
    CuePlayer cue(model, channel, view);
    QObject::connect(&view.poll, &QTimer::timeout, [&cue] { cue.pollTick(); });

    // One track first: loads the plugins and learns the sound output.
    cue.PlayCell(0);
    QElapsedTimer deadline;
    deadline.start();
    while ((view.poll.isActive() || cue.queuedCount() > 0) && deadline.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    {
        std::lock_guard lock(mutex);
        firsts.clear();
    }

    for (int i = 0; i < kTracks; ++i)
        cue.Append(0);
    cue.StopPlaying(); // starts the first queued track
    deadline.restart();
    while ((view.poll.isActive() || cue.queuedCount() > 0) && deadline.elapsed() < 120000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    channel.StopAll();

    std::vector<double> gaps;
    {
        std::lock_guard lock(mutex);
        for (size_t i = 1; i < firsts.size(); ++i) {
            const double ms =
                std::chrono::duration<double, std::milli>(firsts[i] - firsts[i - 1]).count();
            gaps.push_back(ms - kSeconds * 1000);
        }
    }

    std::vector<double> bare;
    const QString uri = blankFreePath(wav);
    for (int i = 0; i < 15; ++i)
        if (const double ms = barePlaybinFirstBufferMs(uri, BareSink::SameAsService, 5000); ms >= 0)
            bare.push_back(ms);

    const double gap = median(gaps);
    const double base = CuePlayer::kPollIntervalMs + median(bare);
    std::printf("queue advance: end of track -> first buffer of the next: median %.1f ms over "
                "%zu gaps (min %.1f, max %.1f); goal <= 250 ms\n",
                gap, gaps.size(), gaps.empty() ? 0.0 : *std::min_element(gaps.begin(), gaps.end()),
                gaps.empty() ? 0.0 : *std::max_element(gaps.begin(), gaps.end()));
    std::printf("baseline: one poll interval (%d ms) + bare playbin first buffer (median %.1f ms) "
                "= %.1f ms; ratio %.2f\n",
                CuePlayer::kPollIntervalMs, median(bare), base, base > 0 ? gap / base : 0.0);
    const bool whole = gaps.size() + 1 == size_t(kTracks);
    char note[96];
    std::snprintf(note, sizeof note, "%zu gaps; baseline: one poll + bare playbin first buffer",
                  gaps.size());
    benchreport::result("Gap between queued tracks", gap, "ms", base, "<= 250 ms",
                        whole && gap >= 0 && gap <= 250, note);
    return whole ? 0 : 2;
}
