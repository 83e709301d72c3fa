/*
 * Answers the desktop's player controls by passing each call to the media channel, transport, cue
 * player, window or opened-track tap. Calls that read playback status or change anything go
 * through unlessShutDown, which skips them once the window has shut down. The title, location,
 * serial and volume are read at any time.
 */
#include "desktop/MprisWindowControl.h"

#include "desktop/WindowControl.h"
#include "playback/CuePlayer.h"
#include "playback/MediaChannel.h"
#include "playback/OpenedTrackTap.h"
#include "playback/Transport.h"

namespace tunegrid {

// After the shutdown the channel is closed and the settings file has the last state: a status
// read would find nothing, and a later change would be lost on the file.
template <typename Act> auto MprisWindowControl::unlessShutDown(Act act) const -> decltype(act()) {
    // Value-initialised result: false for the status checks, an empty optional for the times,
    // nothing for the void actions.
    if (window_.hasShutDown())
        return decltype(act())();
    return act();
}

bool MprisWindowControl::isPlaying() {
    return unlessShutDown([this] { return channel_.IsPlaying(); });
}

bool MprisWindowControl::isPaused() {
    return unlessShutDown([this] { return channel_.IsPaused(); });
}

QString MprisWindowControl::trackTitle() const {
    return window_.playingCaption();
}

QString MprisWindowControl::trackUri() const {
    return tap_.uri();
}

quint64 MprisWindowControl::trackSerial() const {
    return tap_.serial();
}

std::optional<qint64> MprisWindowControl::positionMs() {
    return unlessShutDown([this] { return channel_.TrackPosition(); });
}

std::optional<qint64> MprisWindowControl::lengthMs() {
    return unlessShutDown([this] { return channel_.TrackLength(); });
}

int MprisWindowControl::volume() const {
    return transport_.volume();
}

void MprisWindowControl::setVolume(int percent) {
    unlessShutDown([this, percent] { transport_.setVolume(percent); });
}

void MprisWindowControl::stopPlaying() {
    unlessShutDown([this] { cue_.StopPlaying(); });
}

void MprisWindowControl::next() {
    unlessShutDown([this] {
        // A false from goOn ends in StopPlaying.
        if (!cue_.goOn())
            cue_.StopPlaying();
    });
}

void MprisWindowControl::pause() {
    unlessShutDown([this] { transport_.pause(); });
}

void MprisWindowControl::resume() {
    unlessShutDown([this] {
        // When the transport's resume gives false, the cue player's goOn is tried instead, and its
        // result is dropped.
        if (!transport_.resume())
            cue_.goOn();
    });
}

void MprisWindowControl::raiseWindow() {
    unlessShutDown([this] { window_.bringForward(); });
}

void MprisWindowControl::quit() {
    unlessShutDown([this] { window_.close(); });
}

} // namespace tunegrid
