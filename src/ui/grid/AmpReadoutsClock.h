#pragma once

#include "playback/MediaChannel.h"
#include "playback/Transport.h"
#include "ui/grid/AmpReadouts.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

namespace tunegrid {

// What the name plate shows: the picture's own lettering, a text, or nothing (the off half of
// a blink).
enum class PlateFace { Name, Text, Blank };

// The amplifier's moving parts as the clock drives them.
class AmpReadoutsView {
public:
    virtual ~AmpReadoutsView() = default;
    // Needle deflections, 0 (the left stop) to 1.
    virtual void showNeedles(double left, double right) = 0;
    virtual void showPlate(PlateFace face, const QString& text) = 0;
    virtual void showVolume(int percent) = 0;
};

// Drives the amplifier's meters, name plate and knob from the channel and the transport. Its
// timers run only while they have something to move: the meters while a track plays or a
// needle is still falling, the plate once a second while a track plays, the blink while it is
// paused; with the amplifier hidden none runs and the view is left alone.
//
// Nothing tells the clock when a track starts or ends but the poll tick and the poll timer
// being switched; whoever owns it calls sync() then. Pause and the volume come from the
// transport's own signals.
class AmpReadoutsClock : public QObject {
    Q_OBJECT
public:
    // As often as the media service renews the levels (every 50 ms): a faster frame would only
    // redraw the same reading, and each frame's wake-up costs more than its drawing.
    static constexpr int kMeterMs = 50;
    static constexpr int kBlinkMs = 250;
    // The longest step the needles take at once: after a stall they move on, not jump.
    static constexpr int kLongestStepMs = 200;

    // `nowMs` is a monotonic clock in milliseconds; left empty, the system's.
    AmpReadoutsClock(MediaChannel& channel, Transport& transport, AmpReadoutsView& view,
                     std::function<qint64()> nowMs = {});

    // The amplifier came into sight (the view is brought up to date) or went out of it.
    void setShown(bool shown);
    bool isShown() const { return shown_; }
    // The track may have started, ended, been paused or resumed: reads the channel again.
    void sync();

    // The timers' ticks, which tests also call to step the clock.
    void meterTick();
    void plateTick();
    void blinkTick();

    bool meterRunning() const { return meterTimer_.isActive(); }
    bool plateRunning() const { return plateTimer_.isActive(); }
    bool blinkRunning() const { return blinkTimer_.isActive(); }
    double leftNeedle() const { return left_.value(); }
    double rightNeedle() const { return right_.value(); }

private:
    enum class State { Unknown, Idle, Playing, Paused };

    void enter(State state);
    void startMeters();
    void showTime(bool scheduleNext);
    void showNeedles();
    void stopAll();

    MediaChannel& channel_;
    Transport& transport_;
    AmpReadoutsView& view_;
    QElapsedTimer systemClock_;
    std::function<qint64()> nowMs_;

    bool shown_ = false;
    State state_ = State::Unknown;
    VuNeedle left_;
    VuNeedle right_;
    double shownLeft_ = -1;
    double shownRight_ = -1;
    qint64 lastMeterMs_ = 0;
    QString time_;
    bool blinkOn_ = true;

    QTimer meterTimer_;
    QTimer plateTimer_;
    QTimer blinkTimer_;
};

} // namespace tunegrid
