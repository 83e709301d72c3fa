#pragma once

#include "core/Model.h"
#include "playback/CueView.h"
#include "playback/MediaChannel.h"
#include "playback/ShowListener.h"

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

    // Told of every track opened and closed and every change of the queue; null: nobody.
    void setListener(ShowListener* listener) { listener_ = listener; }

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
    // The program ends cleanly: the open track is closed for the listener as quit.
    void quit();
    // Shows the cue list, or hides it when it is shown.
    void ViewCue();
    // The tick of tmrCueSheet, and a click on the list or its loss of focus.
    void hideCueList();

    // Stop After Current Track: the playing track's end holds the queue (nothing follows it,
    // not even without a gap) until goOn. It acts once and is then cleared.
    void setStopAfter(bool on);
    bool stopAfter() const { return stopAfter_; }
    // Tracks wait while nothing plays, until the operator says to go on.
    bool queueHeld() const { return held_; }
    // A held queue goes on: with nothing open, its head plays now. False when it was not held.
    bool goOn();
    // Brings back a show that a crash cut short: `queue` waits as it was (entries as they stood,
    // Number set), and `playing`, when given, is opened and held paused at `positionMs`, as if
    // the operator had paused it there. A queue restored with nothing open is held.
    void restore(const TrackEntry* playing, qint64 positionMs, const TrackList& queue);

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
    // Opens `entry` on the channel from the top, on the playing cell already set.
    void openEntry(const TrackEntry& entry, qint64 fromMs = 0);
    // The open track has ended (when one is open), and how.
    void closeOnAir(TrackStop how);
    void tellQueueChanged();

    Model& model_;
    MediaChannel& channel_;
    CueView& view_;
    int fadeTicks_ = -1; // since the fade began; -1 when none
    ShowListener* listener_ = nullptr;
    bool stopAfter_ = false;
    bool held_ = false;
    bool cutting_ = false; // the operator's stop is ending the track
    // The track opened last, until its end is dealt with.
    struct OnAir {
        bool open = false;
        bool sounded = false;
        qint64 lastMs = 0;
    } onAir_;
};

} // namespace tunegrid
