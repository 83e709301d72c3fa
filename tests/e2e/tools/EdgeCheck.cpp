/*
 * Each command reads a recording and its stretches of digital silence, takes one or two tones'
 * levels with the server's dropouts bridged, asks EdgeAnalysis for a fall, a heard span, an
 * overlap or a steady stretch, and prints a line for people followed by a pipe-separated line for
 * scripts. `read` must succeed before anything else is measured. `fade` (when given keys) and
 * `steady` also read the arrivals, so that wall-clock nanoseconds become seconds through
 * `frameAtWallNs`. A missing input gives 1, as do a missing fall in `fade` and an unheard tone in
 * `overlap`; a tone never heard in `heard` still gives 0.
 */
#include "EdgeCheck.h"

#include "EdgeAnalysis.h"
#include "MonitorRecorder.h"
#include "Recording.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>

namespace edgecheck {

using namespace edgeanalysis;

namespace {

// Every time in seconds is a frame index divided by this rate, the recorder's own.
constexpr int kRate = toneanalysis::MonitorRecorder::kRate;
// Below this a fall's steps are not heard; above it a tone sounds.
constexpr double kFloorDb = -60;
// A tone's silence: far below anything heard, far above the noise of the 16-bit recording
// within one tone's window (about -118 dB for noise of -96 dBFS).
constexpr double kSilenceDb = -90;
// A tone's own loudness is taken away from where the other joins it.
constexpr double kAloneMarginS = 0.5;
// A dropout this near an edge may have moved it: the run is played again.
constexpr double kEdgeS = 0.02;

// The silences are found once here and shared by every tone taken from the recording and by the
// loudness windows left out.
bool read(const QString& name, std::vector<std::int16_t>* samples, std::vector<Span>* silences) {
    if (!recording::readSamples(name, samples)) {
        std::printf("FAIL: recording %s missing\n", qPrintable(name));
        return false;
    }
    *silences = digitalSilences(*samples, kRate);
    return true;
}

// One tone's levels, its dropouts bridged.
struct Tone {
    Levels levels;
    std::vector<Span> dropouts;
};

// The dropouts must be found on the raw levels, since `dropoutsOf` looks at the tone just before
// and after each silence; the bridged levels are only made from them afterwards.
Tone tone(const std::vector<std::int16_t>& samples, const std::vector<Span>& silences, double hz) {
    const Levels raw = toneLevels(samples, kRate, hz);
    Tone t;
    t.dropouts = dropoutsOf(raw, silences, kFloorDb);
    t.levels = bridged(raw, t.dropouts);
    return t;
}

// How many of `dropouts` fall near either edge.
int nearEdges(const std::vector<Span>& dropouts, double startS, double endS) {
    // A dropout near both edges of a short span counts twice: for edges at 1.000 s and 1.030 s,
    // one at 1.015 s reaches into both [0.980, 1.020] and [1.010, 1.050].
    return countWithin(dropouts, startS - kEdgeS, startS + kEdgeS) +
           countWithin(dropouts, endS - kEdgeS, endS + kEdgeS);
}

// Absent, NaN and infinite values all print as "-", so a script sees the same mark for each;
// -23.4567 with two decimals prints as "-23.46".
std::string number(std::optional<double> v, int decimals) {
    if (!v || !std::isfinite(*v))
        return "-";
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", decimals, *v);
    return text;
}

std::string told(int dropouts, int atEdges) {
    if (dropouts == 0)
        return {};
    return ", " + std::to_string(dropouts) + (dropouts == 1 ? " dropout" : " dropouts") +
           " bridged" + (atEdges > 0 ? ", " + std::to_string(atEdges) + " at its edges" : "");
}

// For an even count this takes the upper middle: {3, 1, 4, 2} sorts to {1, 2, 3, 4} and index 2
// gives 3.
std::optional<double> medianOf(std::vector<double> v) {
    if (v.empty())
        return std::nullopt;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int fade(const QString& name, double hz, const QStringList& keysNs) {
    std::vector<std::int16_t> s;
    std::vector<Span> silences;
    if (!read(name, &s, &silences))
        return 1;
    const Tone t = tone(s, silences, hz);
    const std::optional<Fall> f = findFall(t.levels, kFloorDb, kSilenceDb);
    if (!f) {
        std::printf("FAIL: %s: no %.0f Hz tone that sounds steadily and then falls silent\n",
                    qPrintable(name), hz);
        return 1;
    }
    // The count starts kEdgeS before the fall, so a dropout just ahead of it, which may have moved
    // its start, is counted too.
    const int dropouts = countWithin(t.dropouts, f->startS - kEdgeS, f->silentS);
    const int atEdges = nearEdges(t.dropouts, f->startS, f->silentS);
    std::printf("%s: %.0f Hz at %.2f dB from %.3f s falls from %.3f s to silence at %.3f s: "
                "%.1f ms, largest step %.2f dB%s\n",
                qPrintable(name), hz, f->steadyDb, f->soundS, f->startS, f->silentS,
                f->lengthS() * 1e3, f->largestStepDb, told(dropouts, atEdges).c_str());
    std::printf("FALL|%.0f|%.4f|%.4f|%.4f|%.4f|%.1f|%.3f|%.3f|%d|%d\n", hz, f->soundS, f->startS,
                f->floorS, f->silentS, f->lengthS() * 1e3, f->steadyDb, f->largestStepDb, dropouts,
                atEdges);
    // Without keys the arrivals are never read, so a recording lacking them still passes.
    if (keysNs.isEmpty())
        return 0;
    std::vector<toneanalysis::Arrival> arrivals;
    if (!recording::readArrivals(name, &arrivals)) {
        std::printf("FAIL: %s.arrivals missing\n", qPrintable(name));
        return 1;
    }
    for (const QString& key : keysNs) {
        // A key later than every arrival lands on the recording's length, i.e. at its very end.
        const double at =
            double(frameAtWallNs(arrivals, kRate, std::int64_t(s.size()), key.toLongLong())) /
            kRate;
        std::printf("the key at %s is at %.4f s: the fall begins %.1f ms after it, the silence "
                    "%.1f ms after it\n",
                    qPrintable(key), at, (f->startS - at) * 1e3, (f->silentS - at) * 1e3);
        std::printf("KEY|%s|%.4f|%.1f|%.1f\n", qPrintable(key), at, (f->startS - at) * 1e3,
                    (f->silentS - at) * 1e3);
    }
    return 0;
}

int heard(const QString& name, double hz) {
    std::vector<std::int16_t> s;
    std::vector<Span> silences;
    if (!read(name, &s, &silences))
        return 1;
    const Tone t = tone(s, silences, hz);
    const std::optional<Heard> h = findHeard(t.levels, kFloorDb);
    if (!h) {
        std::printf("%s: no %.0f Hz tone heard\n", qPrintable(name), hz);
        std::printf("HEARD|%.0f|-|-|0|-|0|0\n", hz);
        return 0;
    }
    const int dropouts = countWithin(t.dropouts, h->startS, h->endS);
    const int atEdges = nearEdges(t.dropouts, h->startS, h->endS);
    std::printf("%s: %.0f Hz heard from %.4f s to %.4f s: %.1f ms at %.2f dB%s\n", qPrintable(name),
                hz, h->startS, h->endS, h->lengthS() * 1e3, h->levelDb,
                told(dropouts, atEdges).c_str());
    std::printf("HEARD|%.0f|%.4f|%.4f|%.1f|%.3f|%d|%d\n", hz, h->startS, h->endS,
                h->lengthS() * 1e3, h->levelDb, dropouts, atEdges);
    return 0;
}

int overlap(const QString& name, double hzA, double hzB) {
    std::vector<std::int16_t> s;
    std::vector<Span> silences;
    if (!read(name, &s, &silences))
        return 1;
    const Tone a = tone(s, silences, hzA);
    const Tone b = tone(s, silences, hzB);
    const std::optional<Heard> heardA = findHeard(a.levels, kFloorDb);
    const std::optional<Heard> heardB = findHeard(b.levels, kFloorDb);
    if (!heardA || !heardB) {
        std::printf("FAIL: %s: %.0f Hz or %.0f Hz not heard\n", qPrintable(name), hzA, hzB);
        return 1;
    }
    // Both tones count as present down to the silence level rather than the floor, so the quiet
    // tail of a fall still counts as sounding together.
    const std::optional<Overlap> o = findOverlap(a.levels, b.levels, kSilenceDb);
    if (!o) {
        std::printf("%s: %.0f Hz and %.0f Hz never sound together\n", qPrintable(name), hzA, hzB);
        std::printf("OVERLAP|%.0f|%.0f|-|-|0|-|-|-|-|0|0\n", hzA, hzB);
        return 0;
    }
    std::vector<Span> dropouts = a.dropouts;
    dropouts.insert(dropouts.end(), b.dropouts.begin(), b.dropouts.end());
    const int within = countWithin(dropouts, o->startS, o->endS);
    const int atEdges = nearEdges(dropouts, o->startS, o->endS);
    // The momentary loudness of every window free of the server's dropouts.
    const auto loudness = [&](double fromS, double toS) {
        // Every stretch of digital silence is left out, not only those found to be dropouts of
        // either tone; a reversed or empty span yields no values rather than calling the library.
        return toS > fromS ? momentaryLoudness(s, kRate, fromS, toS, silences)
                           : std::vector<double>{};
    };
    // Windows that end from half a second after A is first heard to 0.1 s before the overlap: for
    // A heard from 1.0 s and an overlap at 3.0 s, those ending between 1.5 s and 2.9 s.
    const std::optional<double> ownA =
        medianOf(loudness(heardA->startS + kAloneMarginS, o->startS - 0.1));
    // B's own loudness is taken after the overlap in the same way, from half a second past its end
    // to 0.1 s before B is last heard.
    const std::optional<double> ownB =
        medianOf(loudness(o->endS + kAloneMarginS, heardB->endS - 0.1));
    // Every 400 ms window that holds a part of the overlap.
    const std::vector<double> through = loudness(o->startS, o->endS + 0.4);
    // Left empty when no window could be measured, so both print as "-".
    std::optional<double> lowest, highest;
    if (!through.empty()) {
        lowest = *std::min_element(through.begin(), through.end());
        highest = *std::max_element(through.begin(), through.end());
    }
    std::printf("%s: %.0f Hz and %.0f Hz sound together from %.4f s to %.4f s: %.1f ms; "
                "momentary loudness %s to %s LUFS through it (%zu windows), %s and %s LUFS "
                "alone%s\n",
                qPrintable(name), hzA, hzB, o->startS, o->endS, o->lengthS * 1e3,
                number(lowest, 2).c_str(), number(highest, 2).c_str(), through.size(),
                number(ownA, 2).c_str(), number(ownB, 2).c_str(), told(within, atEdges).c_str());
    std::printf("OVERLAP|%.0f|%.0f|%.4f|%.4f|%.1f|%s|%s|%s|%s|%d|%d\n", hzA, hzB, o->startS,
                o->endS, o->lengthS * 1e3, number(ownA, 3).c_str(), number(ownB, 3).c_str(),
                number(lowest, 3).c_str(), number(highest, 3).c_str(), within, atEdges);
    return 0;
}

int steady(const QString& name, double hz, qint64 fromNs, qint64 toNs) {
    std::vector<std::int16_t> s;
    std::vector<Span> silences;
    if (!read(name, &s, &silences))
        return 1;
    std::vector<toneanalysis::Arrival> arrivals;
    if (!recording::readArrivals(name, &arrivals)) {
        std::printf("FAIL: %s.arrivals missing\n", qPrintable(name));
        return 1;
    }
    const auto frames = std::int64_t(s.size());
    const double fromS = double(frameAtWallNs(arrivals, kRate, frames, fromNs)) / kRate;
    const double toS = double(frameAtWallNs(arrivals, kRate, frames, toNs)) / kRate;
    // The span must hold more than one 10 ms window: 2.000 s to 2.008 s fails here.
    if (toS <= fromS + Levels::kWindowS) {
        std::printf("FAIL: %s: the span %.4f s to %.4f s is not in the recording\n",
                    qPrintable(name), fromS, toS);
        return 1;
    }
    // Unlike the other commands, these levels are not bridged; windows touching a silence are
    // dropped below instead.
    const Levels levels = toneLevels(s, kRate, hz);
    std::vector<double> within;
    // Windows are taken from the one starting at fromS for as long as they end by toS: for 1.0 s
    // to 1.5 s the last one starts at 1.490 s.
    for (std::size_t i = Levels::indexAt(fromS); i < levels.db.size(); ++i) {
        if (Levels::startS(i) + Levels::kWindowS > toS)
            break;
        const double start = Levels::startS(i);
        // Any silence reaching into the window, even for part of it, drops the whole window from
        // the figures.
        const bool touchesSilence = countWithin(silences, start, start + Levels::kWindowS) > 0;
        if (!touchesSilence)
            within.push_back(levels.db[i]);
    }
    // Counted over the whole span, including silences that the kept windows never touched.
    const int gaps = countWithin(silences, fromS, toS);
    const std::optional<double> median = medianOf(within);
    // Text, not optionals: a span with no window left has no figures.
    std::string low = "-", high = "-";
    if (!within.empty()) {
        const auto [lowest, highest] = std::minmax_element(within.begin(), within.end());
        low = number(*lowest, 3);
        high = number(*highest, 3);
    }
    std::printf("%s: %.0f Hz from %.4f s to %.4f s at %s dB (%s to %s), %d stretches of silence\n",
                qPrintable(name), hz, fromS, toS, number(median, 3).c_str(), low.c_str(),
                high.c_str(), gaps);
    std::printf("STEADY|%.0f|%.4f|%.4f|%s|%s|%s|%d\n", hz, fromS, toS, number(median, 3).c_str(),
                low.c_str(), high.c_str(), gaps);
    return 0;
}

} // namespace edgecheck
