/*
 * Decides whether the end-of-track warning is on and how its blink stands. The free functions
 * judge one EndWarningInput alone. EndWarning keeps, between update() calls, whether the warning
 * was active and paused and when its blink began, so shade() and msToNextChange() follow from the
 * clock.
 */
#include "ui/grid/EndWarning.h"

#include <algorithm>

namespace tunegrid {

std::optional<qint64> soundsAloneUntilMs(const EndWarningInput& in) {
    if (!in.lengthMs || *in.lengthMs <= 0)
        return std::nullopt;
    const qint64 length = *in.lengthMs;
    const qint64 segue = std::max(0, in.segueMs);
    // Example: a length of 10000, a segue of 3000 and a queued track give 7000. With a segue of
    // 6000 the length is under 12000, so the overlap is dropped and 10000 is returned.
    if (segue > 0 && in.nextQueued && length >= 2 * segue)
        return length - segue;
    return length;
}

bool isInWarning(const EndWarningInput& in) {
    if (in.warnSeconds <= 0 || !in.positionMs)
        return false;
    const auto until = soundsAloneUntilMs(in);
    if (!until)
        return false;
    const qint64 position = std::max<qint64>(0, *in.positionMs);
    // With until at 7000 and warnSeconds at 3, positions 4000 to 6999 warn. A negative position
    // counts as 0.
    return position >= *until - qint64(in.warnSeconds) * 1000 && position < *until;
}

EndWarning::EndWarning(std::function<qint64()> nowMs) : nowMs_(std::move(nowMs)) {}

void EndWarning::update(const EndWarningInput& in) {
    const bool active = isInWarning(in);
    // The blink starts lit where the warning begins, and again where a paused one resumes.
    if (active && (!active_ || (paused_ && !in.paused)))
        blinkSinceMs_ = nowMs_();
    active_ = active;
    paused_ = in.paused;
}

void EndWarning::reset() {
    active_ = false;
    paused_ = false;
}

qint64 EndWarning::blinkElapsedMs() const {
    return std::max<qint64>(0, nowMs_() - blinkSinceMs_);
}

WarningShade EndWarning::shade() const {
    if (!active_)
        return WarningShade::None;
    if (paused_)
        return WarningShade::Lit;
    return blinkElapsedMs() / kHalfBlinkMs % 2 == 0 ? WarningShade::Lit : WarningShade::Unlit;
}

std::optional<int> EndWarning::msToNextChange() const {
    if (!isBlinking())
        return std::nullopt;
    // At 600 ms elapsed the blink is 100 ms into its third half, which is Lit, and it turns Unlit
    // in 150 ms.
    return int(kHalfBlinkMs - blinkElapsedMs() % kHalfBlinkMs);
}

} // namespace tunegrid
