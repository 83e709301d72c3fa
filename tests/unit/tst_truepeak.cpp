// The true peak meter reads what libebur128's reads, on signals whose peaks lie between samples,
// come late, straddle the buffers handed to it, or change format, at every rate it treats apart.
#include "playback/TruePeak.h"

#include <ebur128.h>

#include <QRandomGenerator>
#include <QTest>

#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

using namespace tunegrid;

namespace {

struct Ebur128Release {
    void operator()(ebur128_state* state) const { ebur128_destroy(&state); }
};

// Interleaved samples of `channels` channels, with the frames per buffer they are handed over in.
struct Signal {
    std::vector<float> samples;
    unsigned channels = 2;
    unsigned long rate = 44100;
    size_t frames() const { return samples.size() / channels; }
};

// A sine at a quarter of the rate, 45 degrees off the samples: every sample is at 0.707 of the
// peak, which lies between them (+3 dB).
Signal quarterRateSine(unsigned long rate, double amplitude) {
    Signal s;
    s.rate = rate;
    for (int n = 0; n < int(rate); ++n) {
        const float v =
            float(amplitude * std::sin(std::numbers::pi / 2 * n + std::numbers::pi / 4));
        s.samples.insert(s.samples.end(), {v, -v});
    }
    return s;
}

// Noise that gets louder towards its end, so that late buffers hold the peak.
Signal growingNoise(unsigned channels, unsigned long rate, quint32 seed) {
    Signal s;
    s.channels = channels;
    s.rate = rate;
    QRandomGenerator random(seed);
    const int frames = int(rate) * 3;
    for (int n = 0; n < frames; ++n)
        for (unsigned c = 0; c < channels; ++c)
            s.samples.push_back(
                float((random.generateDouble() * 2 - 1) * (0.05 + 0.9 * n / frames)));
    return s;
}

// Quiet noise with one click: its ringing through the filter is the true peak.
Signal click(unsigned long rate, size_t at) {
    Signal s = growingNoise(2, rate, 7);
    for (float& v : s.samples)
        v *= 0.01f;
    s.samples[at * 2] = 0.8f;
    s.samples[at * 2 + 2] = -0.8f;
    return s;
}

double libebur128Peak(const Signal& s, size_t buffer) {
    const std::unique_ptr<ebur128_state, Ebur128Release> state(
        ebur128_init(s.channels, s.rate, EBUR128_MODE_TRUE_PEAK));
    for (size_t f = 0; f < s.frames(); f += buffer)
        ebur128_add_frames_float(state.get(), s.samples.data() + f * s.channels,
                                 std::min(buffer, s.frames() - f));
    double peak = 0;
    for (unsigned c = 0; c < s.channels; ++c) {
        double p = 0;
        ebur128_true_peak(state.get(), c, &p);
        peak = std::max(peak, p);
    }
    return peak;
}

double ourPeak(const Signal& s, size_t buffer) {
    TruePeakMeter meter;
    meter.start(s.channels, s.rate);
    for (size_t f = 0; f < s.frames(); f += buffer)
        meter.add(s.samples.data() + f * s.channels, std::min(buffer, s.frames() - f));
    return meter.peak();
}

} // namespace

Q_DECLARE_METATYPE(Signal)

class TestTruePeak : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void sameAsLibebur128_data() {
        QTest::addColumn<Signal>("signal");
        QTest::addColumn<int>("buffer");
        QTest::newRow("between samples, 44.1 kHz") << quarterRateSine(44100, 0.5) << 1024;
        QTest::newRow("between samples, 96 kHz (twice)") << quarterRateSine(96000, 0.5) << 1024;
        QTest::newRow("between samples, 192 kHz (as it is)")
            << quarterRateSine(192000, 0.5) << 1024;
        QTest::newRow("growing noise, stereo") << growingNoise(2, 48000, 1) << 1152;
        QTest::newRow("growing noise, mono") << growingNoise(1, 44100, 2) << 4096;
        QTest::newRow("growing noise, one frame at a time") << growingNoise(2, 44100, 3) << 1;
        QTest::newRow("growing noise, odd buffers") << growingNoise(2, 88200, 4) << 77;
        QTest::newRow("a click across two buffers") << click(44100, 1023) << 1024;
        QTest::newRow("a click across two stretches") << click(44100, 2 * 64 - 1) << 4096;
        QTest::newRow("a click at the very start") << click(44100, 0) << 512;
    }
    void sameAsLibebur128() {
        QFETCH(Signal, signal);
        QFETCH(int, buffer);
        const double theirs = libebur128Peak(signal, size_t(buffer));
        const double ours = ourPeak(signal, size_t(buffer));
        QVERIFY2(std::abs(ours - theirs) <= 1e-6 * theirs,
                 qPrintable(QStringLiteral("%1 against libebur128's %2").arg(ours).arg(theirs)));
    }

    // The peak between the samples is found (oversampled), not the samples' own.
    void readsBetweenTheSamples() {
        const double peak = ourPeak(quarterRateSine(44100, 0.5), 1024);
        QVERIFY2(std::abs(20 * std::log10(peak / 0.5)) < 0.2, qPrintable(QString::number(peak)));
    }

    // A new format keeps the peak found before it.
    void peakSurvivesAChangeOfFormat() {
        const Signal loud = quarterRateSine(44100, 0.5);
        Signal quiet = growingNoise(1, 22050, 5);
        for (float& v : quiet.samples)
            v *= 0.1f;
        TruePeakMeter meter;
        meter.start(2, 44100);
        meter.add(loud.samples.data(), loud.frames());
        const double before = meter.peak();
        meter.start(1, 22050);
        meter.add(quiet.samples.data(), quiet.frames());
        QVERIFY(libebur128Peak(quiet, 1024) < before);
        QCOMPARE(meter.peak(), before);
    }

    void nothingBeforeTheStart() {
        TruePeakMeter meter;
        const float samples[] = {0.5f, 0.5f};
        meter.add(samples, 1);
        QCOMPARE(meter.peak(), 0.0);
    }
};

QTEST_GUILESS_MAIN(TestTruePeak)
#include "tst_truepeak.moc"
