#pragma once

#include "playback/gst/GstHandles.h"
#include "playback/gst/GstRuntime.h"

#include <QString>

#include <functional>
#include <memory>
#include <mutex>

namespace tunegrid {

// What the players of one service share with the streaming threads: the file to go on to when a
// track runs out, and the way to tell the GUI thread that something ended.
struct GstPlayerInbox;

struct GstHandOver {
    std::mutex mutex;
    QString next;                 // file:// URI, empty when nothing follows
    std::function<void()> notify; // any thread; empty once the service is gone
};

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
class GstPlayer {
public:
    enum class Mode { NotReady, Stopped, Playing };

    // Null when no player could be built.
    static std::unique_ptr<GstPlayer> create(GstRuntime& runtime,
                                             std::shared_ptr<GstHandOver> handOver);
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
    // The file the stream went on to by itself, empty when none.
    const QString& carried() const { return carried_; }

    // Takes in what the pipeline reported since the last call. False once the loaded track
    // reported an error: the device is then of no further use. At the end of the file the output
    // is given back.
    bool drain();
    // From the start of the file, unless it already plays.
    void play();
    // Gives back the output; a later play starts from the beginning.
    void stop();
    Mode mode() const { return mode_; }
    static QString modeWord(Mode mode);

private:
    GstPlayer(GstRuntime& runtime, GstRef<GstElement> pipeline, GstRef<GstBus> bus);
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

    GstRuntime& runtime_;
    GstWorker::Tag tag_;              // the loaded device's jobs
    const GstWorker::Tag releaseTag_; // at most one release waits on the worker
    GstRef<GstElement> pipeline_;
    GstRef<GstBus> bus_;
    std::shared_ptr<GstPlayerInbox> inbox_;
    QString uri_; // the loaded file
    bool loaded_ = false;
    Mode mode_ = Mode::NotReady;
    bool started_ = false; // play was sent once: the next play must rewind
    bool failed_ = false;
    bool errorSeen_ = false; // since the last reset: the next one goes through NULL
    QString handed_;         // handed to the stream, not started yet
    QString carried_;        // started after the loaded track ran out
    int awaitedMarker_ = 0;
    int lastMarker_ = 0;
};

} // namespace tunegrid
