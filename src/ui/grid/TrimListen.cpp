#include "ui/grid/TrimListen.h"

#include "playback/CuePlayer.h"
#include "playback/MediaChannel.h"

namespace tunegrid {

ChannelTrimListener::ChannelTrimListener(MediaChannel& channel, const CuePlayer& cue)
    : channel_(channel), cue_(cue) {}

bool ChannelTrimListener::canListen() {
    if (holding_)
        return true;
    // A waiting track would start when the Listen ends, if the advance were not held; and once
    // it is held, the queue would wait for the editor to close.
    return !channel_.IsPlaying() && !channel_.IsPaused() && cue_.queuedCount() == 0;
}

bool ChannelTrimListener::listen(const QString& path, const TrackTrim& window) {
    if (path.isEmpty() || !canListen())
        return false;
    holding_ = true;
    channel_.SetTrim(path, window);
    // The open stops a Listen still sounding.
    if (channel_.OpenTrack(path) != MediaOk) {
        stopListening();
        return false;
    }
    channel_.PlayTrack();
    return true;
}

void ChannelTrimListener::stopListening() {
    if (!holding_)
        return;
    channel_.StopAll();
    holding_ = false;
}

} // namespace tunegrid
