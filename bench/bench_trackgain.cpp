// Processor time of playing a track at a loudness gain, against playing it with no gain ever set,
// in the same run. Two media services in this process play the same long 16-bit WAV: one was
// given -6 dB for it (the gain stage scales every sample), the other was never given a gain (the
// stage lets the samples pass as they are). They take turns, one playing while the other is
// paused, in slices of five seconds; each figure is the median of its slices, from the process's
// processor time (getrusage). The output's levels, read meanwhile, must show the 6 dB between
// them: otherwise the gain was not at work and the row fails. Goal: a ratio of at most 1.1.
#include "playback/BlankFreePath.h"
#include "playback/gst/GstMediaEngine.h"

#include "BenchReport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <vector>

using namespace tunegrid;

namespace {

constexpr int kSlices = 8; // of each
constexpr int kSliceMs = 5000;
constexpr int kSettleMs = 500;
constexpr double kGainDb = -6;
const QString kAlias = QStringLiteral("mp3play");

bool makeLongWav(const QString& path, int seconds) {
    QStringList args{QStringLiteral("-q")};
    args += QProcess::splitCommand(
        QStringLiteral("audiotestsrc num-buffers=%1 samplesperbuffer=4410 volume=0.5 ! "
                       "audioconvert ! audio/x-raw,format=S16LE,rate=44100,channels=2 ! wavenc "
                       "! filesink")
            .arg(seconds * 10));
    args += QStringLiteral("location=") + path;
    QProcess p;
    p.start(QStringLiteral("gst-launch-1.0"), args);
    return p.waitForFinished(60000) && p.exitCode() == 0;
}

void runEventsMs(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

double processCpuSeconds() {
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

struct Turns {
    std::vector<double> percents; // of one core, each slice
    std::vector<double> levelsDb; // left channel, read during the slices
    bool played = true;           // playing at the end of every slice
};

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString wav = dir.filePath(QStringLiteral("long.wav"));
    const int seconds = kSlices * (kSliceMs + kSettleMs) / 1000 + 10;
    if (!dir.isValid() || !makeLongWav(wav, seconds)) {
        std::fprintf(stderr, "bench_trackgain: could not make the test file\n");
        return 1;
    }
    const QString uri = blankFreePath(wav);
    std::unique_ptr<MediaEngine> gained = createGstMediaEngine();
    std::unique_ptr<MediaEngine> plain = createGstMediaEngine();
    gained->setTrackGain(uri, TrackGain{kGainDb, -18});
    for (MediaEngine* engine : {gained.get(), plain.get()}) {
        if (engine->open(kAlias, uri, wav) != MediaOk || engine->play(kAlias) != MediaOk) {
            std::fprintf(stderr, "bench_trackgain: the track did not open\n");
            return 1;
        }
        runEventsMs(1000);
        engine->pause(kAlias);
    }

    Turns withGain, withoutGain;
    for (int i = 0; i < 2 * kSlices; ++i) {
        const bool gainTurn = i % 2 == 0;
        MediaEngine& engine = gainTurn ? *gained : *plain;
        Turns& turns = gainTurn ? withGain : withoutGain;
        engine.resume(kAlias);
        runEventsMs(kSettleMs);
        QElapsedTimer t;
        t.start();
        const double before = processCpuSeconds();
        runEventsMs(kSliceMs);
        turns.percents.push_back(100.0 * (processCpuSeconds() - before) /
                                 (double(t.nsecsElapsed()) / 1e9));
        if (const auto level = engine.levels())
            turns.levelsDb.push_back(level->leftDb);
        turns.played = turns.played && engine.mode(kAlias) == MediaMode::Playing;
        engine.pause(kAlias);
    }
    gained->closeAll();
    plain->closeAll();

    const double with = benchreport::median(withGain.percents);
    const double without = benchreport::median(withoutGain.percents);
    const double levelWith = benchreport::median(withGain.levelsDb);
    const double levelWithout = benchreport::median(withoutGain.levelsDb);
    const double heardDb = levelWith - levelWithout;
    const bool played = withGain.played && withoutGain.played;
    const bool gainHeard = int(withGain.levelsDb.size()) == kSlices &&
                           int(withoutGain.levelsDb.size()) == kSlices &&
                           std::abs(heardDb - kGainDb) < 0.5;
    std::printf("processor time while playing, %% of one core (median of %d slices of %d s each, "
                "taking turns):\n",
                kSlices, kSliceMs / 1000);
    std::printf("  at a %.0f dB loudness gain:  %.3f %%  (output level %.2f dB)\n", kGainDb, with,
                levelWith);
    std::printf("  no gain ever set:           %.3f %%  (output level %.2f dB)\n", without,
                levelWithout);
    const double ratio = without > 0 ? with / without : -1;
    std::string note = std::string(played ? "" : "A TRACK DID NOT PLAY THROUGH; ") +
                       (gainHeard ? "" : "THE GAIN WAS NOT HEARD; ") +
                       "two media services in the bench process, the same 16-bit WAV, taking "
                       "turns; the gain heard at the output: " +
                       QByteArray::number(heardDb, 'f', 2).toStdString() + " dB";
    benchreport::result("CPU playing, loudness gain vs none ever set", with, "% core", without,
                        "ratio <= 1.1", played && gainHeard && ratio >= 0 && ratio <= 1.1, note);
    return played && gainHeard ? 0 : 2;
}
