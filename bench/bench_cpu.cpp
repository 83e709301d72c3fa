// Processor time over 30 seconds of nothing to do, against the bare Qt window over the same span.
//
// Idle: the real tunegrid program (default grid, LED chaser running, nothing playing) and the
// bare window, each started as a child with its own settings folder, measured one after the
// other. Playing: the program's window, playback controller and keys in this process, built as
// the program builds them, with a track of a long generated file playing, so the CD turns and
// the channel is polled every 200 ms; then the media service alone playing the same file, which
// shows what of that figure is the sound pipeline's own. Goals: below 0.5 % of one core idle,
// below 2 % while playing.
//
// Each 30-second span is read as six slices of five seconds and the median slice is the
// figure. Processor time is the sum over the process's threads of the scheduler's run time
// (/proc/<pid>/task/*/schedstat, nanoseconds): the tick counts of /proc/<pid>/stat are too
// coarse for a fraction of a percent over five seconds; their 30-second total is printed beside
// as a check.
//
// The amplifier's read-outs: the same track playing with the amplifier shown (meters moving,
// plate counting) and hidden (Amp Graphic off), in alternating slices of the same run; and the
// idle window with the read-outs and without them, likewise alternating. These figures are the
// process's processor time from getrusage.
#include "app/Application.h"
#include "playback/MediaChannel.h"
#include "playback/gst/GstMediaEngine.h"
#include "ui/main/AmpDials.h"
#include "ui/main/AmpDisplay.h"

#include "BenchReport.h"
#include "FakeChannelView.h"
#include "FakeMediaEngine.h"
#include "ShownChild.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace tunegrid;

namespace {

constexpr int kSlices = 6;
constexpr int kSliceMs = 5000;

// Run time in nanoseconds of every live thread of `pid`, by thread id.
std::map<long, long long> threadRunTimes(pid_t pid) {
    std::map<long, long long> times;
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    const QStringList ids = tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& id : ids) {
        std::ifstream in(tasks.filePath(id + QStringLiteral("/schedstat")).toStdString());
        long long ns = 0;
        if (in >> ns)
            times[id.toLong()] = ns;
    }
    return times;
}

// Processor time between two readings; a thread born in between counts from zero.
long long runTimeBetween(const std::map<long, long long>& before,
                         const std::map<long, long long>& after) {
    long long sum = 0;
    for (const auto& [tid, ns] : after) {
        const auto was = before.find(tid);
        sum += ns - (was == before.end() ? 0 : was->second);
    }
    return sum;
}

// utime + stime of the whole process in seconds, threads that ended included.
double statSeconds(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto close = text.rfind(')'); // the command name may hold blanks
    if (close == std::string::npos)
        return -1;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    double ticks = 0;
    for (int n = 3; fields >> field; ++n) // fields 14 and 15 of the line
        if (n == 14 || n == 15)
            ticks += std::stod(field);
    return ticks / double(::sysconf(_SC_CLK_TCK));
}

struct CpuFigure {
    double medianPercent = -1; // of one core, median of the slices
    double wholePercent = -1;  // over the whole span, from the tick counts
};

// Reads `pid` over kSlices slices; `wait` lets the span pass (sleeping, or running events).
template <typename Wait> CpuFigure measureCpu(pid_t pid, Wait wait) {
    std::vector<double> percents;
    const double statBefore = statSeconds(pid);
    auto before = threadRunTimes(pid);
    for (int s = 0; s < kSlices; ++s) {
        QElapsedTimer t;
        t.start();
        wait(kSliceMs);
        auto after = threadRunTimes(pid);
        percents.push_back(100.0 * double(runTimeBetween(before, after)) /
                           double(t.nsecsElapsed()));
        before = std::move(after);
    }
    CpuFigure figure;
    figure.medianPercent = benchreport::median(percents);
    figure.wholePercent = 100.0 * (statSeconds(pid) - statBefore) / (kSlices * kSliceMs / 1000.0);
    return figure;
}

void sleepMs(int ms) {
    QThread::msleep(ms);
}

void runEventsMs(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Starts `program` with its settings under `configHome`, waits for its window, lets the start
// settle, measures it and ends it with SIGTERM.
CpuFigure measureChild(const QString& program, const QString& configHome, int settleMs) {
    const benchreport::ShownChild child = benchreport::startUntilShown(program, configHome);
    if (child.pid < 0)
        return {};
    CpuFigure figure;
    if (child.firstLine.find("tunegrid-shown ") != std::string::npos) {
        sleepMs(settleMs);
        figure = measureCpu(child.pid, sleepMs);
    }
    ::kill(child.pid, SIGTERM);
    int status = 0;
    ::waitpid(child.pid, &status, 0);
    ::close(child.out);
    return figure;
}

bool makeLongWav(const QString& path, int seconds) {
    QStringList args{QStringLiteral("-q")};
    args += QProcess::splitCommand(
        QStringLiteral("audiotestsrc num-buffers=%1 samplesperbuffer=4410 ! audioconvert ! "
                       "audio/x-raw,format=S16LE,rate=44100,channels=2 ! wavenc ! filesink")
            .arg(seconds * 10));
    args += QStringLiteral("location=") + path;
    QProcess p;
    p.start(QStringLiteral("gst-launch-1.0"), args);
    return p.waitForFinished(60000) && p.exitCode() == 0;
}

// The window and the playback controller in this process, cell 0 playing `wav`.
CpuFigure measurePlaying(const QString& wav, const QString& settingsPath, bool* played) {
    std::atomic<int> buffers{0};
    GstEngineOptions options;
    options.onFirstBufferAtSink = [&buffers] { ++buffers; };
    std::unique_ptr<MediaEngine> media = createGstMediaEngine(std::move(options));
    Application program({.settingsPath = settingsPath, .media = media.get()});
    Model& model = program.model();
    frmMain& window = program.window();
    PlaybackController& playback = program.playback();
    window.show();
    runEventsMs(500);
    model.Tracks[0] = TrackEntry{QStringLiteral("Long tone"), wav, 0, {}};
    window.ScrollPage(PageNavigator::Refresh);
    playback.cellActions().lblTrackName_MouseDown(0, 1, 0); // a left click on cell 0
    runEventsMs(2000);                                      // past the start of the track
    const bool started = buffers.load() == 1 && window.pollTimer().isActive();
    const CpuFigure figure = measureCpu(::getpid(), runEventsMs);
    // Still the same track, still turning and the chaser still running: nothing ended early.
    *played = started && buffers.load() == 1 && window.pollTimer().isActive() &&
              window.ledTimer().isActive() && program.channel().IsPlaying();
    playback.StopPlaying();
    window.ShutDown();
    return figure;
}

// The media service alone playing `wav`, no window and no poll: the sound pipeline's own share,
// which the figure while playing includes.
CpuFigure measureServiceOnly(const QString& wav, bool* played) {
    std::atomic<int> buffers{0};
    GstEngineOptions options;
    options.onFirstBufferAtSink = [&buffers] { ++buffers; };
    std::unique_ptr<MediaEngine> media = createGstMediaEngine(std::move(options));
    FakeChannelView view;
    GridState grid;
    MediaChannel channel(*media, view, grid);
    channel.OpenTrack(wav);
    channel.PlayTrack();
    runEventsMs(2000);
    const CpuFigure figure = measureCpu(::getpid(), runEventsMs);
    *played = buffers.load() == 1 && channel.IsPlaying();
    channel.StopAll();
    return figure;
}

// Processor time of this process, all its threads, in seconds.
double processCpuSeconds() {
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// This process's processor time over `ms` of running events, in % of one core.
double sliceCpuPercent(int ms) {
    QElapsedTimer t;
    t.start();
    const double before = processCpuSeconds();
    runEventsMs(ms);
    return 100.0 * (processCpuSeconds() - before) / (double(t.nsecsElapsed()) / 1e9);
}

struct PairFigure {
    double with = -1;    // median % of one core with the read-outs at work
    double without = -1; // the same run, without them
    double still = -1;   // playing only: the amplifier shown, its read-outs stopped
    bool ok = false;     // both halves ran as meant
    std::string note;
};

constexpr int kSettleMs = 500;

// One track playing; slices with the amplifier shown, shown with its read-outs stopped (what
// the LED chaser and the still picture cost) and hidden take turns.
PairFigure measureAmpPlaying(const QString& wav, const QString& settingsPath) {
    std::atomic<int> buffers{0};
    GstEngineOptions options;
    options.onFirstBufferAtSink = [&buffers] { ++buffers; };
    std::unique_ptr<MediaEngine> media = createGstMediaEngine(std::move(options));
    Application program({.settingsPath = settingsPath, .media = media.get()});
    frmMain& window = program.window();
    window.show();
    runEventsMs(500);
    program.model().Tracks[0] = TrackEntry{QStringLiteral("Long tone"), wav, 0, {}};
    window.ScrollPage(PageNavigator::Refresh);
    program.playback().cellActions().lblTrackName_MouseDown(0, 1, 0);
    runEventsMs(2000);
    AmpDisplay& amp = *program.amp();
    std::vector<double> shown, still, hidden;
    bool moved = true, counted = true, hiddenStill = true;
    for (int i = 0; i < 3 * kSlices; ++i) {
        const int state = i % 3; // shown, still, hidden
        if (program.model().Grid.AmpGraphic != (state != 2))
            window.toggleAmpGraphic();
        amp.clock().setShown(state == 0);
        runEventsMs(kSettleMs);
        const QString plateBefore = amp.plate()->text();
        const double percent = sliceCpuPercent(kSliceMs);
        if (state == 0) {
            shown.push_back(percent);
            moved = moved && amp.clock().meterRunning() && amp.meter(0)->deflection() > 0;
            counted = counted && amp.plate()->text() != plateBefore;
        } else {
            (state == 1 ? still : hidden).push_back(percent);
            hiddenStill = hiddenStill && !amp.clock().meterRunning() && !amp.clock().isShown();
        }
    }
    PairFigure figure;
    figure.with = benchreport::median(shown);
    figure.without = benchreport::median(hidden);
    figure.still = benchreport::median(still);
    const bool played = buffers.load() == 1 && program.channel().IsPlaying();
    figure.ok = played && moved && counted && hiddenStill;
    figure.note =
        std::string(played ? "" : "THE TRACK DID NOT PLAY THROUGH; ") +
        (moved ? "" : "THE METERS DID NOT MOVE; ") + (counted ? "" : "THE PLATE DID NOT COUNT; ") +
        (hiddenStill ? "" : "THE HIDDEN AMPLIFIER TICKED; ") +
        "same track, alternating slices; levels and time from the media service; shown with the "
        "read-outs stopped: " +
        QString::number(figure.still, 'f', 3).toStdString() + " %";
    if (!program.model().Grid.AmpGraphic) // leave the settings as they were found
        window.toggleAmpGraphic();
    program.playback().StopPlaying();
    window.ShutDown();
    return figure;
}

// Nothing playing: the window with the read-outs and without them, built afresh for each slice.
PairFigure measureIdleReadouts(const QString& settingsPath) {
    std::vector<double> with, without;
    bool quiet = true;
    for (int i = 0; i < 2 * kSlices; ++i) {
        const bool readouts = i % 2 == 0;
        FakeMediaEngine media;
        Application program(
            {.settingsPath = settingsPath, .media = &media, .ampReadouts = readouts});
        program.window().show();
        runEventsMs(1000);
        const double percent = sliceCpuPercent(kSliceMs);
        (readouts ? with : without).push_back(percent);
        if (AmpDisplay* amp = program.amp())
            quiet = quiet && amp->clock().isShown() && !amp->clock().meterRunning() &&
                    !amp->clock().plateRunning() && !amp->clock().blinkRunning();
        program.window().ShutDown();
    }
    PairFigure figure;
    figure.with = benchreport::median(with);
    figure.without = benchreport::median(without);
    figure.ok = quiet;
    figure.note = quiet ? "window in the bench process, alternating slices; baseline: the same "
                          "window with the amplifier a still picture"
                        : "A READ-OUT TIMER RAN WHILE IDLE";
    return figure;
}

} // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    const QDir here(QCoreApplication::applicationDirPath());
    const QString tunegrid = here.absoluteFilePath(QStringLiteral("../src/tunegrid"));
    const QString baseline = here.absoluteFilePath(QStringLiteral("baseline_window"));
    if (!QFile::exists(tunegrid) || !QFile::exists(baseline)) {
        std::fprintf(stderr, "bench_cpu: build the tunegrid and baseline_window targets\n");
        return 1;
    }
    QTemporaryDir dir;
    const QString wav = dir.filePath(QStringLiteral("long.wav"));
    if (!dir.isValid() || !makeLongWav(wav, 45)) {
        std::fprintf(stderr, "bench_cpu: could not make the test file\n");
        return 1;
    }
    const QString config = dir.filePath(QStringLiteral("config"));
    QDir().mkpath(config + QStringLiteral("/tunegrid"));
    QFile ini(config + QStringLiteral("/tunegrid/Tunegrid.ini"));
    if (!ini.open(QIODevice::WriteOnly) ||
        ini.write("[Grid Options]\nRows=10\nColumns=3\nAmp Graphic=1\n") < 0)
        return 1;
    ini.close();

    const CpuFigure bare = measureChild(baseline, config, 2000);
    const CpuFigure idle = measureChild(tunegrid, config, 3000);
    if (bare.medianPercent < 0 || idle.medianPercent < 0) {
        std::fprintf(stderr, "bench_cpu: a child did not report its window\n");
        return 1;
    }
    bool played = false, pipelinePlayed = false;
    const CpuFigure playing =
        measurePlaying(wav, dir.filePath(QStringLiteral("play.ini")), &played);
    const CpuFigure pipeline = measureServiceOnly(wav, &pipelinePlayed);
    const QString ampWav = dir.filePath(QStringLiteral("amp.wav"));
    constexpr int kAmpWavSeconds = 120; // three turns of six slices, and the start
    PairFigure ampPlaying, ampIdle;
    if (makeLongWav(ampWav, kAmpWavSeconds))
        ampPlaying = measureAmpPlaying(ampWav, dir.filePath(QStringLiteral("amp.ini")));
    ampIdle = measureIdleReadouts(dir.filePath(QStringLiteral("idle.ini")));

    std::printf("processor time over %d s, %% of one core (median of %d slices of %d s; "
                "whole span from tick counts):\n",
                kSlices * kSliceMs / 1000, kSlices, kSliceMs / 1000);
    std::printf("  bare Qt window, idle:                 %.3f %% (%.2f %%)\n", bare.medianPercent,
                bare.wholePercent);
    std::printf("  tunegrid, idle with the LED chaser:    %.3f %% (%.2f %%)  goal < 0.5 %%\n",
                idle.medianPercent, idle.wholePercent);
    std::printf("  tunegrid, a track playing (in process): %.3f %% (%.2f %%)  goal < 2 %%%s\n",
                playing.medianPercent, playing.wholePercent,
                played ? "" : "  (THE TRACK DID NOT PLAY THROUGH)");
    std::printf("  of which the sound pipeline alone:     %.3f %% (%.2f %%)%s\n",
                pipeline.medianPercent, pipeline.wholePercent,
                pipelinePlayed ? "" : "  (THE TRACK DID NOT PLAY THROUGH)");
    char note[160];
    std::snprintf(note, sizeof note,
                  "window + controller in the bench process, 16-bit WAV; the media service "
                  "alone playing it: %.2f %%",
                  pipeline.medianPercent);
    benchreport::result("Idle CPU, 30 s, LED chaser running", idle.medianPercent, "% core",
                        bare.medianPercent, "< 0.5 % of one core", idle.medianPercent < 0.5,
                        "real process; baseline: bare window idle");
    benchreport::result("CPU while a track plays, 30 s", playing.medianPercent, "% core",
                        bare.medianPercent, "< 2 % of one core",
                        played && playing.medianPercent < 2,
                        played ? note : "the track did not play through");
    std::printf("  amplifier shown while playing:         %.3f %%, read-outs stopped: %.3f %%, "
                "hidden: %.3f %% (getrusage)\n",
                ampPlaying.with, ampPlaying.still, ampPlaying.without);
    std::printf("  idle with the amplifier's read-outs:   %.3f %%, without: %.3f %% (getrusage)\n",
                ampIdle.with, ampIdle.without);
    const double playRatio = ampPlaying.without > 0 ? ampPlaying.with / ampPlaying.without : -1;
    const double idleRatio = ampIdle.without > 0 ? ampIdle.with / ampIdle.without : -1;
    benchreport::result("CPU playing, amplifier shown vs hidden", ampPlaying.with, "% core",
                        ampPlaying.without, "ratio <= 1.3",
                        ampPlaying.ok && playRatio >= 0 && playRatio <= 1.3, ampPlaying.note);
    benchreport::result("Idle CPU, amplifier read-outs vs still picture", ampIdle.with, "% core",
                        ampIdle.without, "ratio <= 1.1",
                        ampIdle.ok && idleRatio >= 0 && idleRatio <= 1.1, ampIdle.note);
    return played && ampPlaying.ok && ampIdle.ok ? 0 : 2;
}
