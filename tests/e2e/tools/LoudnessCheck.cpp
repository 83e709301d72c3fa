#include "LoudnessCheck.h"

#include "MonitorRecorder.h"
#include "Recording.h"

#include <QFile>
#include <QTextStream>

#include <ebur128.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

namespace loudnesscheck {

namespace {

constexpr double kFullScale = 32768.0;
constexpr int kRate = toneanalysis::MonitorRecorder::kRate;
// The first sound: far above the digital silence of a null sink, far below any tone played.
constexpr double kSoundDb = -60;
// Half cycles this far from the change are enough to tell each side's level; a misplaced gain
// step shows within them.
constexpr double kSideS = 0.3;
// Around the change, where a half cycle holds the end of one tone and the start of the next.
constexpr double kJunctionS = 0.02;
// Off its side's level by more than this, a half cycle belongs to the other side's gain.
constexpr double kOffDb = 1.0;
// A step this large or larger has a time.
constexpr double kStepDb = 3.0;
// Half cycles of the new pitch in a row (and of the old one before them) that make a change.
constexpr int kRun = 6;
// A sound server starved by a busy machine drops out: it fills the gap with digital silence,
// and the tone goes on after it where it stopped. No tone played holds a millisecond this quiet.
constexpr int kDropoutSilence = 4; // of 32768
constexpr double kDropoutS = 0.001;
// Half cycles this near a dropout are cut by it: their level says nothing of the gain.
constexpr double kDropoutGuardS = 0.003;

double dbOf(double linear) {
    return 20 * std::log10(linear);
}

struct Measure {
    double lufs = 0;
    double dbtp = 0;
};

struct StateFree {
    void operator()(ebur128_state* st) const { ebur128_destroy(&st); }
};

// Interleaved frames of `channels`; a single channel is taken as both of a stereo stream whose
// channels are equal, as the recorder keeps only the left one.
std::optional<Measure> measure(const std::vector<float>& samples, unsigned channels,
                               unsigned long rate) {
    std::unique_ptr<ebur128_state, StateFree> st(
        ebur128_init(channels, rate, EBUR128_MODE_I | EBUR128_MODE_TRUE_PEAK));
    if (!st)
        return std::nullopt;
    if (channels == 1 && ebur128_set_channel(st.get(), 0, EBUR128_DUAL_MONO) != EBUR128_SUCCESS)
        return std::nullopt;
    if (ebur128_add_frames_float(st.get(), samples.data(), samples.size() / channels) !=
        EBUR128_SUCCESS)
        return std::nullopt;
    Measure m;
    double peak = 0;
    for (unsigned c = 0; c < channels; ++c) {
        double p = 0;
        if (ebur128_true_peak(st.get(), c, &p) != EBUR128_SUCCESS)
            return std::nullopt;
        peak = std::max(peak, p);
    }
    if (ebur128_loudness_global(st.get(), &m.lufs) != EBUR128_SUCCESS)
        return std::nullopt;
    m.dbtp = dbOf(peak);
    return m;
}

// The index of the first sample above kSoundDb, or the length when there is none.
std::size_t firstSound(const std::vector<std::int16_t>& s) {
    const double threshold = kFullScale * std::pow(10.0, kSoundDb / 20);
    const auto it = std::find_if(s.begin(), s.end(),
                                 [threshold](std::int16_t v) { return std::abs(v) > threshold; });
    return std::size_t(it - s.begin());
}

struct HalfCycle {
    std::size_t start = 0;
    std::size_t end = 0;
    double peakDb = -200;
    enum Kind { Other, From, To } kind = Other;
};

// Between two crossings of zero; a stretch of silence is one long half cycle of neither pitch.
std::vector<HalfCycle> halfCycles(const std::vector<std::int16_t>& s, double fromHz, double toHz) {
    const double from = kRate / (2 * fromHz);
    const double to = kRate / (2 * toHz);
    const double tolerance = std::abs(from - to) / 3;
    std::vector<HalfCycle> cycles;
    HalfCycle now;
    int peak = 0;
    const auto close = [&](std::size_t at) {
        now.end = at;
        now.peakDb = peak > 0 ? dbOf(peak / kFullScale) : -200;
        const double length = double(now.end - now.start);
        now.kind = std::abs(length - from) <= tolerance ? HalfCycle::From
                   : std::abs(length - to) <= tolerance ? HalfCycle::To
                                                        : HalfCycle::Other;
        cycles.push_back(now);
        now = HalfCycle{at};
        peak = 0;
    };
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (i > 0 && (s[i] >= 0) != (s[i - 1] >= 0))
            close(i);
        peak = std::max(peak, std::abs(int(s[i])));
    }
    close(s.size());
    return cycles;
}

struct Span {
    std::size_t from = 0;
    std::size_t to = 0;
};

// The dropouts from the first sound on: runs of digital silence of kDropoutS or more.
std::vector<Span> dropouts(const std::vector<std::int16_t>& s, std::size_t origin) {
    const std::size_t shortest = std::size_t(kDropoutS * kRate);
    std::vector<Span> found;
    std::size_t quietFrom = origin;
    for (std::size_t i = origin; i <= s.size(); ++i) {
        if (i < s.size() && std::abs(int(s[i])) <= kDropoutSilence)
            continue;
        if (i - quietFrom >= shortest && i < s.size())
            found.push_back({quietFrom, i});
        quietFrom = i + 1;
    }
    return found;
}

double median(std::vector<double> v) {
    if (v.empty())
        return -200;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int spans(const QString& name, const QString& spansPath) {
    std::vector<std::int16_t> s;
    QFile f(spansPath);
    if (!recording::readSamples(name, &s) || !f.open(QIODevice::ReadOnly | QIODevice::Text)) {
        std::printf("FAIL: recording %s or spans %s missing\n", qPrintable(name),
                    qPrintable(spansPath));
        return 1;
    }
    const std::size_t origin = firstSound(s);
    std::printf("%s: %.2f s recorded, the first sound at %.3f s\n", qPrintable(name),
                double(s.size()) / kRate, double(origin) / kRate);
    int failures = 0;
    QTextStream in(&f);
    while (!in.atEnd()) {
        const QStringList w = in.readLine().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (w.size() != 3)
            continue;
        const std::size_t from = origin + std::size_t(std::max(0.0, w[1].toDouble()) * kRate);
        const std::size_t to = std::min(s.size(), origin + std::size_t(w[2].toDouble() * kRate));
        std::vector<float> stretch;
        for (std::size_t i = from; i < to; ++i)
            stretch.push_back(float(s[i] / kFullScale));
        const std::optional<Measure> m =
            stretch.empty() ? std::nullopt : measure(stretch, 1, kRate);
        if (!m) {
            std::printf("FAIL: %s: nothing recorded from %s s to %s s\n", qPrintable(w[0]),
                        qPrintable(w[1]), qPrintable(w[2]));
            ++failures;
            continue;
        }
        std::printf("%s: %.2f LUFS, true peak %.2f dBTP (%s s to %s s)\n", qPrintable(w[0]),
                    m->lufs, m->dbtp, qPrintable(w[1]), qPrintable(w[2]));
        std::printf("LOUDNESS|%s|%.3f|%.3f\n", qPrintable(w[0]), m->lufs, m->dbtp);
    }
    return failures == 0 ? 0 : 1;
}

int step(const QString& name, double fromHz, double toHz) {
    std::vector<std::int16_t> s;
    if (!recording::readSamples(name, &s)) {
        std::printf("FAIL: recording %s missing\n", qPrintable(name));
        return 1;
    }
    const std::vector<HalfCycle> cycles = halfCycles(s, fromHz, toHz);
    const auto all = [&](std::size_t from, std::size_t to, HalfCycle::Kind kind) {
        return std::all_of(cycles.begin() + from, cycles.begin() + to,
                           [kind](const HalfCycle& c) { return c.kind == kind; });
    };
    // The first run of the new pitch right after a run of the old one, a junction of a half
    // cycle or two between them.
    std::optional<std::size_t> change;
    for (std::size_t i = kRun + 2; i + kRun <= cycles.size() && !change; ++i) {
        if (!all(i, i + kRun, HalfCycle::To))
            continue;
        for (std::size_t j = i; j + 3 > i && j >= kRun; --j)
            if (all(j - kRun, j, HalfCycle::From))
                change = i;
    }
    if (!change) {
        std::printf("FAIL: %s: no %.0f Hz tone giving way to %.0f Hz\n", qPrintable(name), fromHz,
                    toHz);
        return 1;
    }
    const std::size_t at = cycles[*change].start;
    const std::size_t origin = firstSound(s);
    const auto seconds = [origin](std::size_t i) { return (double(i) - double(origin)) / kRate; };
    const auto near = [at](const HalfCycle& c, double fromS, double toS) {
        return double(c.start) >= double(at) + fromS * kRate &&
               double(c.end) <= double(at) + toS * kRate;
    };
    std::vector<double> before, after;
    for (const HalfCycle& c : cycles) {
        if (c.kind == HalfCycle::From && near(c, -kSideS, -kJunctionS))
            before.push_back(c.peakDb);
        else if (c.kind == HalfCycle::To && near(c, kJunctionS, kSideS))
            after.push_back(c.peakDb);
    }
    const double beforeDb = median(before);
    const double afterDb = median(after);
    const std::vector<Span> drops = dropouts(s, origin);
    const std::size_t guard = std::size_t(kDropoutGuardS * kRate);
    const auto cutBy = [&](const HalfCycle& c, const Span& d) {
        return c.start < d.to + guard && c.end + guard > d.from;
    };
    int dropsNear = 0;
    bool dropAtChange = false;
    const HalfCycle atChange{at - std::min(at, std::size_t(kJunctionS * kRate / 2)),
                             at + std::size_t(kJunctionS * kRate / 2)};
    for (const Span& d : drops) {
        dropsNear += near(HalfCycle{d.from, d.to}, -kSideS, kSideS) ? 1 : 0;
        dropAtChange = dropAtChange || cutBy(atChange, d);
    }
    // How far from the change the level is off its side's, and where it steps.
    double offS = 0;
    constexpr std::size_t kNone = SIZE_MAX;
    std::size_t stepAt = kNone;
    for (const HalfCycle& c : cycles) {
        if (c.kind == HalfCycle::Other || !near(c, -kSideS, kSideS))
            continue;
        if (std::any_of(drops.begin(), drops.end(), [&](const Span& d) { return cutBy(c, d); }))
            continue;
        const double side = c.kind == HalfCycle::From ? beforeDb : afterDb;
        if (std::abs(c.peakDb - side) > kOffDb)
            offS = std::max({offS, std::abs(double(c.start) - double(at)) / kRate,
                             std::abs(double(c.end) - double(at)) / kRate});
        const bool nearerAfter = std::abs(c.peakDb - afterDb) < std::abs(c.peakDb - beforeDb);
        if (!nearerAfter)
            stepAt = kNone;
        else if (stepAt == kNone)
            stepAt = c.start;
    }
    const bool stepped = std::abs(afterDb - beforeDb) >= kStepDb && stepAt != kNone;
    std::printf("%s: %.0f Hz gives way to %.0f Hz at %.4f s; half cycle peaks %.2f dB before, "
                "%.2f dB after",
                qPrintable(name), fromHz, toHz, seconds(at), beforeDb, afterDb);
    if (stepped)
        std::printf(", the level steps at %.4f s", seconds(stepAt));
    std::printf("; off its side's level up to %.1f ms from the change", offS * 1e3);
    // Told, not failed: the script plays the tones again when one falls on the change itself.
    if (dropsNear > 0)
        std::printf(", %d dropout%s near it%s", dropsNear, dropsNear == 1 ? "" : "s",
                    dropAtChange ? ", one at the change" : "");
    std::printf("\n");
    std::printf("STEP|%.0f|%.0f|%.4f|%.3f|%.3f|%s|%.2f|%d\n", fromHz, toHz, seconds(at), beforeDb,
                afterDb, stepped ? QByteArray::number(seconds(stepAt), 'f', 4).constData() : "-",
                offS * 1e3, dropAtChange ? 1 : 0);
    return 0;
}

int file(const QString& wavPath) {
    QFile f(wavPath);
    if (!f.open(QIODevice::ReadOnly)) {
        std::printf("FAIL: %s cannot be read\n", qPrintable(wavPath));
        return 1;
    }
    const QByteArray bytes = f.readAll();
    const auto u16 = [&](qsizetype at) {
        return unsigned(std::uint8_t(bytes[at])) | unsigned(std::uint8_t(bytes[at + 1])) << 8;
    };
    const auto u32 = [&](qsizetype at) { return u16(at) | u16(at + 2) << 16; };
    if (bytes.size() < 12 || !bytes.startsWith("RIFF") || bytes.mid(8, 4) != "WAVE") {
        std::printf("FAIL: %s is no WAV file\n", qPrintable(wavPath));
        return 1;
    }
    unsigned channels = 0, rate = 0, bits = 0, format = 0;
    for (qsizetype at = 12; at + 8 <= bytes.size();) {
        const QByteArray id = bytes.mid(at, 4);
        const qsizetype size = u32(at + 4);
        const qsizetype body = at + 8;
        if (id == "fmt " && size >= 16 && body + 16 <= bytes.size()) {
            format = u16(body);
            channels = u16(body + 2);
            rate = u32(body + 4);
            bits = u16(body + 14);
        } else if (id == "data") {
            if (format != 1 || bits != 16 || channels == 0) {
                std::printf("FAIL: %s is not 16-bit PCM\n", qPrintable(wavPath));
                return 1;
            }
            const qsizetype end = std::min(bytes.size(), body + size);
            std::vector<float> samples;
            for (qsizetype i = body; i + 1 < end; i += 2)
                samples.push_back(float(std::int16_t(u16(i)) / kFullScale));
            const std::optional<Measure> m = measure(samples, channels, rate);
            if (!m)
                break;
            std::printf("%s: %.2f LUFS, true peak %.2f dBTP\n", qPrintable(wavPath), m->lufs,
                        m->dbtp);
            std::printf("FILE|%.3f|%.3f\n", m->lufs, m->dbtp);
            return 0;
        }
        at = body + size + (size & 1);
    }
    std::printf("FAIL: %s holds no samples that could be measured\n", qPrintable(wavPath));
    return 1;
}

} // namespace loudnesscheck
