#include "desktop/MprisWindowControl.h"

#include "desktop/BringForward.h"
#include "playback/OpenedTrackTap.h"
#include "ui/main/PlaybackController.h"
#include "ui/main/frmMain.h"

namespace tunegrid {

bool MprisWindowControl::isPlaying() {
    return !window_.hasShutDown() && window_.channel().IsPlaying();
}

QString MprisWindowControl::trackTitle() const {
    return window_.ampCaption();
}

QString MprisWindowControl::trackUri() const {
    return tap_.uri();
}

quint64 MprisWindowControl::trackSerial() const {
    return tap_.serial();
}

void MprisWindowControl::stopPlaying() {
    if (!window_.hasShutDown())
        playback_.StopPlaying();
}

void MprisWindowControl::raiseWindow() {
    if (!window_.hasShutDown())
        bringWindowForward(window_);
}

void MprisWindowControl::quit() {
    if (!window_.hasShutDown())
        window_.close();
}

} // namespace tunegrid
