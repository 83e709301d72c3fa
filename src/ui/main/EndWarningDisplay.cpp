/*
 * Connects an end-warning clock to the main window's poll tick, its track switches and paging, and
 * the transport's pause changes. It then carries out what the clock asks to show: the plate's
 * warning light, where there is a plate, and the warning cell, through the window.
 */
#include "ui/main/EndWarningDisplay.h"

#include "ui/main/AmpDials.h"
#include "ui/main/PlaybackController.h"
#include "ui/main/frmMain.h"

namespace tunegrid {

EndWarningDisplay::EndWarningDisplay(frmMain& window, MediaChannel& channel, const Model& model,
                                     PlaybackController& playback, PlateDial* plate,
                                     std::function<qint64()> nowMs)
    : window_(window), plate_(plate),
      clock_(channel, model, playback.cuePlayer(), *this, std::move(nowMs)) {
    connect(&window.pollTimer(), &QTimer::timeout, &clock_, &EndWarningClock::sync);
    connect(&window, &frmMain::pollTimerSwitched, &clock_, &EndWarningClock::trackChanged);
    connect(&window, &frmMain::pageShown, &clock_, &EndWarningClock::pageShown);
    connect(&playback.transport(), &Transport::pauseChanged, &clock_, &EndWarningClock::sync);
}

void EndWarningDisplay::showPlateWarning(bool lit) {
    // A null plate means no readouts, so the plate warning is dropped and only the cell shows it.
    if (plate_)
        plate_->setWarningLit(lit);
}

void EndWarningDisplay::showCellWarning(int cell) {
    window_.setWarningCell(cell);
}

} // namespace tunegrid
