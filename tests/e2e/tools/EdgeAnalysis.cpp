#include "EdgeAnalysis.h"

#include <ebur128.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>

namespace edgeanalysis {

namespace {

constexpr double kFullScale = 32768.0;
constexpr double kNothingDb = -200;
// A sound server that falls behind fills the gap with zeros; no tone above the floor holds a
// millisecond this quiet (a -60 dBFS sine at 400 Hz stays this near zero for 0.07 ms at a time).
constexpr int kDigitalSilence = 4; // of 32768
constexpr double kShortestSilenceS = 0.001;
// Half the amplitude: a window half filled with a steady tone.
constexpr double kHalfDb = -6.0206;
// A tone that starts or stops at once spreads into the levels of other pitches in every window
// that holds its edge, ten of them; a tone heard lasts longer.
constexpr std::size_t kShortestRun = 15;

// The first index from `from` that starts a run of at least kShortestRun levels above `db`, or
// the size when there is none; `*length` the run's length.
std::size_t runAbove(const std::vector<double>& levels, std::size_t from, double db,
                     std::size_t* length = nullptr) {
    for (std::size_t i = from; i < levels.size();) {
        if (levels[i] <= db) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < levels.size() && levels[end] > db)
            ++end;
        if (end - i >= kShortestRun) {
            if (length)
                *length = end - i;
            return i;
        }
        i = end;
    }
    return levels.size();
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

struct StateFree {
    void operator()(ebur128_state* st) const { ebur128_destroy(&st); }
};

} // namespace

std::size_t Levels::indexAt(double seconds) {
    return seconds <= 0 ? 0 : std::size_t(std::llround(seconds / kHopS));
}

Levels toneLevels(const std::vector<std::int16_t>& samples, int rate, double hz) {
    const auto window = std::size_t(std::lround(rate * Levels::kWindowS));
    const auto hop = std::size_t(std::lround(rate * Levels::kHopS));
    std::vector<double> re(window), im(window);
    double weights = 0;
    for (std::size_t n = 0; n < window; ++n) {
        const double w = 0.5 * (1 - std::cos(2 * std::numbers::pi * double(n) / double(window)));
        const double phase = 2 * std::numbers::pi * hz * double(n) / rate;
        re[n] = w * std::cos(phase);
        im[n] = w * std::sin(phase);
        weights += w;
    }
    Levels out;
    for (std::size_t at = 0; at + window <= samples.size(); at += hop) {
        double r = 0, i = 0;
        for (std::size_t n = 0; n < window; ++n) {
            r += re[n] * samples[at + n];
            i += im[n] * samples[at + n];
        }
        // A sine of amplitude a gives a magnitude of a times half the weights.
        const double amplitude = 2 * std::hypot(r, i) / weights / kFullScale;
        out.db.push_back(amplitude > 0 ? 20 * std::log10(amplitude / std::numbers::sqrt2)
                                       : kNothingDb);
    }
    return out;
}

std::vector<Span> digitalSilences(const std::vector<std::int16_t>& samples, int rate) {
    const auto shortest = std::size_t(std::lround(kShortestSilenceS * rate));
    std::vector<Span> found;
    std::size_t quietFrom = 0;
    for (std::size_t i = 0; i <= samples.size(); ++i) {
        if (i < samples.size() && std::abs(int(samples[i])) <= kDigitalSilence)
            continue;
        if (i - quietFrom >= shortest)
            found.push_back({double(quietFrom) / rate, double(i) / rate});
        quietFrom = i + 1;
    }
    return found;
}

std::vector<Span> dropoutsOf(const Levels& levels, const std::vector<Span>& silences,
                             double floorDb) {
    const auto window = Levels::indexAt(Levels::kWindowS);
    std::vector<Span> found;
    for (const Span& s : silences) {
        const std::size_t end = Levels::indexAt(s.fromS);
        const auto after = std::size_t(std::ceil(s.toS / Levels::kHopS - 1e-9));
        if (end >= window && after < levels.db.size() && levels.db[end - window] > floorDb &&
            levels.db[after] > floorDb)
            found.push_back(s);
    }
    return found;
}

Levels bridged(Levels levels, const std::vector<Span>& dropouts) {
    std::vector<double>& db = levels.db;
    const auto window = Levels::indexAt(Levels::kWindowS);
    for (const Span& d : dropouts) {
        const std::size_t before = Levels::indexAt(d.fromS) - window;
        const auto after = std::size_t(std::ceil(d.toS / Levels::kHopS - 1e-9));
        for (std::size_t i = before + 1; i < after; ++i)
            db[i] =
                db[before] + (db[after] - db[before]) * double(i - before) / double(after - before);
    }
    return levels;
}

int countWithin(const std::vector<Span>& spans, double fromS, double toS) {
    return int(std::count_if(spans.begin(), spans.end(),
                             [&](const Span& s) { return s.toS >= fromS && s.fromS <= toS; }));
}

std::optional<Fall> findFall(const Levels& levels, double floorDb, double silenceDb, double fromS) {
    const std::vector<double>& db = levels.db;
    const std::size_t sound = runAbove(db, Levels::indexAt(fromS), floorDb);
    std::size_t silent = sound;
    while (silent < db.size() && db[silent] >= silenceDb)
        ++silent;
    if (silent >= db.size() || silent - sound < 4)
        return std::nullopt;
    Fall f;
    f.soundS = Levels::startS(sound);
    f.silentS = Levels::startS(silent);
    // The first half holds nothing of the fall when the tone sounds steadily for longer than it
    // falls; its levels are all but equal for a file's tone, and a dropout moves few of them.
    std::vector<double> steady(db.begin() + std::ptrdiff_t(sound),
                               db.begin() + std::ptrdiff_t(sound + (silent - sound) / 2));
    std::sort(steady.begin(), steady.end());
    f.steadyDb = steady[steady.size() / 2];
    const double spread = (steady[steady.size() * 9 / 10] - steady[steady.size() / 10]) / 2;
    const double off = std::max(kSteadyDb, spread);
    std::size_t start = silent;
    while (start > sound && db[start - 1] < f.steadyDb - off)
        --start;
    if (start == sound)
        return std::nullopt; // it never sounded steadily
    // The last window at the steady level holds little of the fall on its later side, where its
    // weight is small: its centre is where the fall begins.
    f.startS = Levels::centreS(start - 1);
    f.floorS = f.silentS;
    for (std::size_t i = start; i < silent; ++i)
        if (db[i] < floorDb) {
            f.floorS = Levels::startS(i);
            break;
        }
    // Consecutive 10 ms stretches, the first centred on the start, the last ending at the
    // silence at the latest; from that last one to the silence itself. A stretch over the
    // silence would hold the sharp start of whatever follows, spread into this tone's levels.
    const auto stretch = std::size_t(std::lround(Levels::kWindowS / Levels::kHopS));
    const std::size_t first = start - 1 >= stretch / 2 ? start - 1 - stretch / 2 : 0;
    double before = std::max(db[first], floorDb);
    for (std::size_t i = first + stretch; i + stretch <= silent; i += stretch) {
        const double now = std::max(db[i], floorDb);
        f.largestStepDb = std::max(f.largestStepDb, std::abs(now - before));
        before = now;
    }
    f.largestStepDb = std::max(f.largestStepDb, before - floorDb);
    return f;
}

std::optional<Heard> findHeard(const Levels& levels, double floorDb) {
    std::vector<bool> heard(levels.db.size(), false);
    std::vector<double> above;
    std::size_t length = 0;
    for (std::size_t i = runAbove(levels.db, 0, floorDb, &length); i < levels.db.size();
         i = runAbove(levels.db, i + length, floorDb, &length)) {
        std::fill_n(heard.begin() + std::ptrdiff_t(i), length, true);
        above.insert(above.end(), levels.db.begin() + std::ptrdiff_t(i),
                     levels.db.begin() + std::ptrdiff_t(i + length));
    }
    if (above.empty())
        return std::nullopt;
    Heard h;
    h.levelDb = median(above);
    const double half = h.levelDb + kHalfDb;
    std::optional<std::size_t> first, last;
    for (std::size_t i = 0; i < heard.size(); ++i)
        if (heard[i] && levels.db[i] >= half) {
            first = first.value_or(i);
            last = i;
        }
    h.startS = Levels::centreS(*first);
    h.endS = Levels::centreS(*last);
    return h;
}

std::optional<Overlap> findOverlap(const Levels& a, const Levels& b, double presentDb) {
    const std::size_t n = std::min(a.db.size(), b.db.size());
    std::vector<double> both(n);
    for (std::size_t i = 0; i < n; ++i)
        both[i] = std::min(a.db[i], b.db[i]);
    std::size_t best = n, bestLength = 0, length = 0;
    for (std::size_t i = runAbove(both, 0, presentDb, &length); i < n;
         i = runAbove(both, i + length, presentDb, &length))
        if (length > bestLength)
            best = i, bestLength = length;
    if (bestLength == 0)
        return std::nullopt;
    return Overlap{Levels::centreS(best), Levels::centreS(best + bestLength - 1),
                   double(bestLength) * Levels::kHopS};
}

std::vector<double> momentaryLoudness(const std::vector<std::int16_t>& samples, int rate,
                                      double fromS, double toS, const std::vector<Span>& leaveOut) {
    std::unique_ptr<ebur128_state, StateFree> st(ebur128_init(1, unsigned(rate), EBUR128_MODE_M));
    if (!st || ebur128_set_channel(st.get(), 0, EBUR128_DUAL_MONO) != EBUR128_SUCCESS)
        return {};
    const auto step = std::size_t(rate / 10);
    const auto window = 4 * step;
    std::vector<float> chunk(step);
    std::vector<double> out;
    for (std::size_t at = 0; at + step <= samples.size(); at += step) {
        for (std::size_t i = 0; i < step; ++i)
            chunk[i] = float(samples[at + i] / kFullScale);
        if (ebur128_add_frames_float(st.get(), chunk.data(), step) != EBUR128_SUCCESS)
            return {};
        const std::size_t end = at + step;
        const double endS = double(end) / rate;
        if (end < window || endS < fromS - 1e-9 || endS > toS + 1e-9 ||
            countWithin(leaveOut, double(end - window) / rate, endS) > 0)
            continue;
        double lufs = 0;
        if (ebur128_loudness_momentary(st.get(), &lufs) != EBUR128_SUCCESS)
            return {};
        out.push_back(lufs);
    }
    return out;
}

std::int64_t frameAtWallNs(const std::vector<toneanalysis::Arrival>& arrivals, int rate,
                           std::int64_t frames, std::int64_t wallNs) {
    std::int64_t low = 0, high = frames; // the answer lies in [low, high]
    while (low < high) {
        const std::int64_t mid = low + (high - low) / 2;
        if (toneanalysis::frameWallNs(arrivals, rate, mid) < wallNs)
            low = mid + 1;
        else
            high = mid;
    }
    return low;
}

} // namespace edgeanalysis
