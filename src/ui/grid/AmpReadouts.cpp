/*
 * Turns playback position, length, levels and volume into what the amplifier picture shows: the
 * plate's clock text, the wait until that text changes, the needle and knob angles, and the knob
 * level a vertical drag sets. plateText and plateRefreshMs round the same way, so the refresh
 * falls on the millisecond at which the text changes. VuNeedle smooths each needle with a
 * first-order lag that is stepped by the elapsed time.
 */
#include "ui/grid/AmpReadouts.h"

#include "core/TrackEntry.h"

#include <QtMath>

#include <algorithm>
#include <cmath>

namespace tunegrid {

namespace {

// Whole seconds as m:ss, or as h:mm:ss from one hour on, with minutes unpadded below an hour: 125
// gives "2:05" and 3725 gives "1:02:05".
QString clock(qint64 seconds) {
    const qint64 h = seconds / 3600, m = seconds / 60 % 60, s = seconds % 60;
    const QString ss = QStringLiteral("%1").arg(s, 2, 10, QLatin1Char('0'));
    if (h > 0)
        return QStringLiteral("%1:%2:%3").arg(h).arg(m, 2, 10, QLatin1Char('0')).arg(ss);
    return QStringLiteral("%1:%2").arg(m).arg(ss);
}

} // namespace

QString plateText(bool playing, std::optional<qint64> positionMs,
                  std::optional<qint64> durationMs) {
    if (!playing)
        return QString::fromLatin1(kPlaceholder);
    // A missing or negative position counts as 0.
    const qint64 position = std::max<qint64>(0, positionMs.value_or(0));
    // With no usable length the plate counts up, rounding down: 61999 ms reads "1:01".
    if (!durationMs || *durationMs <= 0)
        return clock(position / 1000);
    const qint64 left = std::max<qint64>(0, *durationMs - position);
    // Rounding up means 1 ms left still reads "-0:01".
    return QLatin1Char('-') + clock((left + 999) / 1000);
}

int plateRefreshMs(std::optional<qint64> positionMs, std::optional<qint64> durationMs) {
    // A little past the change, so that a timer that fires a few milliseconds early does not
    // read the second that is ending.
    constexpr int kMargin = 15;
    const qint64 position = std::max<qint64>(0, positionMs.value_or(0));
    // When counting up, the next change is at the next whole second of position: at 1500 ms it
    // comes 500 ms later.
    qint64 toChange = 1000 - position % 1000;
    if (durationMs && *durationMs > 0) {
        const qint64 left = *durationMs - position;
        // Past the end the text no longer changes, so the refresh falls back to one second.
        if (left <= 0)
            return 1000;
        // With 2300 ms left, the rounded-up text drops from 3 to 2 at 2000 ms left, which is 300
        // ms away. With exactly 2000 ms left, it is a full second away.
        toChange = left % 1000 == 0 ? 1000 : left % 1000;
    }
    return int(toChange) + kMargin;
}

double needleDegrees(double deflection) {
    // 0 gives -48, 0.5 gives 0 and 1 gives +48.
    return -48 + 96 * std::clamp(deflection, 0.0, 1.0);
}

double knobDegrees(int percent) {
    // 50 % points straight up.
    return -135 + 270 * std::clamp(percent, 0, 100) / 100.0;
}

int knobDragPercent(int startPercent, double upPixels, double knobPixels) {
    if (knobPixels <= 0)
        return std::clamp(startPercent, 0, 100);
    // A 40 px knob dragged 20 px up adds 20 * 100 / 80 = 25 %, and dragging down subtracts.
    const double change = upPixels * 100 / (2 * knobPixels);
    return std::clamp(int(std::lround(startPercent + change)), 0, 100);
}

double vuDeflection(double levelDb) {
    // A non-finite level, such as minus infinity, leaves the needle at the left stop.
    if (!std::isfinite(levelDb))
        return 0;
    constexpr double kZeroVuDbfs = -18;
    const auto amplitude = [](double vu) { return std::pow(10.0, vu / 20); };
    const double low = amplitude(-20), high = amplitude(3);
    // Shifting by 18 turns dBFS into VU. At -18 dBFS the amplitude is 1, low is 0.1 and high is
    // about 1.413, so the deflection is 0.9 / 1.313, about 0.685.
    const double a = amplitude(levelDb - kZeroVuDbfs);
    return std::clamp((a - low) / (high - low), 0.0, 1.0);
}

void VuNeedle::follow(double target, double elapsedMs) {
    // First order: 99 % of a step after kRiseMs, so the time constant is kRiseMs / ln(100).
    const double tau = kRiseMs / std::log(100.0);
    // tau is about 65.1 ms, so a 50 ms step covers about 54 % of the remaining way. A negative
    // elapsed time does not move the needle.
    const double k = 1 - std::exp(-std::max(0.0, elapsedMs) / tau);
    value_ += (std::clamp(target, 0.0, 1.0) - value_) * k;
}

} // namespace tunegrid
