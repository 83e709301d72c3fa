#pragma once

#include <algorithm>

namespace tunegrid {

// The gain a knob position gives: the cube of its fraction, so that each step of the knob sounds
// about as much louder as the last (50 % is -18 dB, 10 % -60 dB); 0 is silence.
inline double volumeGain(int percent) {
    const double f = std::clamp(percent, 0, 100) / 100.0;
    return f * f * f;
}

} // namespace tunegrid
