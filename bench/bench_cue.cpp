// The gap between the end of one queued track and the first audio buffer of the next, through
// the real media service and the cue player as the main window drives it (the service's word of
// the end, the 200 ms poll as the safety net): median over 49 gaps of 50 tracks. Three ways:
// - 1.5 s tracks queued at once;
// - 1.0 s tracks, each queued 300 ms after the one before started, as a hand queues the next
//   while a short track plays (the framework reads a second ahead, so such a track is read
//   through before the next is named, and the next opens when the track ends);
// - 0.5 s tracks, each queued 400 ms after the one before started: in its last 100 ms, read
//   through, so the next file is not handed to the stream but opened when the track ends.
// Goal: at most 15 ms.
//
// A track's end is taken as its first buffer at the sink plus its length: the sink keeps to
// the clock, so the last sample leaves that long after the first. Baseline, measured in the same
// run: a bare playbin on the same file and sink, handed the file again at each about-to-finish.
//
// The same three rows are measured at a real desktop sound server (a private PipeWire with a
// null sink, tests/e2e/lib/sound_server.sh), from what its sink's monitor recorded: the end of
// one tone to the start of the next, two pitches taking turns so that each tone stands apart.
// A fourth row there hands each track on to one of another format (WAV, Ogg Vorbis and FLAC in
// turn), where the output converts anew. Every row also counts the dropouts heard within the
// tones, and meets its goal only with none. Goal: at most 30 ms. These rows are left out when no
// such server can start here.
#include "core/Model.h"
#include "playback/BlankFreePath.h"
#include "playback/ChannelView.h"
#include "playback/CuePlayer.h"
#include "playback/CueView.h"
#include "playback/MediaChannel.h"
#include "playback/gst/GstMediaEngine.h"

#include "AtSoundServer.h"
#include "BenchReport.h"
#include "GstBaseline.h"
#include "MonitorRecorder.h"
#include "ToneAnalysis.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

using namespace tunegrid;
using Clock = std::chrono::steady_clock;
using benchreport::median;

namespace {

constexpr int kTracks = 50;
constexpr int kTracksAtServer = 20;
constexpr double kSeconds = 1.5; // the rows queued at once, and the baseline's file

// One way of queueing: tracks of `seconds`, queued at once when `queuedAfterMs` is 0, else each
// that long after the one before started.
struct Way {
    double seconds;
    int queuedAfterMs;
    const char* atSink; // null: measured at the sound server only
    const char* atServer;
    bool mixedFormats = false; // at the server: WAV, Ogg Vorbis and FLAC taking turns
};
constexpr Way kWays[] = {
    {kSeconds, 0, "Gap between queued tracks", "Gap between queued tracks at a sound server"},
    {1.0, 300, "Gap between queued tracks, 1.0 s each, queued 300 ms into the one before",
     "Gap between queued tracks at a sound server, 1.0 s each, queued 300 ms into the one before"},
    {0.5, 400, "Gap between queued tracks, 0.5 s each, queued in the last 100 ms of the one before",
     "Gap between queued tracks at a sound server, 0.5 s each, queued in the last 100 ms of the "
     "one before"},
    {kSeconds, 0, nullptr,
     "Gap between queued tracks at a sound server, WAV, Ogg and FLAC taking turns", true},
};

// A tone of `seconds` at `pitch`, as WAV, Ogg Vorbis or FLAC after the name's suffix.
bool makeTone(const QString& path, double seconds, int pitch = 440) {
    const QString encoder = path.endsWith(QLatin1String(".ogg"))    ? "vorbisenc ! oggmux"
                            : path.endsWith(QLatin1String(".flac")) ? "flacenc"
                                                                    : "wavenc";
    QStringList args{QStringLiteral("-q")};
    args += QProcess::splitCommand(
        QStringLiteral("audiotestsrc freq=%2 num-buffers=%1 samplesperbuffer=441 ! audioconvert ! "
                       "audio/x-raw,rate=44100,channels=2 ! %3 ! filesink")
            .arg(int(seconds * 100))
            .arg(pitch)
            .arg(encoder));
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
    bool isPollTimerEnabled() const override { return poll.isActive(); }
};

// The cue player driven by its poll timer over the real media service, as in the main window.
struct QueueRig {
    explicit QueueRig(MediaEngine& service, const QStringList& files)
        : channel(service, view, model.Grid), cue(model, channel, view) {
        model.Grid.Rows = 10;
        model.Grid.Columns = 3;
        model.extendForPage();
        for (int i = 0; i < files.size(); ++i)
            model.Tracks[i] = TrackEntry{QStringLiteral("short"), files[i], 0, {}};
        view.poll.setInterval(CuePlayer::kPollIntervalMs);
        QObject::connect(&view.poll, &QTimer::timeout, [this] { cue.pollTick(); });
        channel.setEndListener([this] { cue.trackEnded(); });
    }
    void waitUntilIdle(int ms) {
        QElapsedTimer deadline;
        deadline.start();
        while ((view.poll.isActive() || cue.queuedCount() > 0) && deadline.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    // One track first: loads the plugins and learns the sound output.
    void warmUp() {
        cue.PlayCell(0);
        waitUntilIdle(10000);
    }
    // The cells queued in turn, then started as Stop Playing starts the first queued track.
    void playQueue(const std::vector<int>& cells) {
        for (const int cell : cells)
            cue.Append(cell);
        cue.StopPlaying();
        waitUntilIdle(120000);
        channel.StopAll();
    }
    // The cells in turn, each queued `afterMs` after the one before started, as a hand clicks
    // while a track plays.
    void playQueuedLate(const std::vector<int>& cells, int afterMs) {
        cue.PlayCell(cells.front());
        for (size_t i = 1; i < cells.size(); ++i) {
            QElapsedTimer since;
            since.start();
            while (cue.queuedCount() > 0 && since.elapsed() < 10000)
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
            since.restart();
            while (since.elapsed() < afterMs)
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
            cue.Append(cells[i]);
        }
        waitUntilIdle(120000);
        channel.StopAll();
    }
    // Queued at once when `queuedAfterMs` is 0, else each that long after the one before started.
    void play(const std::vector<int>& cells, int queuedAfterMs) {
        if (queuedAfterMs > 0)
            playQueuedLate(cells, queuedAfterMs);
        else
            playQueue(cells);
    }

    Model model;
    TimerView view;
    MediaChannel channel;
    CuePlayer cue;
};

// The median gap of a bare playbin handed the same file again at each about-to-finish.
double bareHandOverGapMs(const QString& file, int times, double seconds = kSeconds) {
    return median(barePlaybinHandOverGapsMs(blankFreePath(file), seconds * 1000, times,
                                            int(times * seconds * 1000) + 30000));
}

// Run by the sound server runner, with XDG_RUNTIME_DIR pointing at its server.
// One row at the server: tones of `seconds` taking turns in pitch (and with `mixed`, each of
// another format than the one before), queued as the way says. False when a tone was missing.
bool gapsAtServer(const Way& way) {
    QTemporaryDir dir;
    const QStringList formats =
        way.mixedFormats ? QStringList{"wav", "ogg", "flac"} : QStringList{"wav"};
    // Two pitches taking turns over the formats: two files of WAV alone, six of three formats.
    const int kinds = 2 * int(formats.size());
    QStringList files;
    for (int i = 0; i < kinds; ++i) {
        const int pitch = i % 2 == 0 ? 440 : 660;
        files << dir.filePath(QStringLiteral("tone-%1.%2").arg(i).arg(formats[i % formats.size()]));
        if (!makeTone(files.back(), way.seconds, pitch)) {
            std::fprintf(stderr, "bench_cue: could not make the test files\n");
            return false;
        }
    }
    toneanalysis::MonitorRecorder recorder;
    if (!recorder.start(qEnvironmentVariable("SOUND_SERVER_SINK")) ||
        !recorder.waitForFirstFrames(10000)) {
        std::fprintf(stderr, "bench_cue: nothing recorded at the sound server\n");
        return false;
    }
    std::unique_ptr<MediaEngine> service = createGstMediaEngine(GstEngineOptions{});
    QueueRig rig(*service, files);
    rig.warmUp();
    std::vector<int> cells;
    // Starting with the pitch the warm-up did not play: right behind it, the same pitch would be
    // heard as one tone with it.
    for (int i = 0; i < kTracksAtServer; ++i)
        cells.push_back((i + 1) % kinds);
    rig.play(cells, way.queuedAfterMs);
    recorder.stop();

    const std::vector<toneanalysis::Tone> tones =
        toneanalysis::findTones(recorder.samples(), toneanalysis::MonitorRecorder::kRate);
    // The warm-up's tone first, then the queue's.
    std::vector<double> gaps;
    for (size_t i = 2; i < tones.size(); ++i)
        gaps.push_back((tones[i].startS - tones[i - 1].endS) * 1000);
    int dropouts = 0;
    for (size_t i = 1; i < tones.size(); ++i) {
        dropouts += tones[i].breaks();
        // Where they fall tells a hand-over's reconfiguration from a starved server.
        for (const auto& d : tones[i].dropouts)
            std::printf("  dropout in tone %zu (%s) %.0f ms after its start, %.1f ms long\n", i,
                        qPrintable(QFileInfo(files[int(i % size_t(kinds))]).suffix()),
                        (d.startS - tones[i].startS) * 1000, d.lengthS * 1000);
    }
    const double gap = median(gaps);
    const double base = bareHandOverGapMs(files[0], kTracksAtServer, way.seconds);
    std::printf("queue advance at the sound server, %.1f s tones%s%s: end of a tone -> start of "
                "the next in the recording: median %.1f ms over %zu gaps (min %.1f, max %.1f); "
                "%d dropouts within the tones\n",
                way.seconds, way.mixedFormats ? " of three formats" : "",
                way.queuedAfterMs > 0 ? " queued one by one" : "", gap, gaps.size(),
                gaps.empty() ? 0.0 : *std::min_element(gaps.begin(), gaps.end()),
                gaps.empty() ? 0.0 : *std::max_element(gaps.begin(), gaps.end()), dropouts);
    const bool whole = gaps.size() + 1 == size_t(kTracksAtServer);
    if (!whole) {
        std::printf("  %zu tones heard, for %d played after the warm-up's:\n", tones.size(),
                    kTracksAtServer);
        for (const auto& t : tones)
            std::printf("    %.3f s to %.3f s: %.1f Hz\n", t.startS, t.endS, t.frequencyHz);
    }
    char note[160];
    std::snprintf(note, sizeof note,
                  "%zu gaps, %d dropouts within tones, PipeWire null sink recorded; baseline: bare "
                  "playbin handed the next file, at its sink",
                  gaps.size(), dropouts);
    benchreport::result(way.atServer, gap, "ms", std::max(base, 0.0), "<= 30 ms",
                        whole && gap <= 30 && dropouts == 0, note);
    return whole;
}

int measureAtServer() {
    bool whole = true;
    for (const Way& way : kWays)
        whole &= gapsAtServer(way);
    return whole ? 0 : 2;
}

// The queue's gaps at the sink for tracks of `seconds`, queued as `QueueRig::play` does, as a row
// of the table; false when a track did not play.
bool measureAtSink(const QString& wav, double seconds, int queuedAfterMs, const char* what) {
    std::mutex mutex;
    std::vector<Clock::time_point> firsts;
    GstEngineOptions options;
    options.onFirstBufferAtSink = [&] {
        std::lock_guard lock(mutex);
        firsts.push_back(Clock::now());
    };
    std::unique_ptr<MediaEngine> service = createGstMediaEngine(std::move(options));
    QueueRig rig(*service, {wav});
    rig.warmUp();
    {
        std::lock_guard lock(mutex);
        firsts.clear();
    }
    rig.play(std::vector<int>(kTracks, 0), queuedAfterMs);

    std::vector<double> gaps;
    {
        std::lock_guard lock(mutex);
        for (size_t i = 1; i < firsts.size(); ++i) {
            const double ms =
                std::chrono::duration<double, std::milli>(firsts[i] - firsts[i - 1]).count();
            gaps.push_back(ms - seconds * 1000);
        }
    }
    const double base = bareHandOverGapMs(wav, kTracks, seconds);

    const double gap = median(gaps);
    std::printf("queue advance, %.1f s tracks%s: end of track -> first buffer of the next: "
                "median %.1f ms over %zu gaps (min %.1f, max %.1f); goal <= 15 ms\n",
                seconds, queuedAfterMs > 0 ? " queued one by one" : "", gap, gaps.size(),
                gaps.empty() ? 0.0 : *std::min_element(gaps.begin(), gaps.end()),
                gaps.empty() ? 0.0 : *std::max_element(gaps.begin(), gaps.end()));
    std::printf("baseline: bare playbin handed the same file at each about-to-finish: median "
                "%.1f ms\n",
                base);
    const bool whole = gaps.size() + 1 == size_t(kTracks);
    char note[96];
    std::snprintf(note, sizeof note, "%zu gaps; baseline: bare playbin handed the next file",
                  gaps.size());
    // A gap can come out a hair below zero (the sink's clock against this thread's); no
    // baseline is less than none.
    benchreport::result(what, gap, "ms", std::max(base, 0.0), "<= 15 ms", whole && gap <= 15, note);
    return whole;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    if (argc == 2 && std::strcmp(argv[1], "--at-server") == 0)
        return measureAtServer();
    QTemporaryDir dir;
    bool whole = true;
    for (const Way& way : kWays) {
        if (!way.atSink)
            continue;
        const QString wav = dir.filePath(QStringLiteral("track-%1.wav").arg(way.seconds));
        if (!QFile::exists(wav) && !makeTone(wav, way.seconds)) {
            std::fprintf(stderr, "bench_cue: could not make the test files\n");
            return 1;
        }
        whole &= measureAtSink(wav, way.seconds, way.queuedAfterMs, way.atSink);
    }
    const bool atServer = benchreport::runAtSoundServer(argv[0], "--at-server");
    return whole && atServer ? 0 : 2;
}
