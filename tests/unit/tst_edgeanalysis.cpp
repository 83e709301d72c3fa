// The listening test's ear for how tracks leave: one tone's level beside another, a fall to
// silence (where it begins and ends, its largest step, dropouts within it), the span a tone is
// heard, two tones sounding together and their loudness meanwhile, and a key press placed in a
// recording. Every signal is made here, with the faults the listening test must tell apart.
#include "EdgeAnalysis.h"

#include <QTest>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <vector>

using namespace edgeanalysis;

namespace {

constexpr int kRate = 48000;
constexpr double kFloorDb = -60;
constexpr double kSilenceDb = -90;

// A mix of tones, each with its gain over time, made 16-bit at the end.
struct Mix {
    std::vector<double> s;
    explicit Mix(double seconds) : s(std::size_t(seconds * kRate), 0.0) {}
    Mix& tone(
        double hz, double amplitude, double fromS, double toS,
        const std::function<double(double)>& gain = [](double) { return 1.0; }, double phase = 0) {
        const auto from = std::size_t(std::lround(fromS * kRate));
        const auto to = std::min(s.size(), std::size_t(std::lround(toS * kRate)));
        for (std::size_t i = from; i < to; ++i) {
            const double t = double(i) / kRate;
            s[i] += amplitude * gain(t) * std::sin(2 * std::numbers::pi * hz * (t - fromS) + phase);
        }
        return *this;
    }
    // A sound server's dropout: digital silence.
    Mix& dropout(double fromS, double lengthS) {
        for (auto i = std::size_t(fromS * kRate); i < std::size_t((fromS + lengthS) * kRate); ++i)
            s[i] = 0;
        return *this;
    }
    std::vector<std::int16_t> samples() const {
        std::vector<std::int16_t> out(s.size());
        std::transform(s.begin(), s.end(), out.begin(),
                       [](double v) { return std::int16_t(std::lround(v * 32767)); });
        return out;
    }
};

enum Curve { Decibels, EqualPower, Linear, EqualGain };

// The gain of a fall that begins at `fromS`, lasts `lengthS` and is cut to nothing after `cutS`
// of it; a fall in decibels goes down 60 dB and then to nothing.
std::function<double(double)> falling(Curve curve, double fromS, double lengthS, double cutS) {
    return [=](double t) {
        const double u = t - fromS;
        if (u < 0)
            return 1.0;
        if (u >= lengthS || u >= cutS)
            return 0.0;
        const double x = u / lengthS;
        switch (curve) {
        case Decibels:
            return std::pow(10.0, -60 * x / 20);
        case EqualPower:
            return std::cos(std::numbers::pi / 2 * x);
        case Linear:
        case EqualGain:
            return 1 - x;
        }
        return 1.0;
    };
}

// The rise of a track that joins another over `lengthS` from `fromS`, matching falling().
std::function<double(double)> rising(Curve curve, double fromS, double lengthS) {
    return [=](double t) {
        const double x = std::clamp((t - fromS) / lengthS, 0.0, 1.0);
        return curve == EqualPower ? std::sin(std::numbers::pi / 2 * x) : x;
    };
}

// One tone's levels as soundcheck reads them: the server's dropouts bridged.
Levels heardLevels(const std::vector<std::int16_t>& samples, double hz,
                   std::vector<Span>* dropouts = nullptr) {
    const Levels raw = toneLevels(samples, kRate, hz);
    const std::vector<Span> found = dropoutsOf(raw, digitalSilences(samples, kRate), kFloorDb);
    if (dropouts)
        *dropouts = found;
    return bridged(raw, found);
}

QString said(double v) {
    return QString::number(v, 'f', 4);
}

} // namespace

class TestEdgeAnalysis : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A tone reads its own level whatever its phase, with another tone 200 Hz or more away
    // sounding beside it, however loud.
    void readsOneToneBesideAnother_data() {
        QTest::addColumn<double>("hz");
        QTest::addColumn<double>("amplitude");
        QTest::addColumn<double>("phase");
        QTest::addColumn<double>("otherHz");
        QTest::addColumn<double>("otherAmplitude");
        QTest::newRow("alone") << 400.0 << 0.5 << 0.0 << 0.0 << 0.0;
        QTest::newRow("another phase") << 400.0 << 0.5 << 1.3 << 0.0 << 0.0;
        QTest::newRow("a fifth above it") << 400.0 << 0.5 << 0.0 << 600.0 << 0.5;
        QTest::newRow("quiet under a loud one") << 600.0 << 0.01 << 0.7 << 400.0 << 0.9;
        QTest::newRow("far from it") << 1000.0 << 0.25 << 0.0 << 400.0 << 0.5;
    }
    void readsOneToneBesideAnother() {
        QFETCH(double, hz);
        QFETCH(double, amplitude);
        QFETCH(double, phase);
        QFETCH(double, otherHz);
        QFETCH(double, otherAmplitude);
        Mix mix(0.5);
        mix.tone(
            hz, amplitude, 0, 0.5, [](double) { return 1.0; }, phase);
        if (otherHz > 0)
            mix.tone(otherHz, otherAmplitude, 0, 0.5);
        const Levels levels = toneLevels(mix.samples(), kRate, hz);
        QCOMPARE(levels.db.size(), std::size_t(491)); // a window every ms that fits in 0.5 s
        const auto [low, high] = std::minmax_element(levels.db.begin(), levels.db.end());
        const double want = toneanalysis::sineLevelDb(amplitude);
        QVERIFY2(*low > want - 0.01 && *high < want + 0.01,
                 qPrintable(QStringLiteral("%1 to %2 dB, want %3").arg(*low).arg(*high).arg(want)));
        // And a tone not played reads nothing worth the name.
        const Levels absent = toneLevels(mix.samples(), kRate, 2000);
        QVERIFY(*std::max_element(absent.db.begin(), absent.db.end()) < -100);
    }

    // A 400 Hz tone at -9 dBFS falls after 1.3 s; the next track's 600 Hz tone follows its silence.
    // The server's dropouts, where it played silence instead, are bridged.
    void findsAFallToSilence_data() {
        QTest::addColumn<int>("curve");
        QTest::addColumn<double>("cutMs");           // into the fall; 1e9: not cut
        QTest::addColumn<double>("dropoutMs");       // a dropout from this far into the fall
        QTest::addColumn<double>("dropoutLengthMs"); // 0: none
        QTest::addColumn<double>("followGapMs");     // the next tone after the silence; -1: none
        QTest::addColumn<double>("lengthMs");
        QTest::addColumn<double>("toleranceMs");
        QTest::addColumn<double>("stepAtLeastDb");
        QTest::addColumn<double>("stepAtMostDb");
        constexpr double none = 1e9;
        QTest::newRow("in decibels")
            << int(Decibels) << none << 0.0 << 0.0 << 20.0 << 800.0 << 5.0 << 0.0 << 1.0;
        QTest::newRow("in decibels, the next tone at once")
            << int(Decibels) << none << 0.0 << 0.0 << 0.0 << 800.0 << 5.0 << 0.0 << 1.0;
        QTest::newRow("in decibels, nothing after it")
            << int(Decibels) << none << 0.0 << 0.0 << -1.0 << 800.0 << 5.0 << 0.0 << 1.0;
        // Both end as a straight line does: the last stretches above the floor step by
        // several dB, a click's worth.
        QTest::newRow("equal power")
            << int(EqualPower) << none << 0.0 << 0.0 << 20.0 << 800.0 << 20.0 << 3.0 << 100.0;
        QTest::newRow("a straight line")
            << int(Linear) << none << 0.0 << 0.0 << 20.0 << 800.0 << 5.0 << 3.0 << 100.0;
        // The second stop during a fall, 300 ms into it, at -31.5 dBFS.
        QTest::newRow("cut during the fall")
            << int(Decibels) << 300.0 << 0.0 << 0.0 << -1.0 << 300.0 << 5.0 << 20.0 << 100.0;
        // A window is off the steady level as soon as the cut is in its later half.
        QTest::newRow("cut at once")
            << int(Decibels) << 0.0 << 0.0 << 0.0 << 20.0 << 0.0 << 6.0 << 40.0 << 100.0;
        QTest::newRow("a dropout before the fall")
            << int(Decibels) << none << -500.0 << 5.0 << 20.0 << 800.0 << 5.0 << 0.0 << 1.0;
        QTest::newRow("a long dropout before the fall")
            << int(Decibels) << none << -500.0 << 120.0 << 20.0 << 800.0 << 5.0 << 0.0 << 1.0;
        QTest::newRow("a dropout within the fall")
            << int(Decibels) << none << 200.0 << 5.0 << 20.0 << 800.0 << 5.0 << 0.0 << 1.0;
        QTest::newRow("a long dropout within the fall")
            << int(Decibels) << none << 300.0 << 80.0 << 20.0 << 800.0 << 5.0 << 0.0 << 1.0;
        // Bridged: the click of the cut stays.
        QTest::newRow("a dropout before a cut")
            << int(Decibels) << 300.0 << 250.0 << 30.0 << -1.0 << 300.0 << 5.0 << 20.0 << 100.0;
    }
    void findsAFallToSilence() {
        QFETCH(int, curve);
        QFETCH(double, cutMs);
        QFETCH(double, dropoutMs);
        QFETCH(double, dropoutLengthMs);
        QFETCH(double, followGapMs);
        QFETCH(double, lengthMs);
        QFETCH(double, toleranceMs);
        QFETCH(double, stepAtLeastDb);
        QFETCH(double, stepAtMostDb);
        constexpr double start = 1.5, length = 0.8;
        const double silent = start + std::min(cutMs / 1e3, length);
        Mix mix(3.5);
        mix.tone(400, 0.5, 0.2, silent, falling(Curve(curve), start, length, cutMs / 1e3));
        if (followGapMs >= 0)
            mix.tone(600, 0.5, silent + followGapMs / 1e3, 3.5);
        if (dropoutLengthMs > 0)
            mix.dropout(start + dropoutMs / 1e3, dropoutLengthMs / 1e3);
        std::vector<Span> dropouts;
        const std::optional<Fall> f =
            findFall(heardLevels(mix.samples(), 400, &dropouts), kFloorDb, kSilenceDb);
        QVERIFY(f);
        // The first window that holds enough of it to rise above the floor.
        QVERIFY2(f->soundS > 0.19 && f->soundS <= 0.2, qPrintable(said(f->soundS)));
        QVERIFY2(std::abs(f->steadyDb - toneanalysis::sineLevelDb(0.5)) < 0.01,
                 qPrintable(said(f->steadyDb)));
        QVERIFY2(std::abs(f->startS - start) <= toleranceMs / 1e3, qPrintable(said(f->startS)));
        QVERIFY2(std::abs(f->silentS - silent) <= 0.005, qPrintable(said(f->silentS)));
        QVERIFY2(std::abs(f->lengthS() * 1e3 - lengthMs) <= toleranceMs,
                 qPrintable(said(f->lengthS())));
        QVERIFY(f->floorS >= f->startS && f->floorS <= f->silentS);
        QVERIFY2(f->largestStepDb >= stepAtLeastDb && f->largestStepDb <= stepAtMostDb,
                 qPrintable(said(f->largestStepDb)));
        QCOMPARE(int(dropouts.size()), dropoutLengthMs > 0 ? 1 : 0);
        if (!dropouts.empty()) {
            QVERIFY(std::abs(dropouts[0].fromS - (start + dropoutMs / 1e3)) < 0.001);
            QVERIFY(std::abs(dropouts[0].toS - dropouts[0].fromS - dropoutLengthMs / 1e3) < 0.001);
        }
    }

    // Silence between a fall and the next track, or after a cut, is no dropout: the tone does
    // not come back after it.
    void silenceAfterATrackIsNoDropout() {
        const std::vector<std::int16_t> samples = Mix(3)
                                                      .tone(400, 0.5, 0.2, 1.0)
                                                      .tone(600, 0.5, 1.05, 2.0)
                                                      .tone(400, 0.5, 2.5, 3)
                                                      .samples();
        QVERIFY(
            dropoutsOf(toneLevels(samples, kRate, 400), digitalSilences(samples, kRate), kFloorDb)
                .empty());
        QVERIFY(
            dropoutsOf(toneLevels(samples, kRate, 600), digitalSilences(samples, kRate), kFloorDb)
                .empty());
    }

    void aToneThatNeverFallsSilentHasNoFall() {
        QVERIFY(!findFall(toneLevels(Mix(2).tone(400, 0.5, 0.2, 2).samples(), kRate, 400), kFloorDb,
                          kSilenceDb));
        QVERIFY(!findFall(toneLevels(Mix(2).samples(), kRate, 400), kFloorDb, kSilenceDb));
    }

    // A trimmed track: 400 Hz from 1 s to 3 s of its file, 800 Hz before and after it there.
    void findsTheSpanATrackIsHeard_data() {
        QTest::addColumn<double>("hz");
        QTest::addColumn<double>("fromS"); // of the 400 Hz tone heard
        QTest::addColumn<double>("toS");
        QTest::addColumn<double>("rampS");    // a gain ramp at each edge
        QTest::addColumn<double>("strayS");   // of the 800 Hz tone heard on each side
        QTest::addColumn<double>("dropoutS"); // a dropout 0.5 s into it, this long
        QTest::addColumn<double>("wantS");    // length heard of `hz`; 0: not heard
        QTest::newRow("trimmed cleanly") << 400.0 << 0.5 << 2.5 << 0.0 << 0.0 << 0.005 << 2.0;
        // Heard from halfway up the ramp to halfway down.
        QTest::newRow("with 5 ms ramps") << 400.0 << 0.5 << 2.5 << 0.005 << 0.0 << 0.005 << 1.995;
        QTest::newRow("a long dropout within it")
            << 400.0 << 0.5 << 2.5 << 0.0 << 0.0 << 0.15 << 2.0;
        QTest::newRow("the other part heard too")
            << 400.0 << 0.5 << 2.5 << 0.0 << 0.4 << 0.005 << 2.0;
        QTest::newRow("the other part, heard") << 800.0 << 0.5 << 2.5 << 0.0 << 0.4 << 0.005 << 2.8;
        QTest::newRow("20 ms of the other part")
            << 800.0 << 0.5 << 2.5 << 0.0 << 0.02 << 0.005 << 2.04;
        // Only the edges of the tone heard spread into its levels.
        QTest::newRow("the other part, not heard")
            << 800.0 << 0.5 << 2.5 << 0.0 << 0.0 << 0.005 << 0.0;
    }
    void findsTheSpanATrackIsHeard() {
        QFETCH(double, hz);
        QFETCH(double, fromS);
        QFETCH(double, toS);
        QFETCH(double, rampS);
        QFETCH(double, strayS);
        QFETCH(double, dropoutS);
        QFETCH(double, wantS);
        Mix mix(3.0);
        mix.tone(400, 0.5, fromS, toS, [=](double t) {
            return rampS > 0 ? std::min({1.0, (t - fromS) / rampS, (toS - t) / rampS}) : 1.0;
        });
        if (strayS > 0)
            mix.tone(800, 0.5, fromS - strayS, fromS).tone(800, 0.5, toS, toS + strayS);
        mix.dropout(fromS + 0.5, dropoutS); // which does not end it
        const std::optional<Heard> h = findHeard(heardLevels(mix.samples(), hz), kFloorDb);
        if (wantS == 0) {
            QVERIFY(!h);
            return;
        }
        QVERIFY(h);
        QVERIFY2(std::abs(h->lengthS() - wantS) <= 0.002, qPrintable(said(h->lengthS())));
        // The windows over its edges count too, where it is only 20 ms long.
        QVERIFY2(std::abs(h->levelDb - toneanalysis::sineLevelDb(0.5)) < 0.5,
                 qPrintable(said(h->levelDb)));
    }

    // Track A (400 Hz) gives way to track B (600 Hz), both at -9 dBFS, over 3 s from 1 s; the
    // sum stays as loud as each alone only where the curves keep the power.
    void findsTwoTonesSoundingTogether_data() {
        QTest::addColumn<int>("curve");
        QTest::addColumn<double>("overlapS"); // 0: B follows 50 ms after A ended
        QTest::addColumn<double>("dropoutS"); // a dropout halfway through the overlap
        QTest::addColumn<double>("lowestLu"); // of the momentary loudness beside A's own
        QTest::addColumn<double>("highestLu");
        QTest::newRow("equal power") << int(EqualPower) << 3.0 << 0.0 << -0.3 << 0.3;
        QTest::newRow("equal gain dips") << int(EqualGain) << 3.0 << 0.0 << -3.2 << 0.3;
        QTest::newRow("no overlap") << int(EqualPower) << 0.0 << 0.0 << 0.0 << 0.0;
        // Bridged, and the loudness windows that hold it left out.
        QTest::newRow("equal power, a dropout within")
            << int(EqualPower) << 3.0 << 0.1 << -0.3 << 0.3;
    }
    void findsTwoTonesSoundingTogether() {
        QFETCH(int, curve);
        QFETCH(double, overlapS);
        QFETCH(double, dropoutS);
        QFETCH(double, lowestLu);
        QFETCH(double, highestLu);
        constexpr double joins = 1.0;
        Mix mix(6.0);
        if (overlapS > 0) {
            mix.tone(400, 0.5, 0, joins + overlapS, falling(Curve(curve), joins, overlapS, 1e9))
                .tone(600, 0.5, joins, 6.0, rising(Curve(curve), joins, overlapS));
        } else {
            mix.tone(400, 0.5, 0, joins).tone(600, 0.5, joins + 0.05, 6.0);
        }
        if (dropoutS > 0)
            mix.dropout(joins + overlapS / 2, dropoutS);
        const std::vector<std::int16_t> samples = mix.samples();
        const std::optional<Overlap> o =
            findOverlap(heardLevels(samples, 400), heardLevels(samples, 600), kSilenceDb);
        if (overlapS == 0) {
            QVERIFY(!o);
            return;
        }
        QVERIFY(o);
        QVERIFY2(std::abs(o->lengthS - overlapS) <= 0.005, qPrintable(said(o->lengthS)));
        QVERIFY2(std::abs(o->startS - joins) <= 0.005, qPrintable(said(o->startS)));
        const std::vector<Span> silences = digitalSilences(samples, kRate);
        const std::vector<double> own = momentaryLoudness(samples, kRate, 0.4, joins, silences);
        const std::vector<double> through =
            momentaryLoudness(samples, kRate, o->startS, o->endS + 0.4, silences);
        QVERIFY(!own.empty() && !through.empty());
        const double ownA = own.back();
        const auto [low, high] = std::minmax_element(through.begin(), through.end());
        QVERIFY2(
            std::abs(*low - ownA - lowestLu) <= 0.3 && std::abs(*high - ownA - highestLu) <= 0.3,
            qPrintable(
                QStringLiteral("%1 to %2 LU beside A's own").arg(*low - ownA).arg(*high - ownA)));
    }

    // EBU R128's calibration: a 1 kHz sine at -23 dBFS on both channels reads -23 LUFS; a value
    // every 100 ms for each 400 ms window that ends within the span asked.
    void momentaryLoudnessKeepsTheCalibration_data() {
        QTest::addColumn<double>("fromS");
        QTest::addColumn<double>("toS");
        QTest::addColumn<int>("values");
        QTest::addColumn<double>("dropoutS"); // a dropout of 50 ms from here; 0: none
        // Windows end at 0.4 s, 0.5 s, ... 2.0 s.
        QTest::newRow("whole") << 0.0 << 2.0 << 17 << 0.0;
        QTest::newRow("a part") << 1.0 << 1.5 << 6 << 0.0;
        QTest::newRow("before the first window ends") << 0.0 << 0.35 << 0 << 0.0;
        // The windows ending at 1.1 s to 1.5 s hold it.
        QTest::newRow("a dropout left out") << 0.0 << 2.0 << 12 << 1.08;
    }
    void momentaryLoudnessKeepsTheCalibration() {
        QFETCH(double, fromS);
        QFETCH(double, toS);
        QFETCH(int, values);
        QFETCH(double, dropoutS);
        Mix mix(2.0);
        mix.tone(1000, std::pow(10.0, -23.0 / 20), 0, 2.0);
        std::vector<Span> leaveOut;
        if (dropoutS > 0) {
            mix.dropout(dropoutS, 0.05);
            leaveOut = digitalSilences(mix.samples(), kRate);
        }
        const std::vector<double> m = momentaryLoudness(mix.samples(), kRate, fromS, toS, leaveOut);
        QCOMPARE(int(m.size()), values);
        for (const double lufs : m)
            QVERIFY2(std::abs(lufs + 23) < 0.1, qPrintable(said(lufs)));
    }

    // Runs of 480 frames arrive every 10 ms, as the last of them is captured.
    void placesAKeyPressInTheRecording_data() {
        QTest::addColumn<qint64>("afterFirstNs"); // the key, after frame 0 was captured
        QTest::addColumn<qint64>("frame");
        constexpr qint64 ms = 1000000;
        QTest::newRow("before the recording") << -50 * ms << qint64(0);
        QTest::newRow("within it") << 23 * ms << qint64(23 * 48);
        QTest::newRow("after it") << 5000 * ms << qint64(4800);
    }
    void placesAKeyPressInTheRecording() {
        QFETCH(qint64, afterFirstNs);
        QFETCH(qint64, frame);
        constexpr std::int64_t ms = 1000000, captured = 1000 * ms;
        std::vector<toneanalysis::Arrival> arrivals;
        for (int run = 1; run <= 10; ++run)
            arrivals.push_back({run * 480, captured + run * 10 * ms});
        QCOMPARE(frameAtWallNs(arrivals, kRate, 4800, captured + afterFirstNs), frame);
    }
};

QTEST_GUILESS_MAIN(TestEdgeAnalysis)
#include "tst_edgeanalysis.moc"
