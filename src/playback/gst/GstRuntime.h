#pragma once

#include "playback/AudioOutputChoice.h"
#include "playback/AudioOutputWatch.h"
#include "playback/SoundServerWatch.h"
#include "playback/gst/GstHandles.h"
#include "playback/gst/GstMediaEngine.h"
#include "playback/gst/GstWorker.h"

#include <QStringList>

#include <QString>

#include <memory>
#include <mutex>
#include <set>

namespace tunegrid {

// Starts GStreamer once per process, quietly. False when it cannot be started.
bool ensureGstInitialized();
// Worker thread: loads what playing these files takes (their decoders, the audio output) by
// prerolling each into a sink that discards it, and opening the output once.
void warmMediaFramework(const QStringList& fileUris);
// Whether the framework can tell the file's type from its start and has something that takes
// it. Reads the first 64 KB of the file.
bool looksPlayable(const QString& path);

// The sound server's output the pipelines of one runtime sound on: a sink's name, empty for the
// server's default. A pipeline keeps the output it was fitted with until its next start.
struct GstRoute {
    // Where the output is the last place the stream may sound: the server must not move it
    // elsewhere (to its default) when that sink goes, but end it.
    bool keepToDevice = false;
    std::mutex mutex;
    std::string device;
    std::uint64_t generation = 0; // moves on with every other device
};

class GstRuntime;
// A thread left inside the framework may still come back into the runtime, long after its
// engine is gone: the runtime stays, where it is still reachable.
void keepRuntimeForever(std::unique_ptr<GstRuntime> runtime);

// What every device of one service shares: the hooks, the choice of audio sink, the output of
// choice and the worker thread that carries out state changes.
class GstRuntime {
public:
    explicit GstRuntime(GstEngineOptions options, bool keepToDevice = false);

    // The sound server's sink that pipelines started from now on sound on, empty for the
    // default; a stream that plays on the one before takes no file handed over any more.
    // Ignored by the silent stand-in.
    void setDevice(const QString& device);

    const GstEngineOptions& options() const { return options_; }
    GstWorker::Tag newTag() { return worker_.newTag(); }
    void post(std::function<void()> job, GstWorker::Tag tag = GstWorker::kNoTag,
              GstWorker::Tag pipeline = GstWorker::kNoTag) {
        worker_.post(std::move(job), tag, pipeline);
    }
    int cancel(GstWorker::Tag tag) { return worker_.cancel(tag); }
    // Told, on a thread of the worker's, of the pipeline whose state change never returned.
    void setOnStuck(std::function<void(GstWorker::Tag pipeline)> onStuck) {
        worker_.setOnStuck(std::move(onStuck));
    }
    // Ends the worker within a bounded time; false when a thread was left to a job that never
    // returned, which may still come back into this runtime: it must then never be freed.
    bool finish() { return worker_.finish(); }

    // The audio sink for a new pipeline. Off the GUI thread: the first call tries the outputs.
    static GstRef<GstElement> makeAudioSink();
    // Worker thread only: fits a pipeline with its sink and the hooks (again when the output
    // found has changed since; through NULL, so that its output is opened anew, when the sound
    // server changed since it last started), then takes it to `target`.
    void startPipeline(GstElement* pipeline, GstState target);
    // Any thread: whether the pipeline's output was opened under the sound server and the choice
    // of output as they are now. A stream whose output is older (the silent stand-in while the
    // server was away, or a server since gone) must not take the next file: that one opens an
    // output of its own.
    static bool outputCurrent(GstElement* pipeline);
    // Any thread: whether the pipeline sounds on an output chosen by name whose stream may go on
    // elsewhere (it does not keep to that output): when the stream fails there, the file may be
    // opened again on the output chosen now.
    static bool mayReopenElsewhere(GstElement* pipeline);
    // Worker thread only: every state change of a pipeline goes through here, so that the
    // pipelines holding an audio output (prerolled or playing) are known.
    void setState(GstElement* pipeline, GstState state);
    // A pipeline given up for good (its state change never returned) holds no output we count.
    void forget(GstElement* pipeline);
    // The output fitted to the pipeline (its sink with what precedes it in the steady format),
    // null before the first start. Any thread: asking it the time played or the length waits on
    // no state change, as asking the pipeline itself may.
    static GstRef<GstElement> outputOf(GstElement* pipeline);

private:
    using SinkKind = AudioOutputChoice::Kind;
    // Learnt on the first worker that needs a sink, and again as soon as the sound server
    // comes or goes; while only the silent stand-in was found, the watch looks again now and
    // then.
    static SinkKind audioSinkKind();
    static SinkKind probeAudioSink();
    // Tries the outputs and records what it found; with `onlyIfDue`, only when no other thread
    // has done so since a look became due, or a retry at a server just up is pending.
    static void look(bool onlyIfDue);
    // Compares the server's sockets with what was seen last; true when they changed, which
    // makes a look due.
    static bool noticeServer();
    static std::optional<AudioOutputWatch::Clock::time_point> nextLookAt();
    static GstRef<GstElement> sinkOfKind(SinkKind kind, const GstRoute* route = nullptr,
                                         const std::string& device = {});

    const GstEngineOptions options_;
    const std::shared_ptr<GstRoute> route_;
    std::mutex holdingMutex_; // a worker thread given up may still come back
    std::set<GstElement*> holdingOutput_;
    AudioOutputWatch watch_;
    SoundServerWatch serverWatch_; // after watch_, which it asks for looks
    GstWorker worker_;             // last member: joined before the rest goes away
};

} // namespace tunegrid
