#pragma once

// How tracks leave and how long they are heard, told from a recording of one channel of signed
// 16-bit samples: the level of one tone over time, a fall to silence (where it begins, where it
// ends, its largest step), the stretch over which two tones sound together and the loudness of
// their sum meanwhile, and the span over which a tone is heard. The edges half of soundcheck
// (EdgeCheck.h) reads the recordings and prints what these find.
#include "ToneAnalysis.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace edgeanalysis {

// The level of one tone in windows of 10 ms, one every millisecond: element i is the window
// that starts at i ms. In dB against full scale as a sine's root mean square (a full-scale sine
// is -3.01 dB, as toneanalysis::sineLevelDb has it), -200 for nothing at all.
// Each window is weighted (Hann) and holds a whole number of cycles of a tone on a multiple of
// 100 Hz: such a tone reads the same whatever its phase, and a steady tone 200 Hz or more away
// adds nothing to it. Two tones played together are told apart that way, as long as both sit on
// such frequencies.
struct Levels {
    std::vector<double> db;
    static constexpr double kHopS = 0.001;
    static constexpr double kWindowS = 0.010;
    static double startS(std::size_t i) { return double(i) * kHopS; }
    static double centreS(std::size_t i) { return startS(i) + kWindowS / 2; }
    static std::size_t indexAt(double seconds);
};
Levels toneLevels(const std::vector<std::int16_t>& samples, int rate, double hz);

// Each stretch of digital silence a millisecond or longer, in seconds from the recording's start.
struct Span {
    double fromS = 0;
    double toS = 0;
};
std::vector<Span> digitalSilences(const std::vector<std::int16_t>& samples, int rate);

// A sound server that falls behind drops what it should have played and plays silence instead,
// then goes on with the stream at the right time: the stretches of `silences` with the tone
// above `floorDb` just before and just after them (in the windows that end at their start and
// begin at their end) are such dropouts of the tone. `bridged` draws each one's windows as a
// straight line between the windows beside it, as the tone went on meanwhile.
std::vector<Span> dropoutsOf(const Levels& levels, const std::vector<Span>& silences,
                             double floorDb);
Levels bridged(Levels levels, const std::vector<Span>& dropouts);
// How many of `spans` reach into [fromS, toS].
int countWithin(const std::vector<Span>& spans, double fromS, double toS);

// A tone falling to silence, the first one after `fromS`.
//  - The tone sounds from the first of 15 windows in a row above `floorDb` (fewer are the edge of
//    another tone, spread into this one's levels); it is silent from the start of the
//    first window after that below `silenceDb` (it may go on below the floor before that).
//  - Its steady level is the median of the first half of its windows from its first sound to its
//    silence: it must sound steadily for longer than it takes to fall.
//  - The fall begins at the centre of the last window before the silence that is at its steady
//    level: within kSteadyDb, or within half the spread of the steady windows' levels when they
//    spread more (the middle 80 % of them). A file's tone played as it is reads the same in
//    every window, so that even a fall that begins as gently as a cosine shows within 20 ms.
//  - The largest step: between the levels of consecutive 10 ms stretches from the start of the
//    fall to the last one that ends by the silence, and from that one to the silence, each taken
//    as no lower than `floorDb`: a step below the floor is not heard, and a cut from above it is
//    a step to it.
struct Fall {
    double soundS = 0; // the tone's first sound
    double startS = 0;
    double floorS = 0; // where the fall first reaches the floor (the silence, when it is a cut)
    double silentS = 0;
    double steadyDb = 0;
    double largestStepDb = 0;
    double lengthS() const { return silentS - startS; }
};
inline constexpr double kSteadyDb = 0.005;
std::optional<Fall> findFall(const Levels& levels, double floorDb, double silenceDb,
                             double fromS = 0);

// The span over which a tone is heard: from the centre of its first window at no less than half
// its level (-6.02 dB) to the centre of its last; for a tone with sharp edges, its very start and
// end. Its level is the median of its windows above `floorDb`, taking only runs of 15 or more
// (as findFall); nothing when there are none.
struct Heard {
    double startS = 0;
    double endS = 0;
    double levelDb = 0;
    double lengthS() const { return endS - startS; }
};
std::optional<Heard> findHeard(const Levels& levels, double floorDb);

// The longest run of windows in which both tones are above `presentDb`: its first and last
// window's centres, and its length in windows (so that a run of one window lasts a millisecond).
// Nothing when no run is 15 windows long: one tone's sharp edge spreads into the other's levels
// for up to ten.
struct Overlap {
    double startS = 0;
    double endS = 0;
    double lengthS = 0;
};
std::optional<Overlap> findOverlap(const Levels& a, const Levels& b, double presentDb);

// The momentary loudness (EBU R128, 400 ms windows, through libebur128), a value every 100 ms
// for each window that ends within [fromS, toS] and starts at or after the recording's start.
// The one channel counts as both of a stereo stream whose channels are equal, as the recorder
// keeps only the left one. In LUFS; empty when nothing could be measured.
// Windows that reach into a stretch of `leaveOut` (a dropout) are left out.
std::vector<double> momentaryLoudness(const std::vector<std::int16_t>& samples, int rate,
                                      double fromS, double toS,
                                      const std::vector<Span>& leaveOut = {});

// The frame of a recording captured at the wall-clock time `wallNs`, as the arrivals tell it
// (toneanalysis::frameWallNs): the first whose capture time is not before it; `frames` when
// none is.
std::int64_t frameAtWallNs(const std::vector<toneanalysis::Arrival>& arrivals, int rate,
                           std::int64_t frames, std::int64_t wallNs);

} // namespace edgeanalysis
