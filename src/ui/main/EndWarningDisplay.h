#pragma once

#include "ui/grid/EndWarningClock.h"

#include <QObject>

#include <functional>

namespace tunegrid {

class PlateDial;
class PlaybackController;
class frmMain;

// The warning before the playing track's end on the main window: the playing cell, where the
// page shows it, and the amplifier's name plate, where there is one. The clock is told of the
// poll tick, of tracks opened and closed, of pause and resume and of paging.
class EndWarningDisplay : public QObject, private EndWarningView {
    Q_OBJECT
public:
    // `plate` may be null: the amplifier has no readouts. `nowMs` as for EndWarningClock. Must
    // go before the window, the channel, the controller and the plate do.
    EndWarningDisplay(frmMain& window, MediaChannel& channel, const Model& model,
                      PlaybackController& playback, PlateDial* plate,
                      std::function<qint64()> nowMs = {});

    EndWarningClock& clock() { return clock_; }

private:
    void showPlateWarning(bool lit) override;
    void showCellWarning(int cell) override;

    frmMain& window_;
    PlateDial* plate_;
    EndWarningClock clock_;
};

} // namespace tunegrid
