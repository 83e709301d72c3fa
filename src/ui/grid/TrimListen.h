#pragma once

#include "core/TrackEntry.h"

#include <QString>

namespace tunegrid {

class CuePlayer;
class MediaChannel;

// The editor's Listen: a few seconds of a file on the main output, to hear where a trim point
// falls. Only while nothing else plays, and never as part of the show: the queue, the playing
// cell and the advance take no notice of it.
class TrimListener {
public:
    virtual ~TrimListener() = default;
    // Whether a Listen may start now: no track plays or is paused and none waits, or the sound
    // is a Listen's own.
    virtual bool canListen() = 0;
    // Plays `window` of the file at `path`, after stopping a Listen still sounding. False, doing
    // nothing, when it may not start; false too when the file does not open.
    virtual bool listen(const QString& path, const TrackTrim& window) = 0;
    // Stops a Listen still sounding; nothing when none was started.
    virtual void stopListening() = 0;
};

// The Listen over the one media channel. While it holds the channel (from its start until it is
// stopped), the cue player's advance must be held, so that its end starts nothing and the CD
// does not turn on the playing cell: the cue view asks holdsChannel().
class ChannelTrimListener : public TrimListener {
public:
    ChannelTrimListener(MediaChannel& channel, const CuePlayer& cue);

    bool canListen() override;
    bool listen(const QString& path, const TrackTrim& window) override;
    void stopListening() override;

    bool holdsChannel() const { return holding_; }

private:
    MediaChannel& channel_;
    const CuePlayer& cue_;
    bool holding_ = false;
};

} // namespace tunegrid
