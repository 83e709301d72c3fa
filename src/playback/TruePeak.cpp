#include "playback/TruePeak.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tunegrid {

namespace {

constexpr unsigned kTaps = 49;
// The stretch of samples looked at as one: short enough that most of a loud passage is passed
// over too, long enough for the compiler's vector arithmetic.
constexpr size_t kStretch = 64;
// Coefficients this small are left out, as libebur128 does (the sinc's zeros, the window's
// ends).
constexpr double kNegligible = 0.000001;

// With vector instructions where the processor has them: a compiler keeps a float maximum in
// order, one sample at a time, as NaN would otherwise give another answer.
float largestMagnitude(const float* samples, size_t count) {
    size_t i = 0;
    float largest = 0;
#if defined(__SSE2__)
    const __m128 sign = _mm_set1_ps(-0.0f);
    __m128 a = _mm_setzero_ps();
    __m128 b = _mm_setzero_ps();
    for (; i + 8 <= count; i += 8) {
        a = _mm_max_ps(a, _mm_andnot_ps(sign, _mm_loadu_ps(samples + i)));
        b = _mm_max_ps(b, _mm_andnot_ps(sign, _mm_loadu_ps(samples + i + 4)));
    }
    alignas(16) float lanes[4];
    _mm_store_ps(lanes, _mm_max_ps(a, b));
    largest = std::max({lanes[0], lanes[1], lanes[2], lanes[3]});
#endif
    for (; i < count; ++i)
        largest = std::max(largest, std::fabs(samples[i]));
    return largest;
}

// Denormal samples (the tail of a fade) would slow the arithmetic down a hundredfold; they are
// read and made as zero while a block is filtered.
class FlushDenormals {
public:
#if defined(__SSE2__)
    FlushDenormals() : saved_(_mm_getcsr()) {
        _mm_setcsr(saved_ | 0x8040);
    } // FTZ and DAZ
    ~FlushDenormals() {
        _mm_setcsr(saved_);
    }

private:
    unsigned saved_;
#endif
};

} // namespace

void TruePeakMeter::start(unsigned channels, unsigned long rate) {
    channels_ = channels;
    factor_ = rate < 96000 ? 4 : rate < 192000 ? 2 : 1;
    taps_.clear();
    gain_ = 1;
    reach_ = 0;
    if (factor_ > 1) {
        std::vector<float> phaseGain(factor_, 0);
        for (unsigned j = 0; j < kTaps; ++j) {
            const double m = double(j) - double(kTaps - 1) / 2;
            const double x = m * std::numbers::pi / factor_;
            double c = std::fabs(m) > kNegligible ? std::sin(x) / x : 1.0;
            c *= 0.5 * (1 - std::cos(2 * std::numbers::pi * j / (kTaps - 1)));
            if (std::fabs(c) <= kNegligible)
                continue;
            taps_.push_back({j % factor_, j / factor_, float(c)});
            phaseGain[j % factor_] += float(std::fabs(c));
            reach_ = std::max(reach_, j / factor_);
        }
        gain_ = *std::max_element(phaseGain.begin(), phaseGain.end());
    }
    // A new stream starts from silence, as libebur128's does.
    lines_.assign(channels_, std::vector<float>(reach_, 0.0f));
}

void TruePeakMeter::add(const float* interleaved, size_t frames) {
    if (channels_ == 0 || frames == 0)
        return;
    const FlushDenormals flush;
    for (unsigned c = 0; c < channels_; ++c) {
        std::vector<float>& line = lines_[c];
        line.resize(reach_ + frames);
        for (size_t i = 0; i < frames; ++i)
            line[reach_ + i] = interleaved[i * channels_ + c];
        // The outputs of a stretch are sums over its samples and the `reach_` before them alone:
        // none can exceed the largest magnitude among those times the gain.
        for (size_t first = 0; first < frames; first += kStretch) {
            const size_t count = std::min(kStretch, frames - first);
            const float largest = largestMagnitude(line.data() + reach_ + first, count);
            peak_ = std::max(peak_, double(largest));
            if (factor_ > 1 &&
                double(std::max(largest, largestMagnitude(line.data() + first, reach_))) * gain_ >
                    peak_)
                filter(line, first, count);
        }
        std::copy(line.end() - reach_, line.end(), line.begin());
        line.resize(reach_);
    }
}

void TruePeakMeter::filter(const std::vector<float>& line, size_t first, size_t count) {
    float out[kStretch];
    for (unsigned phase = 0; phase < factor_; ++phase) {
        std::fill(out, out + count, 0.0f);
        for (const Tap& tap : taps_) {
            if (tap.phase != phase)
                continue;
            const float* in = line.data() + reach_ + first - tap.delay;
            const float k = tap.coefficient;
            for (size_t i = 0; i < count; ++i)
                out[i] += k * in[i];
        }
        peak_ = std::max(peak_, double(largestMagnitude(out, count)));
    }
}

} // namespace tunegrid
