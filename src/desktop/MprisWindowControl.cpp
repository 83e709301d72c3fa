#include "desktop/MprisWindowControl.h"

#include "desktop/BringForward.h"
#include "playback/OpenedTrackTap.h"
#include "ui/main/PlaybackController.h"
#include "ui/main/frmMain.h"

namespace tunegrid {

bool MprisWindowControl::isPlaying() {
    return !window_.hasShutDown() && window_.channel().IsPlaying();
}

bool MprisWindowControl::isPaused() {
    return !window_.hasShutDown() && window_.channel().IsPaused();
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

std::optional<qint64> MprisWindowControl::positionMs() {
    if (window_.hasShutDown())
        return std::nullopt;
    return window_.channel().TrackPosition();
}

std::optional<qint64> MprisWindowControl::lengthMs() {
    if (window_.hasShutDown())
        return std::nullopt;
    return window_.channel().TrackLength();
}

int MprisWindowControl::volume() const {
    return playback_.transport().volume();
}

// After the shutdown the settings file has the level; a later turn would be lost on it.
void MprisWindowControl::setVolume(int percent) {
    if (!window_.hasShutDown())
        playback_.transport().setVolume(percent);
}

void MprisWindowControl::stopPlaying() {
    if (!window_.hasShutDown())
        playback_.StopPlaying();
}

void MprisWindowControl::pause() {
    if (!window_.hasShutDown())
        playback_.transport().pause();
}

void MprisWindowControl::resume() {
    if (!window_.hasShutDown())
        playback_.transport().resume();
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
