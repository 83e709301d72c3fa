/*
 * Keeps the volume in the model and the pause in the channel; each change reaches the channel
 * first and is signalled only once it took effect, so listeners never hear of a refused pause.
 */
#include "playback/Transport.h"

#include <algorithm>

namespace tunegrid {

Transport::Transport(Model& model, MediaChannel& channel) : model_(model), channel_(channel) {
    model_.Playback.Volume = std::clamp(model_.Playback.Volume, 0, 100);
    channel_.SetVolume(model_.Playback.Volume);
}

void Transport::setVolume(int percent) {
    percent = std::clamp(percent, 0, 100);
    // A level that is unchanged after clamping, say 105 while already at 100, touches neither the
    // channel nor the signal.
    if (percent == model_.Playback.Volume)
        return;
    model_.Playback.Volume = percent;
    channel_.SetVolume(percent);
    Q_EMIT volumeChanged(percent);
}

bool Transport::togglePause() {
    return channel_.IsPaused() ? resume() : pause();
}

bool Transport::pause() {
    if (!channel_.PauseTrack())
        return false;
    Q_EMIT pauseChanged(true);
    return true;
}

void Transport::heldOnOpen() {
    if (channel_.IsPaused())
        Q_EMIT pauseChanged(true);
}

bool Transport::resume() {
    if (!channel_.ResumeTrack())
        return false;
    Q_EMIT pauseChanged(false);
    return true;
}

} // namespace tunegrid
