#pragma once

#include "core/Model.h"
#include "playback/CuePlayer.h"
#include "playback/MediaChannel.h"
#include "ui/grid/EndWarning.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <functional>

namespace tunegrid {

// Where the warning before a track's end is shown.
class EndWarningView {
public:
    virtual ~EndWarningView() = default;
    // The name plate in the warning colour, or in its own.
    virtual void showPlateWarning(bool lit) = 0;
    // Page cell `cell` in the warning colour and every other in its own; -1: none.
    virtual void showCellWarning(int cell) = 0;
};

// Drives the warning before the playing track's end from the channel, the options and the
// queue. Nothing tells it how far a track has come: whoever owns it calls sync() on the poll
// tick and on pause and resume, pageShown() when the page moves or is rebuilt, and
// trackChanged() whenever a track is opened or closed. Its own timer runs only while the
// warning blinks, to turn each half.
class EndWarningClock : public QObject {
    Q_OBJECT
public:
    // `nowMs` is a monotonic clock in milliseconds; left empty, the system's.
    EndWarningClock(MediaChannel& channel, const Model& model, const CuePlayer& cue,
                    EndWarningView& view, std::function<qint64()> nowMs = {});

    // Reads the channel again: the warning may have begun or ended, or the playing cell moved.
    void sync();
    // A track was opened, stopped or closed: the warning of the one before ends at once.
    void trackChanged();
    // The page moved, or its cells were built anew: which cell shows the playing track, and
    // what each cell shows, is read and told again.
    void pageShown();
    // The blink timer's tick, which tests also call to step the clock.
    void blinkTick();

    bool blinkRunning() const { return blinkTimer_.isActive(); }
    const EndWarning& warning() const { return warning_; }

private:
    void show();

    MediaChannel& channel_;
    const Model& model_;
    const CuePlayer& cue_;
    EndWarningView& view_;
    QElapsedTimer systemClock_;
    EndWarning warning_;
    QTimer blinkTimer_;
    // What the view shows, so that it is told of changes alone.
    static constexpr int kCellUntold = -2;
    bool plateLit_ = false;
    int litCell_ = -1;
};

} // namespace tunegrid
