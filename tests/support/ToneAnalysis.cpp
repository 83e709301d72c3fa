#include "ToneAnalysis.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace toneanalysis {

namespace {

constexpr double kFullScale = 32768.0;

// Far beyond what one tone's pitch wanders over a short block, far below a step between the
// pitches the tests play (a fifth or a third apart).
constexpr double kPitchStep = 0.12;

// The root mean square of `count` samples whose squares add up to `sumOfSquares`, in dB
// against full scale.
double meanSquareDb(double sumOfSquares, std::size_t count) {
    return 10 * std::log10(sumOfSquares / double(count) / (kFullScale * kFullScale) + 1e-30);
}

double rmsDb(const std::vector<std::int16_t>& s, std::size_t from, std::size_t to) {
    if (to <= from)
        return -std::numeric_limits<double>::infinity();
    double sum = 0;
    for (std::size_t i = from; i < to; ++i)
        sum += double(s[i]) * double(s[i]);
    return meanSquareDb(sum, to - from);
}

double median(std::vector<double> v) {
    if (v.empty())
        return 0;
    std::nth_element(v.begin(), v.begin() + std::ptrdiff_t(v.size() / 2), v.end());
    return v[v.size() / 2];
}

// The median length of one period, between rising zero crossings placed by linear
// interpolation: a dropout or a click spoils a few periods, not the answer.
double frequency(const std::vector<std::int16_t>& s, std::size_t from, std::size_t to, int rate) {
    std::vector<double> periods;
    double last = -1;
    for (std::size_t i = from + 1; i < to; ++i) {
        if (s[i - 1] < 0 && s[i] >= 0) {
            const double at = double(i - 1) + double(-s[i - 1]) / double(s[i] - s[i - 1]);
            if (last >= 0)
                periods.push_back(at - last);
            last = at;
        }
    }
    const double period = median(std::move(periods));
    return period > 0 ? rate / period : 0;
}

// The median level of 20 ms stretches, for the same reason, each over its samples outside the
// dropouts (`quiet`, sorted): on a starved server most stretches hold one, and their silence
// would pull every stretch down. A stretch that is mostly dropout tells nothing and is left out.
double level(const std::vector<std::int16_t>& s, std::size_t from, std::size_t to, int rate,
             const std::vector<std::pair<std::size_t, std::size_t>>& quiet) {
    const std::size_t stretch = std::size_t(rate / 50);
    std::vector<double> levels;
    auto q = quiet.begin();
    for (std::size_t i = from; i + stretch <= to; i += stretch) {
        double sum = 0;
        std::size_t counted = 0;
        for (std::size_t k = i; k < i + stretch; ++k) {
            while (q != quiet.end() && q->second <= k)
                ++q;
            if (q != quiet.end() && q->first <= k)
                continue;
            sum += double(s[k]) * double(s[k]);
            ++counted;
        }
        if (counted * 2 >= stretch)
            levels.push_back(meanSquareDb(sum, counted));
    }
    return levels.empty() ? rmsDb(s, from, to) : median(std::move(levels));
}

} // namespace

double sineLevelDb(double amplitude) {
    return 20 * std::log10(amplitude / std::sqrt(2.0));
}

std::vector<Tone> findTones(const std::vector<std::int16_t>& samples, int rate, double thresholdDb,
                            double bridgeS) {
    const std::size_t window = std::size_t(rate / 200);
    const std::size_t bridge = std::size_t(bridgeS * rate);
    const double edge = kFullScale * std::pow(10.0, thresholdDb / 20);
    // Runs of loud windows first; a window that holds only the first or last few samples of a
    // tone may be too quiet to count, so the edges are then sought a window further out: the
    // first and last samples beyond the threshold's amplitude.
    std::vector<std::pair<std::size_t, std::size_t>> runs;
    for (std::size_t w = 0; w + window <= samples.size(); w += window) {
        if (rmsDb(samples, w, w + window) < thresholdDb)
            continue;
        if (!runs.empty() && w == runs.back().second)
            runs.back().second = w + window;
        else
            runs.emplace_back(w, w + window);
    }
    const auto loud = [&](std::size_t i) { return std::abs(double(samples[i])) >= edge; };
    for (auto& [from, to] : runs) {
        std::size_t start = from >= window ? from - window : 0;
        while (!loud(start))
            ++start;
        std::size_t end = std::min(samples.size(), to + window);
        while (!loud(end - 1))
            --end;
        from = start;
        to = end;
    }
    // A short pause between two runs of one pitch is a dropout within one tone; between two
    // pitches it is the step from one tone to the next, however short. A run of a few
    // milliseconds is no tone of its own, whatever its pitch: it is a click or a scrap of the
    // tone beside it, as a starved server leaves them.
    const std::size_t scrap = std::size_t(rate / 100);
    std::vector<std::pair<std::size_t, std::size_t>> merged;
    for (const auto& run : runs) {
        if (!merged.empty() && run.first <= merged.back().second + bridge) {
            // The pitch on each side of the pause, right beside it: the run before may hold
            // another tone before it with no pause between them (a file handed straight on).
            const std::size_t beside = std::size_t(rate / 16);
            const std::size_t beforeFrom = merged.back().second - merged.back().first > beside
                                               ? merged.back().second - beside
                                               : merged.back().first;
            const double before = frequency(samples, beforeFrom, merged.back().second, rate);
            const double after =
                frequency(samples, run.first, std::min(run.second, run.first + beside), rate);
            const bool scraps = run.second - run.first < scrap ||
                                merged.back().second - merged.back().first < scrap;
            if (scraps || before <= 0 || after <= 0 || std::abs(after / before - 1) < 0.03) {
                merged.back().second = std::max(merged.back().second, run.second);
                continue;
            }
        }
        merged.push_back(run);
    }
    // Two tones with no pause between them (one file handed straight on to the next): a run is
    // cut where the pitch of its 20 ms blocks steps to another and stays there for three blocks.
    const std::size_t block = std::size_t(rate / 50);
    constexpr int kSteady = 3;
    std::vector<std::pair<std::size_t, std::size_t>> split;
    for (const auto& [from, to] : merged) {
        std::vector<double> pitches;
        for (std::size_t b = from; b + block <= to; b += block)
            pitches.push_back(frequency(samples, b, b + block, rate));
        const auto same = [](double a, double b) {
            return a > 0 && b > 0 && std::abs(b / a - 1) <= kPitchStep;
        };
        std::size_t start = from;
        double pitch = 0;
        for (std::size_t i = 0; i < pitches.size(); ++i) {
            if (pitches[i] <= 0)
                continue;
            if (pitch <= 0 || same(pitch, pitches[i])) {
                pitch = pitches[i];
                continue;
            }
            bool steady = i + kSteady <= pitches.size();
            for (std::size_t k = i; steady && k < i + kSteady; ++k)
                steady = same(pitches[i], pitches[k]);
            if (!steady)
                continue;
            split.emplace_back(start, from + i * block);
            start = from + i * block;
            pitch = pitches[i];
        }
        split.emplace_back(start, to);
    }
    std::vector<Tone> tones;
    for (const auto& [from, to] : split) {
        const std::size_t margin = (to - from) / 10;
        Tone t;
        t.startS = double(from) / rate;
        t.endS = double(to) / rate;
        // A sine passes through the quiet band around zero in a few samples; a dropout stays
        // there, even one too short to quieten a whole window.
        const std::size_t shortest = std::size_t(rate / 1000);
        std::vector<std::pair<std::size_t, std::size_t>> dropouts;
        std::size_t quiet = 0;
        for (std::size_t i = from; i < to; ++i) {
            if (loud(i)) {
                quiet = 0;
            } else if (++quiet == shortest) {
                dropouts.emplace_back(i + 1 - shortest, i + 1);
            } else if (quiet > shortest) {
                dropouts.back().second = i + 1;
            }
        }
        for (const auto& [first, last] : dropouts)
            t.dropouts.push_back({double(first) / rate, double(last - first) / rate});
        t.frequencyHz = frequency(samples, from + margin, to - margin, rate);
        t.levelDb = level(samples, from + margin, to - margin, rate, dropouts);
        tones.push_back(t);
    }
    return tones;
}

std::int64_t frameWallNs(const std::vector<Arrival>& arrivals, int rate, std::int64_t frame) {
    // Only the arrivals of the next half second: a frame lost before them (an overrun of the
    // recorder) must not shift the answer.
    const std::int64_t horizon = frame + rate / 2;
    std::int64_t best = std::numeric_limits<std::int64_t>::max();
    for (const Arrival& a : arrivals) {
        if (a.frames <= frame) // this run ended before the frame
            continue;
        if (a.frames > horizon && best != std::numeric_limits<std::int64_t>::max())
            break;
        best = std::min<std::int64_t>(best, a.wallNs - (a.frames - frame) * 1000000000LL / rate);
    }
    return best == std::numeric_limits<std::int64_t>::max() ? 0 : best;
}

} // namespace toneanalysis
