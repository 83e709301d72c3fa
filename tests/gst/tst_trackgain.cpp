// The loudness gain of each file, as the listener hears it at the silent output: the gain given
// to the engine for that file, the knob's volume on top; the file's own ReplayGain while its gain
// is unknown; the file as it is otherwise. The gain holds from a file's first sample to its last:
// where the next file goes on in the same stream it changes exactly where that file's samples
// begin, and a gain given while a file sounds waits for its next open.
#include "SilentEar.h"

#include "playback/BlankFreePath.h"
#include "playback/gst/GstMediaEngine.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <vector>

using namespace tunegrid;

namespace {

const QString kAlias = QStringLiteral("mp3play");
constexpr int kRate = 48000; // the output's fixed format
constexpr int kEndDeadlineMs = 15000;

double dbOf(double linear) {
    return 20 * std::log10(linear);
}
double linearOf(double db) {
    return std::pow(10.0, db / 20);
}

// The root mean square of `s` from `from` to `to`, in dB against full scale.
double rmsDb(const std::vector<float>& s, std::size_t from, std::size_t to) {
    double sum = 0;
    for (std::size_t i = from; i < to; ++i)
        sum += double(s[i]) * s[i];
    return 10 * std::log10(sum / double(std::max<std::size_t>(1, to - from)));
}

// The largest magnitude from `from` to `to`.
double peakOf(const std::vector<float>& s, std::size_t from, std::size_t to) {
    double peak = 0;
    for (std::size_t i = from; i < to; ++i)
        peak = std::max(peak, double(std::abs(s[i])));
    return peak;
}

} // namespace

class TestTrackGain : public QObject {
    Q_OBJECT

private:
    QTemporaryDir dir_;
    QString file(const QString& name) const { return dir_.filePath(name); }

    // A tone of two equal channels made with the framework's tools; `tagger` goes in front of
    // the encoder, which is chosen by the file's suffix.
    bool make(const QString& name, const QString& wave, double hz, double amplitude, int rate,
              double seconds, const QString& tagger = QString()) {
        const bool ogg = name.endsWith(QLatin1String(".ogg"));
        const int perBuffer = rate / 100;
        QStringList args{QStringLiteral("-q")};
        args += QProcess::splitCommand(
            QStringLiteral("audiotestsrc wave=%1 freq=%2 volume=%3 num-buffers=%4 "
                           "samplesperbuffer=%5 ! audio/x-raw,format=S16LE,rate=%6,channels=2 ! "
                           "audioconvert ! %7%8 ! filesink")
                .arg(wave)
                .arg(hz)
                .arg(amplitude)
                .arg(qRound(seconds * 100))
                .arg(perBuffer)
                .arg(rate)
                .arg(tagger,
                     ogg ? QStringLiteral("vorbisenc ! oggmux") : QStringLiteral("wavenc")));
        args += QStringLiteral("location=") + file(name);
        QProcess p;
        p.start(QStringLiteral("gst-launch-1.0"), args);
        return p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit &&
               p.exitCode() == 0;
    }
    static QString replayGain(double gainDb, double peak) {
        return QStringLiteral(
                   "taginject "
                   "tags=\"replaygain-track-gain=(double)%1,replaygain-track-peak=(double)%2\" ! ")
            .arg(gainDb)
            .arg(peak);
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(dir_.isValid());
        const QString sine = QStringLiteral("sine");
        const QString square = QStringLiteral("square");
        QVERIFY(make("sine0.1.wav", sine, 440, 0.1, 44100, 0.6));
        QVERIFY(make("it's a sine.wav", sine, 440, 0.1, 44100, 0.6));
        QVERIFY(make("sine0.5.wav", sine, 440, 0.5, 44100, 0.6));
        QVERIFY(make("sine0.3.ogg", sine, 440, 0.3, 44100, 0.6));
        QVERIFY(make("sine0.1.ogg", sine, 440, 0.1, 44100, 0.6));
        QVERIFY(make("rg+5.ogg", sine, 440, 0.1, 44100, 0.6, replayGain(5, 0.1)));
        QVERIFY(make("rg+10peak0.5.ogg", sine, 440, 0.1, 44100, 0.6, replayGain(10, 0.5)));
        // For the hand-over: a square wave at the output's rate sounds the same magnitude at
        // every sample, so the sample where the gain changes can be told exactly.
        QVERIFY(make("square0.25.wav", square, 1000, 0.25, kRate, 0.5));
        QVERIFY(make("square0.5.wav", square, 1000, 0.5, kRate, 0.5));
        QVERIFY(make("1k0.1.wav", sine, 1000, 0.1, 44100, 0.5));
        QVERIFY(make("1k0.4.ogg", sine, 1000, 0.4, 44100, 0.5));
        QVERIFY(make("1k-rg+5.ogg", sine, 1000, 0.1, 44100, 0.5, replayGain(5, 0.1)));
    }

    void eachFileIsHeardAtItsGain_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<double>("amplitude"); // the file's sine
        QTest::addColumn<bool>("given");       // whether the engine is told a gain for it
        QTest::addColumn<bool>("known");       // whether that gain is known
        QTest::addColumn<double>("db");
        QTest::addColumn<double>("target");
        QTest::addColumn<double>("knob");
        QTest::addColumn<double>("expectedDb"); // heard against the file's own level
        QTest::newRow("wav, +6 dB")
            << "sine0.1.wav" << 0.1 << true << true << 6.0 << -18.0 << 1.0 << 6.0;
        // The engine's callers encode the quote in its URI, the framework's file source does not.
        QTest::newRow("wav, +6 dB, a name its URI spells two ways")
            << "it's a sine.wav" << 0.1 << true << true << 6.0 << -18.0 << 1.0 << 6.0;
        QTest::newRow("wav, -12 dB")
            << "sine0.5.wav" << 0.5 << true << true << -12.0 << -18.0 << 1.0 << -12.0;
        QTest::newRow("ogg, 0 dB")
            << "sine0.3.ogg" << 0.3 << true << true << 0.0 << -18.0 << 1.0 << 0.0;
        QTest::newRow("ogg, +6 dB, the knob at a quarter")
            << "sine0.1.ogg" << 0.1 << true << true << 6.0 << -18.0 << 0.25 << 6 + dbOf(0.25);
        QTest::newRow("ogg, unknown: its ReplayGain")
            << "rg+5.ogg" << 0.1 << true << false << 0.0 << -18.0 << 1.0 << 5.0;
        // Tagged for -18 LUFS: 4 LU louder for a target of -14.
        QTest::newRow("ogg, unknown: its ReplayGain, for another target")
            << "rg+5.ogg" << 0.1 << true << false << 0.0 << -14.0 << 1.0 << 9.0;
        // +10 dB would lift its peak of 0.5 above -1 dBTP.
        QTest::newRow("ogg, unknown: its ReplayGain held down by its peak")
            << "rg+10peak0.5.ogg" << 0.1 << true << false << 0.0 << -18.0 << 1.0 << -1 - dbOf(0.5);
        QTest::newRow("ogg, unknown, without ReplayGain")
            << "sine0.1.ogg" << 0.1 << true << false << 0.0 << -18.0 << 1.0 << 0.0;
        QTest::newRow("wav, never given a gain")
            << "sine0.1.wav" << 0.1 << false << false << 0.0 << -18.0 << 1.0 << 0.0;
    }
    void eachFileIsHeardAtItsGain() {
        QFETCH(QString, name);
        QFETCH(double, amplitude);
        QFETCH(bool, given);
        QFETCH(bool, known);
        QFETCH(double, db);
        QFETCH(double, target);
        QFETCH(double, knob);
        QFETCH(double, expectedDb);
        Listened live;
        live.engine->setVolume(knob);
        if (given)
            live.engine->setTrackGain(blankFreePath(file(name)),
                                      TrackGain{known ? std::optional(db) : std::nullopt, target});
        QVERIFY(live.open(file(name)));
        QTRY_VERIFY_WITH_TIMEOUT(live.ended(), kEndDeadlineMs);
        const std::vector<float> left = live.ear.left();
        QCOMPARE(live.ear.starts().size(), std::size_t(1));
        QVERIFY2(left.size() > kRate / 2, qPrintable(QString::number(left.size())));
        // Away from the edges, where the encoder and the resampler ramp.
        const double heard = rmsDb(left, left.size() / 5, left.size() * 4 / 5);
        const double wanted = dbOf(amplitude / std::sqrt(2.0)) + expectedDb;
        QVERIFY2(std::abs(heard - wanted) < 0.15,
                 qPrintable(QStringLiteral("heard %1 dB, wanted %2 dB").arg(heard).arg(wanted)));
    }

    // Two files in one stream, each with a gain of its own: every sample of the first at the
    // first's gain, every sample of the second at the second's, the second's first sample where
    // the second stream starts at the output.
    void theGainChangesWhereTheNextFileBegins_data() {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<double>("firstPeak");  // heard
        QTest::addColumn<double>("secondPeak"); // heard
        QTest::addColumn<bool>("secondKnown");  // else its ReplayGain counts
        QTest::addColumn<double>("firstDb");
        QTest::addColumn<double>("secondDb");
        // Samples beside the start left out: none where nothing resamples or encodes; else the
        // resampler's and the encoder's ramps.
        QTest::addColumn<int>("blurred");
        // The heard level against the file's with its gain: the volume's own rounding of 16-bit
        // samples; the encoder's ripple of a pure tone.
        QTest::addColumn<double>("toleranceDb");
        QTest::newRow("wav to wav, to the sample")
            << "square0.25.wav"
            << "square0.5.wav" << 0.25 * linearOf(6) << 0.5 * linearOf(-12) << true << 6.0 << -12.0
            << 0 << 0.02;
        QTest::newRow("wav to ogg, within a millisecond")
            << "1k0.1.wav"
            << "1k0.4.ogg" << 0.1 * linearOf(12) << 0.4 * linearOf(-6) << true << 12.0 << -6.0
            << kRate / 1000 << 0.5;
        QTest::newRow("wav to an ogg of unknown gain with ReplayGain")
            << "1k0.1.wav"
            << "1k-rg+5.ogg" << 0.1 * linearOf(12) << 0.1 * linearOf(5) << false << 12.0 << 0.0
            << kRate / 1000 << 0.5;
    }
    void theGainChangesWhereTheNextFileBegins() {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(double, firstPeak);
        QFETCH(double, secondPeak);
        QFETCH(bool, secondKnown);
        QFETCH(double, firstDb);
        QFETCH(double, secondDb);
        QFETCH(int, blurred);
        QFETCH(double, toleranceDb);
        Listened live;
        live.engine->setTrackGain(blankFreePath(file(first)), TrackGain{firstDb, -18});
        QVERIFY(live.open(file(first)));
        live.engine->setTrackGain(
            blankFreePath(file(second)),
            TrackGain{secondKnown ? std::optional(secondDb) : std::nullopt, -18});
        live.engine->prepareNext(blankFreePath(file(second)));
        QTRY_VERIFY_WITH_TIMEOUT(live.ended(), kEndDeadlineMs);
        // As the queue does: the device closes, and the next open takes the stream as it plays.
        QCOMPARE(live.engine->closeAll(), int(MediaOk));
        QVERIFY(live.open(file(second)));
        live.engine->prepareNext(QString());
        QTRY_VERIFY_WITH_TIMEOUT(live.ended(), kEndDeadlineMs);

        const std::vector<float> left = live.ear.left();
        const std::vector<std::size_t> starts = live.ear.starts();
        QCOMPARE(starts.size(), std::size_t(2)); // one stream start each, none lost
        const std::size_t boundary = starts[1];
        // The first file was heard whole before the second began: half a second.
        QVERIFY2(std::abs(double(boundary) - kRate / 2) <= blurred,
                 qPrintable(QString::number(boundary)));
        QVERIFY(left.size() >= boundary + kRate / 4);
        // Window by window (a millisecond holds a peak of the 1 kHz waves), the heard peak is the
        // one of its file, up to the sample where the second begins.
        constexpr std::size_t kWindow = kRate / 1000;
        const auto check = [&](std::size_t from, std::size_t to, double peak, const char* which) {
            for (std::size_t at = from; at + kWindow <= to; at += kWindow) {
                const double heard = peakOf(left, at, at + kWindow);
                if (std::abs(dbOf(heard / peak)) > toleranceDb)
                    return QStringLiteral("%1 file: %2 dB at sample %3 (its start at %4), "
                                          "expected %5 dB")
                        .arg(which)
                        .arg(dbOf(heard))
                        .arg(at)
                        .arg(boundary)
                        .arg(dbOf(peak));
            }
            return QString();
        };
        const std::size_t span = kRate / 5;
        QString wrong = check(boundary - span, boundary - blurred, firstPeak, "first");
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
        wrong = check(boundary + blurred, boundary + span, secondPeak, "second");
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
        if (blurred == 0) {
            // Every sample, as the square waves sound the same magnitude at each.
            for (std::size_t i = boundary - span; i < boundary + span; ++i) {
                const double peak = i < boundary ? firstPeak : secondPeak;
                QVERIFY2(std::abs(dbOf(std::abs(left[i]) / peak)) < toleranceDb,
                         qPrintable(QStringLiteral("sample %1 (the second file from %2): %3, "
                                                   "expected %4")
                                        .arg(i)
                                        .arg(boundary)
                                        .arg(left[i])
                                        .arg(peak)));
            }
        }
    }

    // A gain given while the file sounds (its measurement just arrived) does not move it; the
    // next open of the file plays at it.
    void aGainGivenWhileTheFileSoundsWaitsForItsNextOpen() {
        const QString name = QStringLiteral("1k0.1.wav");
        Listened live;
        live.engine->setTrackGain(blankFreePath(file(name)), TrackGain{6.0, -18});
        QVERIFY(live.open(file(name)));
        QTRY_VERIFY_WITH_TIMEOUT(live.ear.frames() > kRate / 10, kEndDeadlineMs);
        live.engine->setTrackGain(blankFreePath(file(name)), TrackGain{-12.0, -18});
        QTRY_VERIFY_WITH_TIMEOUT(live.ended(), kEndDeadlineMs);
        const std::size_t firstEnd = live.ear.frames();
        QVERIFY(firstEnd > kRate / 4);
        live.engine->play(kAlias); // from the start again
        QTRY_VERIFY_WITH_TIMEOUT(live.ear.starts().size() == 2 && live.ended(), kEndDeadlineMs);

        const std::vector<float> left = live.ear.left();
        const std::vector<std::size_t> starts = live.ear.starts();
        QCOMPARE(starts[1], firstEnd);
        constexpr std::size_t kWindow = kRate / 100;
        const auto levels = [&](std::size_t from, std::size_t to) {
            std::vector<double> out;
            // Edges left out, where the resampler ramps.
            for (std::size_t at = from + kWindow; at + 2 * kWindow <= to; at += kWindow)
                out.push_back(rmsDb(left, at, at + kWindow));
            return out;
        };
        const double level = dbOf(0.1 / std::sqrt(2.0));
        for (const double heard : levels(0, firstEnd))
            QVERIFY2(std::abs(heard - (level + 6)) < 0.1, qPrintable(QString::number(heard)));
        for (const double heard : levels(firstEnd, left.size()))
            QVERIFY2(std::abs(heard - (level - 12)) < 0.1, qPrintable(QString::number(heard)));
    }
};

QTEST_GUILESS_MAIN(TestTrackGain)
#include "tst_trackgain.moc"
