#pragma once

#include "playback/gst/GstHandles.h"
#include "playback/gst/GstRuntime.h"

#include <QString>

#include <memory>

namespace tunegrid {

// One open device: a playbin on one file. Lives on the GUI thread; it only hands state changes
// to the worker and reads the pipeline's bus without waiting, so no call here blocks.
//
// The mode is what the listener hears, not the pipeline's current state: "playing" from the
// moment play is accepted (while the pipeline may still be prerolling) until the end of the
// stream or an error.
class GstPlayer {
public:
    enum class Mode { NotReady, Stopped, Playing };

    // Null when no player could be built. The file is not read here.
    static std::unique_ptr<GstPlayer> open(const QString& uri, GstRuntime& runtime);
    // Hands the pipeline to the worker to be shut down.
    ~GstPlayer();
    GstPlayer(const GstPlayer&) = delete;
    GstPlayer& operator=(const GstPlayer&) = delete;

    // Takes in what the pipeline reported since the last call. False once it reported an error:
    // the device is then of no further use. At the end of the file the output is given back.
    bool drain();
    // From the start of the file, unless it already plays.
    void play();
    // Gives back the output; a later play starts from the beginning.
    void stop();
    Mode mode() const { return mode_; }
    static QString modeWord(Mode mode);

private:
    GstPlayer(const QString& uri, GstRuntime& runtime, GstRef<GstElement> pipeline,
              GstRef<GstBus> bus);
    // Hands a job on this pipeline to the worker, under this player's tag.
    void post(std::function<void(GstRuntime&, GstElement*)> job);
    // To READY: no stream is left open on the sound server (or running there), and a play
    // from here starts at the beginning.
    void releaseOutput();
    // Logs the framework's words on why the file cannot be played, with the file.
    void reportError(GstMessage* message) const;

    const QString uri_;
    GstRuntime& runtime_;
    const GstWorker::Tag tag_;
    int posted_ = 0; // jobs handed to the worker under tag_
    GstRef<GstElement> pipeline_;
    GstRef<GstBus> bus_;
    Mode mode_ = Mode::NotReady;
    bool started_ = false; // play was sent once: the next play must rewind
    bool failed_ = false;
    // After a rewind, the bus may still hold the end or an error of the previous run; they
    // are ignored until the worker's marker for this rewind comes by.
    int awaitedMarker_ = 0;
    int lastMarker_ = 0;
};

} // namespace tunegrid
