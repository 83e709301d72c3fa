// Measuring the loudness of a music library in the background:
//  - the wall-clock time of the scanner (its real meter, in the background, on one core) over
//    TUNEGRID_BENCH_LOUDNESS_FILES MP3 files of two to three minutes (200 unless set), against
//    decoding the same files, one after the other, with
//    `gst-launch-1.0 uridecodebin ! audioconvert ! fakesink`: what measuring costs beyond reading
//    the music at all;
//  - the process's resident memory at the start, the middle and the end of the scan: it stays
//    the same however many files, and however long, were measured;
//  - the GUI thread's longest gap meanwhile, measured by a 1 ms timer on it, which asks the
//    scanner the state of one of the files at every tick.
// The files are five distinct recordings of noise, made once, under 200 names (hard links).
#include "BenchReport.h"
#include "ProcessProbes.h"

#include "core/LoudnessCache.h"
#include "playback/LoudnessScanner.h"
#include "playback/gst/GstLoudnessMeter.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include <cstdio>
#include <unistd.h>

using namespace tunegrid;

namespace {

struct Recording {
    const char* wave;
    double volume;
    int seconds;
};
// Noise of different colours and levels, two to three minutes long: music as far as the
// decoder and the meter can tell.
constexpr Recording kRecordings[] = {{"pink-noise", 0.3, 150},
                                     {"pink-noise", 0.6, 180},
                                     {"red-noise", 0.5, 120},
                                     {"white-noise", 0.1, 165},
                                     {"pink-noise", 0.15, 135}};

bool record(const QString& path, const Recording& r) {
    QStringList args{QStringLiteral("-q")};
    args += QProcess::splitCommand(
        QStringLiteral("audiotestsrc num-buffers=%1 samplesperbuffer=1024 wave=%2 volume=%3 ! "
                       "audio/x-raw,rate=44100,channels=2 ! lamemp3enc ! id3v2mux ! filesink")
            .arg(r.seconds * 44100 / 1024)
            .arg(QLatin1String(r.wave))
            .arg(r.volume));
    args += QStringLiteral("location=") + path;
    QProcess p;
    p.start(QStringLiteral("gst-launch-1.0"), args);
    return p.waitForFinished(600000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Seconds to decode every file in turn, each by a gst-launch of its own.
double decodeAll(const QStringList& files) {
    QElapsedTimer t;
    t.start();
    for (const QString& path : files) {
        QProcess p;
        p.start(QStringLiteral("gst-launch-1.0"),
                {QStringLiteral("-q"), QStringLiteral("uridecodebin"),
                 QStringLiteral("uri=") + QUrl::fromLocalFile(path).toString(), QStringLiteral("!"),
                 QStringLiteral("audioconvert"), QStringLiteral("!"), QStringLiteral("fakesink")});
        if (!p.waitForFinished(600000) || p.exitCode() != 0)
            return -1;
    }
    return double(t.nsecsElapsed()) / 1e9;
}

double mib(qint64 kib) {
    return double(kib) / 1024;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int count = qEnvironmentVariableIsSet("TUNEGRID_BENCH_LOUDNESS_FILES")
                          ? qEnvironmentVariableIntValue("TUNEGRID_BENCH_LOUDNESS_FILES")
                          : 200;
    QTemporaryDir dir;
    if (!dir.isValid() || count < 1)
        return 1;
    QStringList recordings;
    for (const Recording& r : kRecordings) {
        recordings << dir.filePath(QStringLiteral("recording %1.mp3").arg(recordings.size()));
        if (!record(recordings.last(), r))
            return 1;
    }
    QStringList files;
    for (int i = 0; i < count; ++i) {
        files << dir.filePath(QStringLiteral("track %1.mp3").arg(i, 3, 10, QChar('0')));
        if (::link(QFile::encodeName(recordings.at(i % recordings.size())).constData(),
                   QFile::encodeName(files.last()).constData()) != 0)
            return 1;
    }
    double audioSeconds = 0;
    for (int i = 0; i < count; ++i)
        audioSeconds += kRecordings[i % std::size(kRecordings)].seconds;
    std::printf("%d MP3 files, %.0f minutes of stereo 44.1 kHz\n", count, audioSeconds / 60);

    // Both read the files from the page cache: the recordings were just written.
    const double decoding = decodeAll(files);
    if (decoding < 0)
        return 1;
    std::printf("decoding them with gst-launch, one after the other: %.1f s\n", decoding);

    LoudnessCache cache(dir.filePath(QStringLiteral("cache/loudness.cache")));
    const qint64 startKiB = probes::residentKiB();
    LoudnessScanner scanner(cache, createGstLoudnessMeter());
    qint64 middleKiB = -1, endKiB = -1;
    QElapsedTimer beat;
    qint64 last = 0, longest = 0;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(1);
    qint64 longestAt = 0;
    int tick = 0;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = beat.nsecsElapsed();
        if (now - last > longest)
            longestAt = last;
        longest = std::max(longest, now - last);
        last = now;
        // As a window showing the files would: the scanner's answers share its locks.
        (void)scanner.state(files.at(tick++ % count));
    });
    QElapsedTimer t;
    QObject::connect(&scanner, &LoudnessScanner::progress, [&](int done, int total) {
        if (middleKiB < 0 && done >= total / 2 && done > 0)
            middleKiB = probes::residentKiB();
        if (done == total && total > 0 && endKiB < 0) {
            endKiB = probes::residentKiB();
            app.quit();
        }
    });
    t.start();
    beat.start();
    ticker.start();
    scanner.scanInBackground(files);
    app.exec();
    ticker.stop();
    const double scanning = double(t.nsecsElapsed()) / 1e9;
    scanner.stop();

    int measured = 0;
    for (const QString& path : files)
        measured += scanner.state(path) == LoudnessScanner::State::Measured ? 1 : 0;
    const double ratio = scanning / decoding;
    const double gapMs = double(longest) / 1e6;
    const double growth = mib(endKiB - middleKiB);
    std::printf("the scanner: %.1f s (%.2f x decoding, %.0f x real time), %d of %d measured\n",
                scanning, ratio, audioSeconds / scanning, measured, count);
    std::printf("resident: %.1f MiB at the start, %.1f in the middle, %.1f at the end\n",
                mib(startKiB), mib(middleKiB), mib(endKiB));
    std::printf("longest GUI gap: %.1f ms, %.1f s into the scan\n", gapMs, double(longestAt) / 1e9);
    const std::string files_ = std::to_string(count) + " MP3 files";
    benchreport::result("Loudness scan of " + files_, scanning, "s", decoding, "ratio <= 1.3",
                        ratio <= 1.3 && measured == count,
                        "baseline: gst-launch uridecodebin ! audioconvert ! fakesink, file "
                        "after file; " +
                            std::to_string(measured) + " measured");
    char memory[96];
    std::snprintf(memory, sizeof memory, "resident %.1f / %.1f / %.1f MiB at start / middle / end",
                  mib(startKiB), mib(middleKiB), mib(endKiB));
    benchreport::result("Loudness scan: resident growth, middle to end", growth, "MiB", -1,
                        "<= 2 MiB", growth <= 2, memory);
    char when[64];
    std::snprintf(when, sizeof when, "a 1 ms timer asking a file's state; %.1f s into the scan",
                  double(longestAt) / 1e9);
    benchreport::result("Loudness scan: GUI thread's longest gap", gapMs, "ms", -1, "<= 50 ms",
                        gapMs <= 50, when);
    return measured == count ? 0 : 1;
}
