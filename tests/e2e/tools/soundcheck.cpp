// The listening half of the end-to-end sound test (tests/e2e/sound_server.sh):
//   soundcheck record NAME SINK   records SINK's monitor into NAME.raw and NAME.arrivals until
//                                 SIGTERM or until the server goes away; prints "recording" once
//                                 the first frames are in
//   soundcheck analyse NAME MARKS checks the tones of a recording against the marks, one a line:
//                                 label frequency amplitude seconds click-ns released-ns
//                                 ("-" for seconds: cut short on purpose, no length check;
//                                 "-" for click-ns: queued, it follows the previous tone;
//                                 "-" for released-ns: not watched)
//   soundcheck bare               plays each file path read from standard input through a bare
//                                 playbin with the automatic audio sink, to its end, and prints
//                                 the wall clock (ns) at which it began building it
//   soundcheck loudness NAME SPANS  integrated loudness and true peak of stretches of a recording
//   soundcheck step NAME FROM TO  where a recording's tone of FROM Hz gives way to one of TO Hz,
//                                 and where its level steps
//   soundcheck file-loudness WAV  integrated loudness and true peak of a 16-bit WAV file
//                                 (these three: LoudnessCheck.h)
//   soundcheck fade NAME HZ [KEY_NS...]  how a tone falls to silence, and how long after the
//                                 key presses at those wall-clock times
//   soundcheck heard NAME HZ      the span over which a tone is heard
//   soundcheck overlap NAME A B   how long two tones sound together, and how loud meanwhile
//   soundcheck steady NAME HZ FROM_NS TO_NS  whether a tone holds its level between two
//                                 wall-clock times
//                                 (these four: EdgeCheck.h)
#include "EdgeCheck.h"
#include "GstBaseline.h"
#include "LoudnessCheck.h"
#include "MonitorRecorder.h"
#include "Recording.h"
#include "ToneAnalysis.h"

#include "playback/BlankFreePath.h"

#include <QCoreApplication>
#include <QFile>
#include <QTextStream>
#include <QTimer>

#include <atomic>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <string>

using namespace toneanalysis;

namespace {

// A tone matches its file within these: the pitch within 2 %, the level within 1 dB, the
// length within a tenth of a second.
constexpr double kPitchTolerance = 0.02;
constexpr double kLevelToleranceDb = 1.0;
constexpr double kLengthToleranceS = 0.1;

std::atomic<bool> stopRequested{false};

int record(const QString& name, const QString& sink) {
    std::signal(SIGTERM, [](int) { stopRequested = true; });
    std::signal(SIGINT, [](int) { stopRequested = true; });
    MonitorRecorder recorder;
    if (!recorder.start(sink) || !recorder.waitForFirstFrames(10000)) {
        std::fprintf(stderr, "soundcheck: no frames from the monitor of %s\n", qPrintable(sink));
        return 1;
    }
    std::printf("recording\n");
    std::fflush(stdout);
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&recorder] {
        if (stopRequested || !recorder.running())
            QCoreApplication::quit();
    });
    watch.start(20);
    QCoreApplication::exec();
    recorder.stop();

    QFile raw(name + QStringLiteral(".raw"));
    QFile times(name + QStringLiteral(".arrivals"));
    if (!raw.open(QIODevice::WriteOnly) || !times.open(QIODevice::WriteOnly))
        return 1;
    const auto& s = recorder.samples();
    raw.write(reinterpret_cast<const char*>(s.data()), qint64(s.size() * sizeof s[0]));
    QTextStream out(&times);
    for (const Arrival& a : recorder.arrivals())
        out << a.frames << ' ' << a.wallNs << '\n';
    return 0;
}

struct Mark {
    std::string label;
    double frequency = 0;
    double amplitude = 0;
    double seconds = -1;       // below 0: not checked
    std::int64_t clickNs = -1; // below 0: follows the previous tone
    std::int64_t releasedNs = -1;
};

bool readMarks(const QString& path, std::vector<Mark>* marks) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    QTextStream in(&f);
    while (!in.atEnd()) {
        const QStringList w = in.readLine().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (w.size() != 6)
            continue;
        const auto number = [](const QString& t) {
            return t == QLatin1String("-") ? -1 : t.toDouble();
        };
        const auto ns = [](const QString& t) {
            return t == QLatin1String("-") ? -1 : t.toLongLong();
        };
        marks->push_back(Mark{w[0].toStdString(), w[1].toDouble(), w[2].toDouble(), number(w[3]),
                              ns(w[4]), ns(w[5])});
    }
    return true;
}

int analyse(const QString& name, const QString& marksPath) {
    std::vector<Mark> marks;
    std::vector<std::int16_t> samples;
    std::vector<Arrival> arrivals;
    if (!recording::readSamples(name, &samples) || !recording::readArrivals(name, &arrivals) ||
        !readMarks(marksPath, &marks)) {
        std::printf("FAIL: recording %s or marks %s missing\n", qPrintable(name),
                    qPrintable(marksPath));
        return 1;
    }
    const int rate = MonitorRecorder::kRate;
    const auto wallOf = [&](double s) {
        return frameWallNs(arrivals, rate, std::int64_t(std::llround(s * rate)));
    };
    const std::vector<Tone> tones = findTones(samples, rate);
    std::printf("%s: %.1f s recorded, %zu tones, %zu marks\n", qPrintable(name),
                double(samples.size()) / rate, tones.size(), marks.size());

    int failures = 0;
    std::size_t next = 0; // the first tone not yet matched
    for (const Mark& m : marks) {
        // A click's tone is the first one that begins after the click; a queued tone is simply
        // the next one.
        while (next < tones.size() && m.clickNs >= 0 && wallOf(tones[next].startS) < m.clickNs) {
            std::printf("FAIL: a tone of %.0f Hz at %.2f s before the click of %s\n",
                        tones[next].frequencyHz, tones[next].startS, m.label.c_str());
            ++failures, ++next;
        }
        if (next == tones.size()) {
            std::printf("FAIL: %s: no tone\n", m.label.c_str());
            ++failures;
            continue;
        }
        const Tone& t = tones[next++];
        const double wantDb = sineLevelDb(m.amplitude);
        const bool pitchOk = std::abs(t.frequencyHz / m.frequency - 1) <= kPitchTolerance;
        const bool levelOk = std::abs(t.levelDb - wantDb) <= kLevelToleranceDb;
        const bool lengthOk =
            m.seconds < 0 || std::abs(t.lengthS() - m.seconds) <= kLengthToleranceS;
        const bool ok = pitchOk && levelOk && lengthOk;
        failures += ok ? 0 : 1;
        std::printf(
            "%s: %s %.1f Hz (file %.0f), %.2f dB (file %.2f), %.3f s (file %s)", ok ? "ok" : "FAIL",
            m.label.c_str(), t.frequencyHz, m.frequency, t.levelDb, wantDb, t.lengthS(),
            m.seconds < 0 ? "cut short" : QByteArray::number(m.seconds, 'f', 3).constData());
        if (m.clickNs >= 0)
            std::printf(", first sound %.1f ms after the click",
                        (wallOf(t.startS) - m.clickNs) / 1e6);
        else if (next >= 2)
            std::printf(", %.1f ms after the end of the tone before",
                        (t.startS - tones[next - 2].endS) * 1e3);
        if (m.releasedNs >= 0)
            std::printf(", its stream no longer running %.0f ms after its end",
                        (m.releasedNs - wallOf(t.endS)) / 1e6);
        // Told, not failed: a sound server starved by a busy machine drops out too.
        if (t.breaks() > 0)
            std::printf(", %d dropout%s within it", t.breaks(), t.breaks() == 1 ? "" : "s");
        std::printf("\n");
        std::printf("DROPOUTS|%s|%d\n", m.label.c_str(), t.breaks());
        if (m.clickNs >= 0)
            std::printf("FIGURE|%s|%.1f\n", m.label.c_str(), (wallOf(t.startS) - m.clickNs) / 1e6);
        else if (next >= 2)
            std::printf("FIGURE|%s|%.1f\n", m.label.c_str(),
                        (t.startS - tones[next - 2].endS) * 1e3);
    }
    for (; next < tones.size(); ++next) {
        std::printf("FAIL: a tone of %.0f Hz at %.2f s that no click asked for\n",
                    tones[next].frequencyHz, tones[next].startS);
        ++failures;
    }
    if (failures > 0) {
        std::printf("the tones heard:\n");
        for (const Tone& t : tones)
            std::printf("  %.3f s to %.3f s (wall clock %lld): %.1f Hz, %.2f dB\n", t.startS,
                        t.endS, static_cast<long long>(wallOf(t.startS)), t.frequencyHz, t.levelDb);
    }
    return failures == 0 ? 0 : 1;
}

int bare() {
    std::string path;
    while (std::getline(std::cin, path)) {
        const std::int64_t began = wallNs();
        const double ms = tunegrid::barePlaybinFirstBufferMs(
            tunegrid::blankFreePath(QString::fromStdString(path)), tunegrid::BareSink::Default,
            10000, tunegrid::BareRun::ToTheEnd);
        std::printf("%lld %.1f\n", static_cast<long long>(began), ms);
        std::fflush(stdout);
    }
    return 0;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() == 4 && args[1] == QLatin1String("record"))
        return record(args[2], args[3]);
    if (args.size() == 4 && args[1] == QLatin1String("analyse"))
        return analyse(args[2], args[3]);
    if (args.size() == 2 && args[1] == QLatin1String("bare"))
        return bare();
    if (args.size() == 4 && args[1] == QLatin1String("loudness"))
        return loudnesscheck::spans(args[2], args[3]);
    if (args.size() == 5 && args[1] == QLatin1String("step"))
        return loudnesscheck::step(args[2], args[3].toDouble(), args[4].toDouble());
    if (args.size() == 3 && args[1] == QLatin1String("file-loudness"))
        return loudnesscheck::file(args[2]);
    if (args.size() >= 4 && args[1] == QLatin1String("fade"))
        return edgecheck::fade(args[2], args[3].toDouble(), args.mid(4));
    if (args.size() == 4 && args[1] == QLatin1String("heard"))
        return edgecheck::heard(args[2], args[3].toDouble());
    if (args.size() == 5 && args[1] == QLatin1String("overlap"))
        return edgecheck::overlap(args[2], args[3].toDouble(), args[4].toDouble());
    if (args.size() == 6 && args[1] == QLatin1String("steady"))
        return edgecheck::steady(args[2], args[3].toDouble(), args[4].toLongLong(),
                                 args[5].toLongLong());
    std::fprintf(stderr, "usage: soundcheck record NAME SINK | analyse NAME MARKS | bare | "
                         "loudness NAME SPANS | step NAME FROM_HZ TO_HZ | file-loudness WAV | "
                         "fade NAME HZ [KEY_NS...] | heard NAME HZ | overlap NAME HZ_A HZ_B | "
                         "steady NAME HZ FROM_NS TO_NS\n");
    return 2;
}
