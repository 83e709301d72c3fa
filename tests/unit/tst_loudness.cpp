// The gain that brings a track to the target loudness, with its true peak kept at -1 dBTP.
#include "core/Loudness.h"

#include <QTest>

#include <cmath>
#include <limits>

using namespace tunegrid;
using Kind = LoudnessMeasure::Kind;

// Declared so that QTest data columns can hold a LoudnessMeasure and an optional double.
Q_DECLARE_METATYPE(tunegrid::LoudnessMeasure)
Q_DECLARE_METATYPE(std::optional<double>)

namespace {
// Non-finite inputs for the rows that must give no gain.
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
} // namespace

class TestLoudness : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void measuredGain_data() {
        QTest::addColumn<LoudnessMeasure>("measure");
        QTest::addColumn<double>("target");
        QTest::addColumn<double>("gain");
        // The rows imply a default target of -18 LUFS: -30 is lifted 12 dB, -8 is lowered 10 dB,
        // and -18 is left alone.
        QTest::newRow("quiet, lifted to the target")
            << LoudnessMeasure{Kind::Measured, -30, -20} << kDefaultTargetLufs << 12.0;
        QTest::newRow("loud, lowered")
            << LoudnessMeasure{Kind::Measured, -8, -0.2} << kDefaultTargetLufs << -10.0;
        QTest::newRow("at the target")
            << LoudnessMeasure{Kind::Measured, -18, -4} << kDefaultTargetLufs << 0.0;
        // The gain is the smaller of the gap to the target and the room up to -1 dBTP. Here -24
        // wants +6, but a -3 dBTP peak may rise only 2 dB. In the next row the peak already sits
        // at +0.5, so the track is lowered 1.5 dB.
        QTest::newRow("peaky: lifted only to the ceiling")
            << LoudnessMeasure{Kind::Measured, -24, -3} << kDefaultTargetLufs << 2.0;
        QTest::newRow("peak above the ceiling, quiet: lowered")
            << LoudnessMeasure{Kind::Measured, -20, 0.5} << kDefaultTargetLufs << -1.5;
        // -14 lowered 16 dB means the lowest target is 16 below it, and a -1 dBTP peak leaves no
        // room to lift.
        QTest::newRow("lowest target")
            << LoudnessMeasure{Kind::Measured, -14, -1} << kLowestTargetLufs << -16.0;
        QTest::newRow("highest target, peak-capped")
            << LoudnessMeasure{Kind::Measured, -14, -3} << kHighestTargetLufs << 2.0;
        // Silent and undecodable measures, and a non-finite loudness or peak, give 0 whatever the
        // numbers.
        QTest::newRow("silent") << LoudnessMeasure{Kind::Silent, -80, -60} << kDefaultTargetLufs
                                << 0.0;
        QTest::newRow("undecodable")
            << LoudnessMeasure{Kind::Undecodable, -30, -20} << kDefaultTargetLufs << 0.0;
        QTest::newRow("loudness -inf")
            << LoudnessMeasure{Kind::Measured, -kInf, -20} << kDefaultTargetLufs << 0.0;
        QTest::newRow("loudness NaN")
            << LoudnessMeasure{Kind::Measured, kNan, -20} << kDefaultTargetLufs << 0.0;
        QTest::newRow("peak NaN") << LoudnessMeasure{Kind::Measured, -30, kNan}
                                  << kDefaultTargetLufs << 0.0;
    }
    void measuredGain() {
        QFETCH(LoudnessMeasure, measure);
        QFETCH(double, target);
        QFETCH(double, gain);
        QCOMPARE(loudnessGainDb(measure, target), gain);
    }

    void replayGain_data() {
        QTest::addColumn<std::optional<double>>("trackGain");
        QTest::addColumn<std::optional<double>>("trackPeak");
        QTest::addColumn<double>("target");
        QTest::addColumn<double>("gain");
        const std::optional<double> none;
        QTest::newRow("gain without a peak")
            << std::optional(-5.0) << none << kDefaultTargetLufs << -5.0;
        // The tag gain is taken relative to the default target and shifted by the gap to the
        // chosen one: -3 for a target 4 dB above the default gives 1.
        QTest::newRow("gain for another target") << std::optional(-3.0) << none << -14.0 << 1.0;
        QTest::newRow("gain, low peak")
            << std::optional(6.0) << std::optional(0.25) << kDefaultTargetLufs << 6.0;
        // The tag peak is linear. A peak of 0.5 is about -6 dBFS, so +6 would push it past -1; the
        // gain is capped at -1 - 20 log10(0.5), about 5.02. A peak of 0.25 is about -12 dBFS,
        // which leaves room for the full +6.
        QTest::newRow("gain, peak near full scale: capped")
            << std::optional(6.0) << std::optional(0.5) << kDefaultTargetLufs
            << -1 - 20 * std::log10(0.5);
        // A zero or infinite peak counts as no peak, so the tag gain stands uncapped.
        QTest::newRow("peak of zero: no peak")
            << std::optional(6.0) << std::optional(0.0) << kDefaultTargetLufs << 6.0;
        // With no usable tag gain, whether missing or NaN, the gain is 0 even when a peak is
        // tagged.
        QTest::newRow("nothing in the tags") << none << none << kDefaultTargetLufs << 0.0;
        QTest::newRow("a peak alone") << none << std::optional(0.5) << kDefaultTargetLufs << 0.0;
        QTest::newRow("gain NaN") << std::optional(kNan) << std::optional(0.5) << kDefaultTargetLufs
                                  << 0.0;
        QTest::newRow("peak infinite: no peak")
            << std::optional(-2.0) << std::optional(kInf) << kDefaultTargetLufs << -2.0;
    }
    void replayGain() {
        QFETCH(std::optional<double>, trackGain);
        QFETCH(std::optional<double>, trackPeak);
        QFETCH(double, target);
        QFETCH(double, gain);
        QCOMPARE(replayGainDb(trackGain, trackPeak, target), gain);
    }
};

QTEST_GUILESS_MAIN(TestLoudness)
#include "tst_loudness.moc"
