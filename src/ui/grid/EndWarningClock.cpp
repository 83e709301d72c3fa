/*
 * Turns the channel's state, the options and the cue queue into the end warning, and tells the
 * view only what changed. sync() builds an EndWarningInput for the EndWarning, or resets it when
 * nothing plays or pauses. show() then compares the shade and the lit cell with what it last told
 * the view. It also arms the single-shot blink timer for the next half, whose tick calls show()
 * again.
 */
#include "ui/grid/EndWarningClock.h"

namespace tunegrid {

namespace {

std::function<qint64()> orSystemClock(std::function<qint64()> nowMs, QElapsedTimer& system) {
    if (nowMs)
        return nowMs;
    system.start();
    // systemClock_ is declared before warning_, so it is built by the time this starts it.
    // warning_ then gets a lambda bound to it, which lives only as long as this EndWarningClock.
    return [&system] { return system.elapsed(); };
}

} // namespace

EndWarningClock::EndWarningClock(MediaChannel& channel, const Model& model, const CuePlayer& cue,
                                 EndWarningView& view, std::function<qint64()> nowMs)
    : channel_(channel), model_(model), cue_(cue), view_(view),
      warning_(orSystemClock(std::move(nowMs), systemClock_)) {
    blinkTimer_.setSingleShot(true);
    // Each half is timed from the start of the blink; a coarse timer would let the halves drift.
    blinkTimer_.setTimerType(Qt::PreciseTimer);
    connect(&blinkTimer_, &QTimer::timeout, this, &EndWarningClock::blinkTick);
}

void EndWarningClock::sync() {
    // Switched off, the warning costs the poll tick no questions to the engine.
    const bool wanted = model_.Playback.WarnSeconds > 0;
    const bool playing = wanted && channel_.IsPlaying();
    const bool paused = wanted && !playing && channel_.IsPaused();
    if (!playing && !paused) {
        warning_.reset();
    } else {
        EndWarningInput in;
        in.positionMs = channel_.TrackPosition();
        in.lengthMs = channel_.TrackLength();
        in.warnSeconds = model_.Playback.WarnSeconds;
        in.segueMs = model_.Playback.SegueMs;
        in.nextQueued = !cue_.headLocation().isEmpty();
        in.paused = paused;
        warning_.update(in);
    }
    show();
}

void EndWarningClock::trackChanged() {
    warning_.reset();
    sync();
}

void EndWarningClock::pageShown() {
    // -2 differs from -1, the value for no cell, so the next show() tells the view the cell again
    // even when none is lit.
    litCell_ = kCellUntold;
    sync();
}

void EndWarningClock::blinkTick() {
    show();
}

void EndWarningClock::show() {
    const WarningShade shade = warning_.shade();
    const bool lit = shade == WarningShade::Lit;
    const GridState& g = model_.Grid;
    // Off the page the plate alone says it.
    const int cell = lit && g.isOnPage(g.PlayingCell) ? int(g.PlayingCell) : -1;
    if (lit != plateLit_) {
        plateLit_ = lit;
        view_.showPlateWarning(lit);
    }
    if (cell != litCell_) {
        litCell_ = cell;
        view_.showCellWarning(cell);
    }
    // The timer is re-armed on every show(), so a sync() in mid-blink aims it at the current
    // half's end. A paused or ended warning stops it.
    if (const auto next = warning_.msToNextChange())
        blinkTimer_.start(*next);
    else
        blinkTimer_.stop();
}

} // namespace tunegrid
