#pragma once

#include <cstddef>
#include <vector>

namespace tunegrid {

// The true peak of a stream after ITU-R BS.1770 Annex 2: the largest magnitude of the signal
// oversampled four times below 96 kHz, twice below 192 kHz (and as it is above), through a
// polyphase FIR. The filter is the one libebur128 uses (a 49-tap sinc under a Hann window), and
// so are the readings, to a few millionths.
//
// It costs a fraction of libebur128's, which made the true peak three quarters of a scan's
// time: the arithmetic runs over stretches of 64 samples at once, which the compiler vectorizes,
// and a stretch whose samples are too small to raise the peak found so far through the filter
// (their largest magnitude times the filter's largest gain) is passed over.
class TruePeakMeter {
public:
    // A stream of `channels` interleaved channels at `rate` starts; the peak found so far stays.
    void start(unsigned channels, unsigned long rate);
    void add(const float* interleaved, size_t frames);
    // Linear (1.0 is full scale), over every channel.
    double peak() const { return peak_; }

private:
    struct Tap {
        unsigned phase;
        unsigned delay; // in input samples
        float coefficient;
    };
    // The outputs of `count` (at most a stretch) input samples from `first` of the block.
    void filter(const std::vector<float>& line, size_t first, size_t count);

    unsigned channels_ = 0;
    unsigned factor_ = 1;
    unsigned reach_ = 0; // input samples of the past an output depends on
    float gain_ = 1;     // the largest sum of magnitudes of one phase's coefficients
    std::vector<Tap> taps_;
    std::vector<std::vector<float>> lines_; // per channel: `reach_` past samples, then the block
    double peak_ = 0;
};

} // namespace tunegrid
