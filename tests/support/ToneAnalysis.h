#pragma once

// Finds the tones in a recording of what reached a sound server, and tells their pitch, level
// and length. Shared by the end-to-end sound test and the queue benchmark.
#include <cstdint>
#include <vector>

namespace toneanalysis {

struct Tone {
    double startS = 0; // from the recording's first sample
    double endS = 0;
    double frequencyHz = 0;
    double levelDb = 0; // root mean square against full scale: a full-scale sine is -3.01 dB
    // Each dropout within it: a millisecond or more below the threshold.
    struct Break {
        double startS = 0; // as startS
        double lengthS = 0;
    };
    std::vector<Break> dropouts;
    double lengthS() const { return endS - startS; }
    int breaks() const { return int(dropouts.size()); }
};

// The stretches of sound in one channel of signed 16-bit samples: runs of 5 ms windows louder
// than `thresholdDb`. A pause shorter than `bridgeS` is bridged when the pitch is the same on
// both sides (a dropout on a busy machine); between two pitches any pause of a window or more
// ends one tone and starts the next.
// Pitch and level are measured over the middle four fifths of each stretch, away from its edges,
// as medians, which a dropout does not move.
std::vector<Tone> findTones(const std::vector<std::int16_t>& samples, int rate,
                            double thresholdDb = -40, double bridgeS = 0.08);

// The level of a sine of peak amplitude `amplitude` (1 = full scale), as findTones gives it.
double sineLevelDb(double amplitude);

// When a run of frames arrived at the recorder: `frames` counts every frame read so far.
struct Arrival {
    std::int64_t frames = 0;
    std::int64_t wallNs = 0;
};

// The wall-clock time at which `frame` was captured, as closely as the arrivals tell: each
// arrival after it gives a latest possible time, and the least delayed one the closest.
std::int64_t frameWallNs(const std::vector<Arrival>& arrivals, int rate, std::int64_t frame);

} // namespace toneanalysis
