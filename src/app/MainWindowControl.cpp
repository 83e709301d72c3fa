/*
 * Forwards each question and command of the desktop's player controls to the main window, and
 * gives its amplifier caption as what is playing.
 */
#include "app/MainWindowControl.h"

#include "desktop/BringForward.h"
#include "ui/main/frmMain.h"

namespace tunegrid {

bool MainWindowControl::hasShutDown() const {
    return window_.hasShutDown();
}

QString MainWindowControl::playingCaption() const {
    return window_.ampCaption();
}

void MainWindowControl::bringForward() {
    bringWindowForward(window_);
}

void MainWindowControl::close() {
    window_.close();
}

} // namespace tunegrid
