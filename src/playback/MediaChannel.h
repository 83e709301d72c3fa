#pragma once

#include "core/GridState.h"
#include "playback/ChannelView.h"
#include "playback/MediaService.h"

#include <QString>

#include <functional>

namespace tunegrid {

// The one channel ("mp3play") all sound goes through. The only code that talks to the service.
class MediaChannel {
public:
    MediaChannel(MediaService& service, ChannelView& view, const GridState& grid);

    int OpenTrack(const QString& path);
    void PlayTrack();
    void StopAll();
    bool IsPlaying();
    // The file the next OpenTrack will most likely name, or an empty path when none is queued.
    void PrepareNext(const QString& path);
    // Has the service get ready for the kinds of file among `paths` (one of each suffix).
    void WarmUp(const QStringList& paths);
    // `listener` runs on this thread whenever the open track may have ended (see MediaService).
    void setEndListener(std::function<void()> listener);

private:
    MediaService& service_;
    ChannelView& view_;
    const GridState& grid_;
};

} // namespace tunegrid
