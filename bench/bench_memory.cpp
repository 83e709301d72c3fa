// Resident memory while one MP3 plays at a desktop sound server (a private PipeWire with its
// PulseAudio service, bench/AtSoundServer.h): the real program, its first cell pressed a second
// after its window showed (by the probe of bench/ShownProbe.cpp), against one process with a
// bare Qt window and a bare playbin playing the same file (bench/baseline_playing.cpp), started
// in turns in the same run. Each is read (VmRSS, and the proportional set of smaps_rollup)
// three seconds after its stream began to play at the server, and must still be playing then.
// Goal: ratio <= 1.1. Printed beside it, not a goal: the same with the start-up baseline's window
// (a menu bar and 30 labels), and another player with its window when the machine has one.
#include "AtSoundServer.h"
#include "BenchReport.h"
#include "ShownChild.h"
#include "TestAudio.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/wait.h>
#include <vector>

using benchreport::median;

namespace {

constexpr int kRuns = 7;
constexpr int kPlayingMs = 3000;

// Whether the process `pid` has a stream at the server that is not corked.
bool streamPlaying(pid_t pid) {
    QProcess pactl;
    pactl.start(QStringLiteral("pactl"), {QStringLiteral("list"), QStringLiteral("sink-inputs")});
    if (!pactl.waitForFinished(5000))
        return false;
    const QString text = QString::fromUtf8(pactl.readAllStandardOutput());
    const QString ours = QStringLiteral("application.process.id = \"%1\"").arg(pid);
    for (const QString& block : text.split(QStringLiteral("Sink Input #")))
        if (block.contains(ours) && block.contains(QStringLiteral("Corked: no")))
            return true;
    return false;
}

// A field of /proc/<pid>/status or smaps_rollup, in KiB; -1 when missing.
long fieldKiB(pid_t pid, const char* file, const char* field) {
    QFile f(QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(file)));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray name = QByteArray(field) + ':';
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(name))
            return line.mid(name.size()).trimmed().split(' ').first().toLong();
    return -1;
}

struct Playing {
    double rssMiB = -1;
    double pssMiB = -1;
};

// Starts a program that knows nothing of the probe (another player), its output discarded.
benchreport::ShownChild startPlain(const QString& program, const QStringList& arguments,
                                   const QString& configHome) {
    benchreport::ShownChild child;
    int out[2];
    if (::pipe(out) != 0)
        return child;
    benchreport::Argv argv(program, arguments);
    const std::string config = configHome.toStdString();
    child.pid = ::fork();
    if (child.pid == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        ::dup2(out[1], STDERR_FILENO);
        ::close(out[0]);
        ::close(out[1]);
        ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
        ::execvp(argv.pointers()[0], argv.pointers());
        ::_exit(127);
    }
    ::close(out[1]);
    child.out = out[0];
    return child;
}

// Waits until the started `child`'s stream plays at the server, lets it play, reads its memory,
// checks it still plays, ends it.
Playing measure(const benchreport::ShownChild& child) {
    Playing result;
    if (child.pid < 0)
        return result;
    QElapsedTimer waited;
    waited.start();
    bool playing = false;
    while (!(playing = streamPlaying(child.pid)) && waited.elapsed() < 15000)
        QThread::msleep(100);
    if (playing) {
        QThread::msleep(kPlayingMs);
        const long rss = fieldKiB(child.pid, "status", "VmRSS");
        const long pss = fieldKiB(child.pid, "smaps_rollup", "Pss");
        if (streamPlaying(child.pid) && rss > 0) {
            result.rssMiB = rss / 1024.0;
            result.pssMiB = pss / 1024.0;
        }
    }
    ::kill(child.pid, SIGTERM);
    int status = 0;
    ::waitpid(child.pid, &status, 0);
    ::close(child.out);
    return result;
}

int measureAtServer() {
    const QDir here(QCoreApplication::applicationDirPath());
    const QString tunegrid = here.absoluteFilePath(QStringLiteral("../src/tunegrid"));
    const QString baseline = here.absoluteFilePath(QStringLiteral("baseline_playing"));
    QTemporaryDir dir;
    const QString mp3 = dir.filePath(QStringLiteral("tone.mp3"));
    if (!testaudio::makeTone(mp3, 60)) {
        std::fprintf(stderr, "bench_memory: could not make the MP3\n");
        return 1;
    }
    // The default grid with the file in its first cell.
    const QString config = dir.filePath(QStringLiteral("config"));
    QDir().mkpath(config + QStringLiteral("/tunegrid"));
    QFile ini(config + QStringLiteral("/tunegrid/Tunegrid.ini"));
    const QByteArray text =
        "[Track Description]\nNumber#0=Tone\n[Track Location]\nNumber#0=" + mp3.toUtf8() +
        "\n[File Description]\nBoundry Limit=0\n";
    if (!ini.open(QIODevice::WriteOnly) || ini.write(text) != text.size())
        return 1;
    ini.close();

    // Another player, for comparison only, when the machine has one; never installed for this.
    const QString audacious = QStandardPaths::findExecutable(QStringLiteral("audacious"));
    const QString audaciousConfig = dir.filePath(QStringLiteral("audacious"));
    std::vector<double> ours, bare, withText, other, oursPss, barePss;
    for (int run = -1; run < kRuns; ++run) { // run -1 warms the caches
        qputenv("TUNEGRID_PROBE_PRESS", "lblTrackName0");
        const Playing a = measure(benchreport::startUntilShown(tunegrid, config));
        qunsetenv("TUNEGRID_PROBE_PRESS");
        const Playing b = measure(benchreport::startUntilShown(baseline, config, {mp3}));
        const Playing t = measure(
            benchreport::startUntilShown(baseline, config, {QStringLiteral("--with-text"), mp3}));
        if (a.rssMiB < 0 || b.rssMiB < 0 || t.rssMiB < 0) {
            std::fprintf(stderr, "bench_memory: %s did not play at the server\n",
                         a.rssMiB < 0 ? "tunegrid" : "a baseline");
            return 1;
        }
        const Playing p = audacious.isEmpty()
                              ? Playing{}
                              : measure(startPlain(audacious, {mp3}, audaciousConfig));
        if (run < 0)
            continue;
        ours.push_back(a.rssMiB);
        bare.push_back(b.rssMiB);
        withText.push_back(t.rssMiB);
        oursPss.push_back(a.pssMiB);
        barePss.push_back(b.pssMiB);
        if (p.rssMiB > 0)
            other.push_back(p.rssMiB);
    }
    const double o = median(ours), b = median(bare), w = median(withText);
    std::printf("resident while one MP3 plays at the sound server: tunegrid %.1f MiB (proportional "
                "%.1f), bare window + playbin %.1f MiB (proportional %.1f), ratio %.2f (goal <= "
                "1.1; medians of %d)\n",
                o, median(oursPss), b, median(barePss), b > 0 ? o / b : 0.0, kRuns);
    std::printf("  beside it: a window with a menu bar and 30 labels + playbin %.1f MiB (tunegrid "
                "%.2f x); ",
                w, w > 0 ? o / w : 0.0);
    if (audacious.isEmpty())
        std::printf("Audacious is not installed here\n");
    else if (other.empty())
        std::printf("Audacious did not play at the server\n");
    else
        std::printf("Audacious with its window %.1f MiB (%zu runs)\n", median(other), other.size());
    char note[256];
    std::snprintf(note, sizeof note,
                  "VmRSS %d s into the track, PipeWire; proportional set %.1f against %.1f MiB; "
                  "baseline: bare Qt window + bare playbin, one process; with a menu bar and 30 "
                  "labels instead %.1f MiB (%.2f x)",
                  kPlayingMs / 1000, median(oursPss), median(barePss), w, w > 0 ? o / w : 0.0);
    benchreport::result("Resident memory while one MP3 plays at a sound server", o, "MiB", b,
                        "ratio <= 1.1", b > 0 && o / b <= 1.1, note);
    return 0;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    if (argc == 2 && std::strcmp(argv[1], "--at-server") == 0)
        return measureAtServer();
    return benchreport::runAtSoundServer(argv[0], "--at-server") ? 0 : 1;
}
