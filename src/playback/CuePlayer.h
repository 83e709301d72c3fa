#pragma once

#include "core/Model.h"
#include "playback/CueView.h"
#include "playback/MediaChannel.h"

namespace tunegrid {

// The cue queue and its automatic advance: tracks picked while another plays wait in
// Model::Cue and follow one another, driven by the 200 ms poll tick.
class CuePlayer {
public:
    static constexpr int kPollIntervalMs = 200;
    static constexpr int kCueSheetMs = 10000;
    static constexpr int kFadeTickMs = 10;
    // A fade not heard through by this long after its own length (an output that took nothing
    // in meanwhile) stops all the same.
    static constexpr int kFadeGraceMs = 1000;

    CuePlayer(Model& model, MediaChannel& channel, CueView& view);

    // Queues a copy of the track of `cell` as it is now; later edits do not reach the copy.
    void Append(int cell);
    // Starts the track of `cell` at once: the left click on an idle player.
    void PlayCell(int cell);
    // Takes the next entry that has a location off the queue and plays it; entries without a
    // location are dropped while another follows. Nothing happens when the queue is empty.
    void PlayNextCued();
    // The tick of the poll timer: turns the CD while the channel plays, leaves everything as it is
    // while the track is paused, otherwise advances.
    void pollTick();
    // The media service saw the open track end: the tick's end-of-track step runs now, once;
    // when the tick has already dealt with this end, or the track still plays or is paused,
    // nothing happens.
    void trackEnded();
    // Ends the playing or paused track, which lets the next queued one start. A playing track
    // first fades out over the model's FadeOutMs (0: at once); the command again during the
    // fade ends it at once.
    void StopPlaying();
    // Ends a fading track once its fade has been heard through.
    void fadeTick();
    bool isFading() const { return fadeTicks_ >= 0; }
    void ClearCue();
    // Shows the cue list, or hides it when it is shown.
    void ViewCue();
    // The tick of tmrCueSheet, and a click on the list or its loss of focus.
    void hideCueList();

    int queuedCount() const { return int(model_.Cue.size()) - 1; }
    // The file PlayNextCued would open (entries without a location are passed over), or an
    // empty path when none waits.
    QString headLocation() const;
    // The entry the next advance would open; null when none has a location.
    const TrackEntry* headEntry() const;

private:
    // Tells the channel which file the head of the queue will open, whenever the head changes.
    void prepareHead();
    void endFade();
    void cutTrack();

    Model& model_;
    MediaChannel& channel_;
    CueView& view_;
    int fadeTicks_ = -1; // since the fade began; -1 when none
};

} // namespace tunegrid
