#pragma once

#include <optional>

namespace tunegrid {

// What a file's loudness scan found.
struct LoudnessMeasure {
    enum class Kind {
        Measured,    // integrated loudness and true peak below are valid
        Silent,      // decoded, but nothing above the gate: played as it is
        Undecodable, // could not be decoded: played as it is
    };
    Kind kind = Kind::Undecodable;
    double integratedLufs = 0; // LUFS (EBU R128 / ITU-R BS.1770)
    double truePeakDbtp = 0;   // dB true peak

    friend bool operator==(const LoudnessMeasure&, const LoudnessMeasure&) = default;
};

// The true peak no track is lifted above.
inline constexpr double kPeakCeilingDbtp = -1.0;
// The level every track is brought to by default: 0 VU on the amplifier's meters.
inline constexpr double kDefaultTargetLufs = -18.0;
inline constexpr double kLowestTargetLufs = -30.0;
inline constexpr double kHighestTargetLufs = -10.0;
// The loudness a ReplayGain track gain brings a track to.
inline constexpr double kReplayGainReferenceLufs = -18.0;

// The gain in dB that brings a measured track to `targetLufs`, lowered where needed so that its
// true peak after the gain stays at or below kPeakCeilingDbtp. A silent or undecodable file
// plays as it is (0 dB).
double loudnessGainDb(const LoudnessMeasure& measure, double targetLufs);

// The provisional gain of a track not measured yet, from its ReplayGain track gain (dB, for
// kReplayGainReferenceLufs) and track peak (linear, 1.0 is full scale) when it has them; with
// the same peak ceiling. Nothing usable in the tags: 0 dB.
double replayGainDb(std::optional<double> trackGainDb, std::optional<double> trackPeak,
                    double targetLufs);

} // namespace tunegrid
