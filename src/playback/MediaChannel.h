#pragma once

#include "core/GridState.h"
#include "playback/ChannelView.h"
#include "playback/MediaService.h"

#include <QString>

namespace tunegrid {

// The one channel ("mp3play") all sound goes through. The only code that talks to the service.
class MediaChannel {
public:
    MediaChannel(MediaService& service, ChannelView& view, const GridState& grid);

    int OpenTrack(const QString& path);
    void PlayTrack();
    void StopAll();
    bool IsPlaying();

private:
    MediaService& service_;
    ChannelView& view_;
    const GridState& grid_;
};

} // namespace tunegrid
