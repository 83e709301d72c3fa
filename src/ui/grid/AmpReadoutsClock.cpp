/*
 * Keeps the amplifier view in step with the channel and the transport using three Qt timers.
 * sync() reads the channel as Idle, Playing or Paused, and enter() sets the timers for that state.
 * While playing, the single-shot plate timer re-arms itself from plateRefreshMs. While paused, the
 * blink timer alternates the time text with a blank. The meter timer steps both needles until they
 * settle at rest. setShown gates everything: hiding stops every timer and resets the state to
 * Unknown, so the next show re-enters a state and repaints.
 */
#include "ui/grid/AmpReadoutsClock.h"

#include <algorithm>
#include <cmath>

namespace tunegrid {

AmpReadoutsClock::AmpReadoutsClock(MediaChannel& channel, Transport& transport,
                                   AmpReadoutsView& view, std::function<qint64()> nowMs)
    : channel_(channel), transport_(transport), view_(view), nowMs_(std::move(nowMs)) {
    // Without an injected clock, the system timer is started here so that its elapsed() readings
    // count from construction.
    if (!nowMs_) {
        systemClock_.start();
        nowMs_ = [this] { return systemClock_.elapsed(); };
    }
    meterTimer_.setInterval(kMeterMs);
    plateTimer_.setSingleShot(true);
    // The plate is timed to the change of the second; a coarse timer may come a little late.
    plateTimer_.setTimerType(Qt::PreciseTimer);
    blinkTimer_.setInterval(kBlinkMs);
    connect(&meterTimer_, &QTimer::timeout, this, &AmpReadoutsClock::meterTick);
    connect(&plateTimer_, &QTimer::timeout, this, &AmpReadoutsClock::plateTick);
    connect(&blinkTimer_, &QTimer::timeout, this, &AmpReadoutsClock::blinkTick);
    // A pause is not taken from the signal's argument; the channel is read again.
    connect(&transport_, &Transport::pauseChanged, this, &AmpReadoutsClock::sync);
    // Volume reaches the view only while shown; setShown sends the current volume when the
    // amplifier appears.
    connect(&transport_, &Transport::volumeChanged, this, [this](int percent) {
        if (shown_)
            view_.showVolume(percent);
    });
}

void AmpReadoutsClock::setShown(bool shown) {
    if (shown == shown_)
        return;
    shown_ = shown;
    if (!shown) {
        stopAll();
        // What the needles showed is stale by the time the amplifier is seen again.
        left_ = VuNeedle{};
        right_ = VuNeedle{};
        state_ = State::Unknown;
        return;
    }
    // A needle never holds -1, so the next showNeedles call always repaints.
    shownLeft_ = shownRight_ = -1;
    showNeedles();
    view_.showVolume(transport_.volume());
    // state_ is Unknown after a hide or at start, so this always ends in enter().
    sync();
}

void AmpReadoutsClock::stopAll() {
    meterTimer_.stop();
    plateTimer_.stop();
    blinkTimer_.stop();
}

void AmpReadoutsClock::sync() {
    if (!shown_)
        return;
    // Playing is checked first, so a channel that reports both counts as Playing.
    const State now = channel_.IsPlaying()  ? State::Playing
                      : channel_.IsPaused() ? State::Paused
                                            : State::Idle;
    if (now != state_)
        enter(now);
}

void AmpReadoutsClock::enter(State state) {
    state_ = state;
    switch (state) {
    case State::Unknown:
    case State::Idle:
        plateTimer_.stop();
        blinkTimer_.stop();
        time_.clear();
        view_.showPlate(PlateFace::Name, QString());
        break;
    case State::Playing:
        blinkTimer_.stop();
        showTime(true);
        break;
    case State::Paused:
        plateTimer_.stop();
        blinkOn_ = true;
        blinkTimer_.start();
        showTime(false);
        break;
    }
    // This runs after every state change, so leaving Playing keeps the meters running until the
    // needles have fallen.
    startMeters();
}

void AmpReadoutsClock::startMeters() {
    const bool moving = state_ == State::Playing || !left_.atRest() || !right_.atRest();
    if (moving && !meterTimer_.isActive()) {
        // Without this reset, the first step would be measured from whenever the meters last
        // stopped.
        lastMeterMs_ = nowMs_();
        meterTimer_.start();
    }
}

void AmpReadoutsClock::showTime(bool scheduleNext) {
    const auto position = channel_.TrackPosition();
    const auto length = channel_.TrackLength();
    // Passing true makes Paused show the time too, not the placeholder.
    time_ = plateText(true, position, length);
    view_.showPlate(PlateFace::Text, time_);
    if (scheduleNext)
        plateTimer_.start(plateRefreshMs(position, length));
}

void AmpReadoutsClock::meterTick() {
    const qint64 now = nowMs_();
    // Clamped to 0..200 ms: a clock that steps back moves nothing, and a one-second stall moves
    // the needles as if 200 ms had passed.
    const double elapsed = double(std::clamp<qint64>(now - lastMeterMs_, 0, kLongestStepMs));
    lastMeterMs_ = now;
    double left = 0, right = 0;
    // Outside Playing, or with no levels, the target is 0 and the needles fall.
    if (state_ == State::Playing) {
        if (const auto levels = channel_.Levels()) {
            left = vuDeflection(levels->leftDb);
            right = vuDeflection(levels->rightDb);
        }
    }
    left_.follow(left, elapsed);
    right_.follow(right, elapsed);
    // Settled needles are snapped to exactly 0 before the timer stops. While playing, the timer
    // keeps running even at rest.
    if (state_ != State::Playing && left_.atRest() && right_.atRest()) {
        left_ = VuNeedle{};
        right_ = VuNeedle{};
        meterTimer_.stop();
    }
    showNeedles();
}

void AmpReadoutsClock::showNeedles() {
    // A change far below a pixel is not worth a repaint.
    constexpr double kLeast = 1e-4;
    // Both needles must be below the threshold to skip; a change in either repaints both.
    if (std::abs(left_.value() - shownLeft_) < kLeast &&
        std::abs(right_.value() - shownRight_) < kLeast)
        return;
    shownLeft_ = left_.value();
    shownRight_ = right_.value();
    view_.showNeedles(shownLeft_, shownRight_);
}

void AmpReadoutsClock::plateTick() {
    // A timeout that arrives after a pause or a hide does nothing.
    if (shown_ && state_ == State::Playing)
        showTime(true);
}

void AmpReadoutsClock::blinkTick() {
    if (!shown_ || state_ != State::Paused)
        return;
    blinkOn_ = !blinkOn_;
    // time_ still holds the text shown when the track was paused.
    view_.showPlate(blinkOn_ ? PlateFace::Text : PlateFace::Blank, time_);
}

} // namespace tunegrid
