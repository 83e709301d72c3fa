// The listening test's ear: tones found in a recording with their pitch, level, start and
// length, through dropouts and from one tone straight into the next; and the wall-clock time
// of a recorded frame, from when the recorder received it.
#include "ToneAnalysis.h"

#include <QTest>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

using namespace toneanalysis;

namespace {

constexpr int kRate = 48000;
using Stretch = std::array<double, 4>; // pitch (Hz, 0 for silence), amplitude, start s, length s
using Stretches = std::vector<Stretch>;

std::vector<std::int16_t> render(const Stretches& stretches, double seconds) {
    std::vector<std::int16_t> s(std::size_t(seconds * kRate), 0);
    for (const auto& [pitch, amplitude, start, length] : stretches) {
        const auto from = std::size_t(std::lround(start * kRate));
        const auto to = std::size_t(std::lround((start + length) * kRate));
        for (std::size_t i = from; i < to && i < s.size(); ++i)
            s[i] = std::int16_t(std::lround(32767 * amplitude *
                                            std::sin(2 * M_PI * pitch * double(i - from) / kRate)));
    }
    return s;
}

// One tone of `length` seconds with a dropout of `gap` seconds after every `piece` seconds of it,
// the last piece cut to fit.
Stretches chopped(double pitch, double amplitude, double start, double length, double piece,
                  double gap) {
    Stretches out;
    for (double at = start; at < start + length; at += piece + gap)
        out.push_back({pitch, amplitude, at, std::min(piece, start + length - at)});
    return out;
}

} // namespace

Q_DECLARE_METATYPE(Stretches)

class TestToneAnalysis : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void findsEachToneWhole_data() {
        QTest::addColumn<Stretches>("played");
        QTest::addColumn<Stretches>("heard");
        QTest::addColumn<int>("breaks"); // of the first tone heard
        QTest::newRow("one tone") << Stretches{{440, 0.5, 0.25, 1.0}}
                                  << Stretches{{440, 0.5, 0.25, 1.0}} << 0;
        QTest::newRow("a quiet tone")
            << Stretches{{880, 0.05, 0.1, 0.4}} << Stretches{{880, 0.05, 0.1, 0.4}} << 0;
        QTest::newRow("a dropout within a tone")
            << Stretches{{550, 0.4, 0.2, 0.5}, {550, 0.4, 0.73, 0.4}}
            << Stretches{{550, 0.4, 0.2, 0.93}} << 1;
        // Shorter than a window: no window of it is quiet, yet it is heard as a click.
        QTest::newRow("a dropout of 3 ms")
            << Stretches{{550, 0.4, 0.2, 0.5}, {550, 0.4, 0.703, 0.4}}
            << Stretches{{550, 0.4, 0.2, 0.903}} << 1;
        QTest::newRow("two dropouts")
            << Stretches{{440, 0.4, 0.2, 0.3}, {440, 0.4, 0.51, 0.3}, {440, 0.4, 0.82, 0.3}}
            << Stretches{{440, 0.4, 0.2, 0.92}} << 2;
        // What a starved sound server left on a busy machine: a click of a millisecond, of no
        // pitch of the tone's, a little after its end.
        QTest::newRow("a click after a dropout at its end")
            << Stretches{{440, 0.5, 0.2, 0.927}, {3000, 0.5, 1.138, 0.0012}}
            << Stretches{{440, 0.5, 0.2, 0.9392}} << 1;
        // As a busy machine's server plays it: a dropout in nearly every 20 ms, which must
        // not pull the level down.
        QTest::newRow("a dropout every 33 ms") << chopped(440, 0.5, 0.2, 0.918, 0.027, 0.006)
                                               << Stretches{{440, 0.5, 0.2, 0.918}} << 27;
        QTest::newRow("another pitch after a short pause")
            << Stretches{{440, 0.5, 0.2, 0.5}, {550, 0.4, 0.712, 0.5}}
            << Stretches{{440, 0.5, 0.2, 0.5}, {550, 0.4, 0.712, 0.5}} << 0;
        QTest::newRow("the same pitch after a long pause")
            << Stretches{{440, 0.5, 0.2, 0.5}, {440, 0.5, 0.9, 0.5}}
            << Stretches{{440, 0.5, 0.2, 0.5}, {440, 0.5, 0.9, 0.5}} << 0;
    }
    void findsEachToneWhole() {
        QFETCH(Stretches, played);
        QFETCH(Stretches, heard);
        QFETCH(int, breaks);
        const std::vector<Tone> tones = findTones(render(played, 2.0), kRate);
        QCOMPARE(tones.size(), heard.size());
        QCOMPARE(tones.front().breaks(), breaks);
        if (breaks > 0) {
            // The first dropout of every row lasts from where the first stretch played ends to
            // where the second begins.
            const auto& [pitch, amplitude, start, length] = played[0];
            const double resumed = played[1][2];
            const Tone::Break& first = tones.front().dropouts.front();
            QVERIFY2(std::abs(first.startS - (start + length)) < 0.001,
                     qPrintable(QString::number(first.startS)));
            QVERIFY2(std::abs(first.startS + first.lengthS - resumed) < 0.001,
                     qPrintable(QString::number(first.lengthS)));
        }
        for (std::size_t i = 0; i < tones.size(); ++i) {
            const auto& [pitch, amplitude, start, length] = heard[i];
            const Tone& t = tones[i];
            QVERIFY2(std::abs(t.frequencyHz / pitch - 1) < 0.002,
                     qPrintable(QString::number(t.frequencyHz)));
            QVERIFY2(std::abs(t.levelDb - sineLevelDb(amplitude)) < 0.1,
                     qPrintable(QString::number(t.levelDb)));
            // A sine starts at a zero crossing: its first loud sample is a little way in.
            QVERIFY2(t.startS >= start && t.startS < start + 0.001,
                     qPrintable(QString::number(t.startS)));
            QVERIFY2(std::abs(t.lengthS() - length) < 0.002,
                     qPrintable(QString::number(t.lengthS())));
        }
    }

    // One file handed straight on to the next: two tones with no pause between them, cut
    // where the pitch steps, to within one 20 ms block.
    void anotherPitchWithNoPauseIsAnotherTone_data() {
        QTest::addColumn<double>("first");
        QTest::addColumn<double>("second");
        QTest::newRow("a fifth up") << 440.0 << 660.0;
        QTest::newRow("a third down") << 550.0 << 440.0;
    }
    void anotherPitchWithNoPauseIsAnotherTone() {
        QFETCH(double, first);
        QFETCH(double, second);
        const std::vector<Tone> tones =
            findTones(render({{first, 0.5, 0.2, 0.5}, {second, 0.5, 0.7, 0.5}}, 1.5), kRate);
        QCOMPARE(tones.size(), std::size_t(2));
        QCOMPARE(tones[0].breaks() + tones[1].breaks(), 0);
        QVERIFY(std::abs(tones[0].frequencyHz / first - 1) < 0.002);
        QVERIFY(std::abs(tones[1].frequencyHz / second - 1) < 0.002);
        QCOMPARE(tones[0].endS, tones[1].startS);
        QVERIFY2(std::abs(tones[1].startS - 0.7) <= 0.02,
                 qPrintable(QString::number(tones[1].startS)));
    }

    // A dropout in the second of two tones handed straight on: still two tones, the dropout
    // within the second, whose pitch beside the pause is the same on both sides.
    void aDropoutAfterAHandOverStaysWithinItsTone() {
        const std::vector<Tone> tones = findTones(
            render({{440, 0.5, 0.2, 0.5}, {550, 0.5, 0.7, 0.3}, {550, 0.5, 1.016, 0.2}}, 1.5),
            kRate);
        QCOMPARE(tones.size(), std::size_t(2));
        QCOMPARE(tones[0].breaks(), 0);
        QCOMPARE(tones[1].breaks(), 1);
        QVERIFY(std::abs(tones[1].frequencyHz / 550 - 1) < 0.002);
        QVERIFY2(std::abs(tones[1].lengthS() - 0.516) < 0.02,
                 qPrintable(QString::number(tones[1].lengthS())));
    }

    void silenceHoldsNoTone() {
        QVERIFY(findTones(render({}, 1.0), kRate).empty());
        QVERIFY(findTones({}, kRate).empty());
    }

    // Frames arrive in runs of 480 every 10 ms, each some time after it was captured.
    void placesAFrameOnTheWallClock_data() {
        QTest::addColumn<std::vector<int>>("delaysMs"); // of each run
        QTest::addColumn<int>("lostRuns");              // runs lost before the frame asked for
        QTest::addColumn<int>("errorMs");               // the answer's lateness
        QTest::newRow("steady") << std::vector<int>{5, 5, 5, 5, 5, 5} << 0 << 5;
        QTest::newRow("one run delivered sooner")
            << std::vector<int>{9, 20, 2, 14, 9, 30} << 0 << 2;
        QTest::newRow("runs lost earlier") << std::vector<int>{5, 5, 3, 5, 5, 5} << 3 << 3;
    }
    void placesAFrameOnTheWallClock() {
        QFETCH(std::vector<int>, delaysMs);
        QFETCH(int, lostRuns);
        QFETCH(int, errorMs);
        constexpr std::int64_t ms = 1000000;
        constexpr std::int64_t captured = 1000 * ms; // of frame 0
        std::vector<Arrival> arrivals;
        // The first two runs come whole; then `lostRuns` runs are lost (time goes on, the frame
        // count does not); the rest come whole again.
        std::int64_t frames = 0;
        for (int run = 0; run < int(delaysMs.size()); ++run) {
            const int index = run < 2 ? run : run + lostRuns;
            frames += 480;
            arrivals.push_back(
                Arrival{frames, captured + (index + 1) * 10 * ms + delaysMs[size_t(run)] * ms});
        }
        // The first frame of the third run received, captured after the lost ones.
        const std::int64_t frame = 2 * 480;
        const std::int64_t truth = captured + (2 + lostRuns) * 10 * ms;
        QCOMPARE((frameWallNs(arrivals, kRate, frame) - truth) / ms, std::int64_t(errorMs));
    }
};

QTEST_GUILESS_MAIN(TestToneAnalysis)
#include "tst_toneanalysis.moc"
