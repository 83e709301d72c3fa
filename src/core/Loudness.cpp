/*
 * Turns either a loudness scan or ReplayGain tags into a playback gain in dB. Both paths end in
 * boundedGain, which takes the smaller of two values: the lift to the target and the headroom to
 * the peak ceiling. Example: -23 LUFS with a -3 dBTP peak and a -18 target gives min(5, 2), which
 * is 2 dB.
 */
#include "core/Loudness.h"

#include <algorithm>
#include <cmath>

namespace tunegrid {

namespace {

// The lift that brings `loudness` to `target`, lowered so that `peak` ends at the ceiling.
double boundedGain(double loudness, double peak, double target) {
    return std::min(target - loudness, kPeakCeilingDbtp - peak);
}

} // namespace

double loudnessGainDb(const LoudnessMeasure& measure, double targetLufs) {
    if (measure.kind != LoudnessMeasure::Kind::Measured || !std::isfinite(measure.integratedLufs) ||
        !std::isfinite(measure.truePeakDbtp))
        return 0;
    return boundedGain(measure.integratedLufs, measure.truePeakDbtp, targetLufs);
}

double replayGainDb(std::optional<double> trackGainDb, std::optional<double> trackPeak,
                    double targetLufs) {
    if (!trackGainDb || !std::isfinite(*trackGainDb))
        return 0;
    // A track gain of +4 dB puts the track at -22 LUFS.
    const double loudness = kReplayGainReferenceLufs - *trackGainDb;
    // 20·log10 turns the linear peak into dBTP. A peak of zero or below has no logarithm, so the
    // gain goes unbounded.
    if (trackPeak && std::isfinite(*trackPeak) && *trackPeak > 0)
        return boundedGain(loudness, 20 * std::log10(*trackPeak), targetLufs);
    return targetLufs - loudness;
}

} // namespace tunegrid
