#pragma once

#include "playback/MediaEngine.h"
#include "playback/gst/GstHandles.h"
#include "playback/gst/GstPlayerInbox.h"
#include "playback/gst/GstRuntime.h"
#include "playback/gst/GstSegues.h"
#include "playback/gst/GstTrackGain.h"
#include "playback/gst/GstTrimClip.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace tunegrid {

// One playbin, reused for track after track: a new pipeline per track would leave a little of
// itself behind in the framework every time, which adds up over a long day. Lives on the GUI
// thread; it only hands state changes to the worker and reads the pipeline's bus without waiting,
// so no call here blocks.
//
// While a device is loaded, the mode is what the listener hears, not the pipeline's current
// state: "playing" from the moment play is accepted (while the pipeline may still be prerolling)
// until the end of the stream or an error.
//
// When the track runs out and the next file is known, that file is handed to the same stream, so
// it starts with no gap and on the same output: the loaded track then reads as ended, and the
// player carries the next one on until it is loaded (adopted) or released.
//
// A paused track holds its place and its output. Whatever happens in the stream meanwhile (its
// last buffers, the next file handed over, the end) it reads as paused until it is resumed,
// stopped or unloaded, and only then is it taken for ended.
//
// A playing track whose stream fails on an output chosen by name (the server may have taken that
// output away in the middle of a move to its default) is opened again on the output chosen now
// and goes on from where it was heard, after a short gap; a few times per start at most.
//
// Pause and resume fade briefly: the mode reads paused at once, and the pipeline pauses once the
// fade has been heard. A trimmed track's time and length count from its start point.
class GstPlayer {
public:
    using Mode = MediaMode;

    static constexpr int kPauseFadeMs = 100;

    // Null when no player could be built. `gain` is the stream volume it starts with; each file
    // plays at the loudness gain `trackGains` holds for it, and within the trim `trims` holds for
    // it, when its stream starts.
    static std::unique_ptr<GstPlayer> create(GstRuntime& runtime,
                                             std::shared_ptr<GstHandOver> handOver, double gain,
                                             std::shared_ptr<GstTrackGains> trackGains,
                                             std::shared_ptr<GstTrims> trims,
                                             std::shared_ptr<GstSegues> segues);
    // Hands the pipeline to the worker to be shut down.
    ~GstPlayer();
    GstPlayer(const GstPlayer&) = delete;
    GstPlayer& operator=(const GstPlayer&) = delete;

    // A device opens on `uri`: the file is prerolled in the background. When the stream already
    // went on to that very file, it is taken as it plays.
    void load(const QString& uri);
    // Builds the pipeline's inner parts and opens its output once, on `uri`, then gives the
    // output back; a load before this has run takes its place.
    void warm(const QString& uri);
    // The device closes; a track the stream went on to plays on until loaded or released.
    void unload();
    // Gives back the output of a track nobody loaded.
    void releaseCarried();
    bool isLoaded() const { return loaded_; }
    // The loaded file.
    const QString& uri() const { return uri_; }
    // The file the stream went on to by itself, empty when none.
    const QString& carried() const { return carried_; }

    // Takes in what the pipeline reported since the last call. False once the loaded track
    // reported an error: the device is then of no further use. At the end of the file the output
    // is given back.
    bool drain();
    // From the start of the file, unless it already plays; a paused track goes on from where it
    // is.
    void play();
    // Gives back the output; a later play starts from the beginning.
    void stop();
    // A playing track holds where it is, keeping its output; otherwise nothing changes.
    void pause();
    // A paused track goes on; otherwise nothing changes.
    void resume();
    // A loaded track that has not started is held paused at `ms` of its time, as if it had
    // played to there and been paused; nothing sounds until it is resumed.
    void holdAt(qint64 ms);
    Mode mode() const { return mode_; }

    // The time played of the loaded track: held while paused, its length once it ran out, 0
    // before it starts. Asks the output, never the worker.
    qint64 positionMs();
    // Nothing while the framework does not know it (not prerolled yet, or a stream).
    std::optional<qint64> lengthMs();
    // For this track and every later one; carried out by the worker, in order with the rest.
    void setVolume(double gain);
    // The latest levels of what the loaded track sends to the output, while it plays.
    std::optional<StereoLevel> levels() const;

    // The playing track falls to silence over `ms` as heard, and plays on silently.
    void fadeOut(int ms);
    // Whether that fade has been heard through; true when it does not play.
    bool fadeHeard();
    // Whether a pause waits for its fade to be heard: `tick` must then be called soon.
    bool wantsTicks() const { return pauseAsked_.has_value(); }
    // Pauses the pipeline once the fade of a pause has been heard (or has had its time).
    void tick();

    // The tag the worker knows this player's pipeline by.
    GstWorker::Tag pipelineTag() const { return pipelineTag_; }
    // A state change of the pipeline never returned: it is left as it is, for good, and nothing
    // more is asked of it (anything asked would wait on the same locks).
    void abandon();

private:
    GstPlayer(GstRuntime& runtime, GstRef<GstElement> pipeline, GstRef<GstBus> bus);
    // What the framework says of the loaded file, in the file's own time.
    std::optional<qint64> fileLengthMs();
    // From the file's time to the track's (which counts from the trim's start point).
    qint64 trackTime(qint64 fileMs) const;
    // The track's time as heard: less what played on under the fades of its pauses.
    qint64 heardTime(qint64 fileMs) const;

    // Hands a job on this pipeline to the worker, under `tag`.
    void post(std::function<void(GstRuntime&, GstElement*)> job, GstWorker::Tag tag);
    // Back to READY (to NULL after an error, so the output is opened anew), then `target` with
    // the loaded file; what the bus holds of earlier runs is ignored from here on.
    void reset(GstState target);
    // To READY: no stream is left open on the sound server (or running there).
    void releaseOutput();
    // The bus's messages up to the worker's marker for the last reset are of earlier runs.
    int postMarker(GstWorker::Tag tag);
    void handleMessage(GstMessage* message);
    // Logs the framework's words on why the file cannot be played, with the file.
    void reportError(GstMessage* message) const;
    // Opens the playing track again after its stream failed with `message`, when it may; false
    // when the failure stands.
    bool reopen(GstMessage* message);
    // The reopened track is prerolled: it goes on from where it was heard.
    void goOnFromReopen();
    // What the output says, in milliseconds; nothing when it cannot tell.
    std::optional<qint64> askOutput(GstFormat format, bool duration) const;
    // The loaded track ran out (or its end was seen while paused and it was then resumed).
    void ended();
    // Levels measured before this moment are of an earlier run.
    void levelsFromNow();

    GstRuntime& runtime_;
    GstWorker::Tag tag_;              // the loaded device's jobs
    const GstWorker::Tag releaseTag_; // at most one release waits on the worker
    const GstWorker::Tag volumeTag_;  // only the latest volume waits on the worker
    const GstWorker::Tag pipelineTag_;
    bool abandoned_ = false;
    GstRef<GstElement> pipeline_;
    GstRef<GstBus> bus_;
    std::shared_ptr<GstPlayerInbox> inbox_;
    QString uri_; // the loaded file
    bool loaded_ = false;
    Mode mode_ = Mode::NotReady;
    bool started_ = false; // play was sent once: the next play must rewind
    bool failed_ = false;
    bool errorSeen_ = false;      // since the last reset: the next one goes through NULL
    QString handed_;              // handed to the stream, not started yet
    QString carried_;             // started after the loaded track ran out
    bool endWhilePaused_ = false; // the stream ended under a paused track
    bool ranOut_ = false;         // the loaded track played to its end
    qint64 positionMs_ = 0;       // last known; the place a paused track holds
    std::optional<qint64> lengthMs_;
    std::chrono::steady_clock::time_point levelsSince_;
    int awaitedMarker_ = 0;
    int lastMarker_ = 0;

    std::shared_ptr<GstDesk> desk_;
    std::shared_ptr<GstTrims> trims_;
    TrackTrim trim_;    // of the loaded file
    qint64 slipMs_ = 0; // played under the fades of pauses, not counted
    bool fadingOut_ = false;
    std::optional<std::chrono::steady_clock::time_point> pauseAsked_;
    int reopens_ = 0;                  // since the track was loaded or started
    std::optional<qint64> reopenAtMs_; // file time a reopened track goes on from, once prerolled
    bool reopening_ = false;           // until it does: the time heard is held
};

// The runtime's players whose state change never returned are given up on `context`'s thread by
// `abandon`, told the pipeline; never once the hand-over's service is gone (its `notify` is
// cleared, under its mutex, before the service goes).
void abandonStuckPlayers(GstRuntime& runtime, std::shared_ptr<GstHandOver> handOver,
                         QObject* context, std::function<void(GstWorker::Tag)> abandon);

} // namespace tunegrid
