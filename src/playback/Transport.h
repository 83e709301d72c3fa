#pragma once

#include "core/Model.h"
#include "playback/MediaChannel.h"

#include <QObject>

namespace tunegrid {

// The operator's hands on the playing track, whatever they use (the knob, the keys, the
// desktop's player controls): the volume and pause. The knob's level lives in the model, so that
// the settings file keeps it; the pause lives in the media channel, the one place that knows
// whether a track is open.
class Transport : public QObject {
    Q_OBJECT
public:
    // One press of `+`/`-`, one notch of the mouse wheel.
    static constexpr int kVolumeStep = 5;

    // Hands the model's level to the channel, so the first track already plays at it.
    Transport(Model& model, MediaChannel& channel);

    int volume() const { return model_.Playback.Volume; }
    // Clamped to 0..100; the playing track and every later one follow.
    void setVolume(int percent);
    void stepVolume(int steps) { setVolume(volume() + steps * kVolumeStep); }

    bool isPaused() { return channel_.IsPaused(); }
    // Space and the desktop's play/pause key: pauses a playing track, resumes a paused one.
    // False when nothing was there to act on.
    bool togglePause();
    bool pause();
    bool resume();
    // The channel's track was opened held paused (a show brought back after a crash): told as
    // a pause is, so that everything showing the pause follows.
    void heldOnOpen();

Q_SIGNALS:
    void volumeChanged(int percent);
    // Pause or resume took effect. A paused track that is stopped or closed ends without it.
    void pauseChanged(bool paused);

private:
    Model& model_;
    MediaChannel& channel_;
};

} // namespace tunegrid
