// The GStreamer loudness meter on files made here: levels read as BS.1770 defines them, in every
// format the program plays, silence and files that are no music, and a cancel in mid-file.
#include "ProcessProbes.h"
#include "TestAudio.h"

#include "core/Loudness.h"
#include "playback/gst/GstLoudnessMeter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <chrono>
#include <cmath>
#include <future>
#include <sched.h>

Q_DECLARE_METATYPE(tunegrid::LoudnessMeasure)

using namespace tunegrid;
using Kind = LoudnessMeasure::Kind;

namespace {

// BS.1770 puts its constant where a 1 kHz sine at full scale in one channel reads -3.01 LUFS;
// both channels of a stereo file add their power, so a sine of peak A in both reads
// 20 log10(A), and so does a mono file, which plays in both channels of the output. Its true
// peak is its amplitude.
constexpr double kHz = 997; // the standard's test tone: not a divisor of the usual rates
constexpr double kLoudnessTolerance = 0.2;
constexpr double kPeakTolerance = 0.2;
// Lossy coders keep the level; their ringing moves the peak (half a dB for Vorbis here).
constexpr double kLossyPeakTolerance = 1.0;
constexpr auto kHangGuard = std::chrono::seconds(60);

double amplitudeOf(double dbfs) {
    return std::pow(10.0, dbfs / 20);
}

// A 16-bit mono WAV of `seconds` of digital silence, written as a sparse file: hours of it take
// no time to make and no room on the disk, and minutes to decode.
bool makeSparseSilence(const QString& path, quint32 seconds) {
    constexpr quint32 kRate = 8000;
    const quint32 dataBytes = seconds * kRate * 2;
    QByteArray header;
    const auto put32 = [&header](quint32 v) {
        for (int i = 0; i < 4; ++i)
            header += char((v >> (8 * i)) & 0xff);
    };
    const auto put16 = [&header](quint16 v) {
        header += char(v & 0xff);
        header += char(v >> 8);
    };
    header += "RIFF";
    put32(36 + dataBytes);
    header += "WAVEfmt ";
    put32(16);
    put16(1); // PCM
    put16(1); // mono
    put32(kRate);
    put32(kRate * 2);
    put16(2);
    put16(16);
    header += "data";
    put32(dataBytes);
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(header) == header.size() &&
           file.resize(header.size() + qint64(dataBytes));
}

// The threads of this process that run under the idle policy.
int idleThreads() {
    int count = 0;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat(tasks.filePath(tid) + QStringLiteral("/stat"));
        if (!stat.open(QIODevice::ReadOnly))
            continue; // ended meanwhile
        const QByteArray text = stat.readAll();
        // After the name in parentheses: state is field 3, policy field 41.
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 38 && fields[38].toInt() == SCHED_IDLE)
            ++count;
    }
    return count;
}

// Whether this process holds the file open (the meter's pipeline reads it).
bool holdsOpen(const QString& path) {
    const QString target = QFileInfo(path).canonicalFilePath();
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QString& fd : fds.entryList(QDir::Files | QDir::System))
        if (QFileInfo(fds.filePath(fd)).symLinkTarget() == target)
            return true;
    return false;
}

} // namespace

class TestLoudnessMeter : public QObject {
    Q_OBJECT

private:
    QTemporaryDir dir_;
    std::unique_ptr<LoudnessMeter> meter_;
    QString file(const QString& name) const { return dir_.filePath(name); }

    std::optional<LoudnessMeasure> measure(const QString& name) {
        const std::atomic<bool> never{false};
        return meter_->measure(file(name), never);
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(dir_.isValid());
        meter_ = createGstLoudnessMeter();
        QVERIFY(meter_);
        QVERIFY(testaudio::makeSineWave(file("tone.wav"), 3.0, kHz, 0.5, 2, 44100));
        QVERIFY(testaudio::makeSineWave(file("silence.wav"), 3.0, kHz, 0, 2, 44100));
        QVERIFY(testaudio::makeSineWave(file("silence.mp3"), 3.0, kHz, 0, 2, 44100));
        QVERIFY(testaudio::makeSineWave(file("short.wav"), 0.3, kHz, 0.5, 2, 44100));
        QFile noise(file("noise.mp3"));
        QVERIFY(noise.open(QIODevice::WriteOnly));
        QRandomGenerator bytes(20261214); // the same bytes every run
        for (int i = 0; i < 64 * 1024; ++i)
            noise.putChar(char(bytes.bounded(256)));
        noise.close();
        QFile empty(file("empty.ogg"));
        QVERIFY(empty.open(QIODevice::WriteOnly));
        empty.close();
        QFile letter(file("letter.flac"));
        QVERIFY(letter.open(QIODevice::WriteOnly));
        letter.write(QByteArray("This is a letter, not a song.\n").repeated(200));
        letter.close();
        QVERIFY(QDir(dir_.path()).mkdir("folder.wav"));
        QProcess video;
        video.start("gst-launch-1.0",
                    {"-q", "videotestsrc", "num-buffers=30", "!", "video/x-raw,width=64,height=48",
                     "!", "theoraenc", "!", "oggmux", "!", "filesink",
                     "location=" + file("pictures.ogg")});
        QVERIFY(video.waitForFinished(30000) && video.exitCode() == 0);
    }

    void levels_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<double>("dbfs");
        QTest::addColumn<int>("channels");
        QTest::addColumn<int>("rate");
        QTest::addColumn<double>("peakTolerance");
        for (const double dbfs : {-6.0, -20.0, -34.0})
            QTest::addRow("stereo wav at %g dBFS", dbfs)
                << QStringLiteral("stereo %1.wav").arg(dbfs) << dbfs << 2 << 44100
                << kPeakTolerance;
        QTest::newRow("mono wav, counted on both sides")
            << "mono.wav" << -20.0 << 1 << 44100 << kPeakTolerance;
        QTest::newRow("stereo wav at 48 kHz") << "48k.wav" << -20.0 << 2 << 48000 << kPeakTolerance;
        QTest::newRow("stereo wav at 96 kHz") << "96k.wav" << -20.0 << 2 << 96000 << kPeakTolerance;
        QTest::newRow("flac") << "tone.flac" << -20.0 << 2 << 44100 << kPeakTolerance;
        QTest::newRow("ogg vorbis") << "tone.ogg" << -20.0 << 2 << 44100 << kLossyPeakTolerance;
        QTest::newRow("mp3") << "tone.mp3" << -20.0 << 2 << 44100 << kLossyPeakTolerance;
    }
    void levels() {
        QFETCH(QString, name);
        QFETCH(double, dbfs);
        QFETCH(int, channels);
        QFETCH(int, rate);
        QFETCH(double, peakTolerance);
        QVERIFY(testaudio::makeSineWave(file(name), 4.0, kHz, amplitudeOf(dbfs), channels, rate));
        const std::optional<LoudnessMeasure> found = measure(name);
        QVERIFY(found);
        QCOMPARE(found->kind, Kind::Measured);
        QVERIFY2(std::abs(found->integratedLufs - dbfs) <= kLoudnessTolerance,
                 qPrintable(QStringLiteral("%1 LUFS").arg(found->integratedLufs)));
        QVERIFY2(std::abs(found->truePeakDbtp - dbfs) <= peakTolerance,
                 qPrintable(QStringLiteral("%1 dBTP").arg(found->truePeakDbtp)));
    }

    // Six channels are measured as the stereo mix a stereo output plays: no louder than the
    // stereo file with the same sine in each channel, and well above the gate.
    void moreChannelsAreMixedDown() {
        QVERIFY(testaudio::makeSineWave(file("six.flac"), 4.0, kHz, amplitudeOf(-20), 6, 48000));
        const std::optional<LoudnessMeasure> found = measure("six.flac");
        QVERIFY(found);
        QCOMPARE(found->kind, Kind::Measured);
        QVERIFY2(found->integratedLufs > -40 && found->integratedLufs < -20 + kLoudnessTolerance,
                 qPrintable(QStringLiteral("%1 LUFS").arg(found->integratedLufs)));
    }

    void notMeasurable_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<LoudnessMeasure>("expected");
        const LoudnessMeasure silent{Kind::Silent, 0, 0};
        const LoudnessMeasure undecodable{Kind::Undecodable, 0, 0};
        QTest::newRow("digital silence") << "silence.wav" << silent;
        QTest::newRow("silent mp3") << "silence.mp3" << silent;
        QTest::newRow("shorter than one gating block") << "short.wav" << silent;
        QTest::newRow("random bytes") << "noise.mp3" << undecodable;
        QTest::newRow("empty file") << "empty.ogg" << undecodable;
        QTest::newRow("text") << "letter.flac" << undecodable;
        QTest::newRow("pictures without sound") << "pictures.ogg" << undecodable;
        QTest::newRow("missing file") << "missing.wav" << undecodable;
        QTest::newRow("folder") << "folder.wav" << undecodable;
    }
    void notMeasurable() {
        QFETCH(QString, name);
        QFETCH(LoudnessMeasure, expected);
        QCOMPARE(measure(name), std::optional(expected));
    }

    void cancelStopsMidFile() {
        // 70 hours: minutes of decoding however fast the machine.
        QVERIFY(makeSparseSilence(file("long.wav"), 70 * 3600));
        std::atomic<bool> cancel{false};
        auto running = std::async(std::launch::async,
                                  [&] { return meter_->measure(file("long.wav"), cancel); });
        // The file is open and the pipeline's threads run, in the background: the cancel comes
        // while the file is being read.
        QTRY_VERIFY_WITH_TIMEOUT(holdsOpen(file("long.wav")) && idleThreads() > 0, 60000);
        QCOMPARE(running.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
        cancel = true;
        QVERIFY2(running.wait_for(kHangGuard) == std::future_status::ready,
                 "the meter did not stop when cancelled");
        QCOMPARE(running.get(), std::optional<LoudnessMeasure>());
        QVERIFY(!holdsOpen(file("long.wav")));
        // Its threads were its own and ended with it: none of the framework's shared threads,
        // which later play music, stays in the background.
        QTRY_COMPARE_WITH_TIMEOUT(idleThreads(), 0, 60000);
    }

    void cancelledBeforeTheStart() {
        const std::atomic<bool> cancelled{true};
        QCOMPARE(meter_->measure(file("tone.wav"), cancelled), std::optional<LoudnessMeasure>());
    }

    // Every pipeline is freed whole, however it ended: a pipeline kept alive keeps its bus's
    // descriptors open.
    void measuringLeavesNothingBehind() {
        const std::atomic<bool> cancelled{true};
        const auto round = [&] {
            QVERIFY(measure("tone.wav"));
            QVERIFY(measure("noise.mp3"));
            QVERIFY(measure("silence.mp3"));
            QVERIFY(!meter_->measure(file("tone.wav"), cancelled));
        };
        round();
        const int descriptors = probes::openDescriptors();
        for (int i = 0; i < 5; ++i)
            round();
        QCOMPARE(probes::openDescriptors(), descriptors);
    }

    // The meter's own threads are in the background; the process's other threads, this one
    // among them, are not touched.
    void callerKeepsItsPriority() {
        const int policy = sched_getscheduler(0);
        QVERIFY(measure("tone.wav"));
        QCOMPARE(sched_getscheduler(0), policy);
    }
};

QTEST_GUILESS_MAIN(TestLoudnessMeter)
#include "tst_loudnessmeter.moc"
