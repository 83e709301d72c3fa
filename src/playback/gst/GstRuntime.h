#pragma once

#include "playback/AudioOutputChoice.h"
#include "playback/AudioOutputWatch.h"
#include "playback/gst/GstHandles.h"
#include "playback/gst/GstMediaService.h"
#include "playback/gst/GstWorker.h"

#include <QStringList>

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

// What every device of one service shares: the hooks, the choice of audio sink and the worker
// thread that carries out state changes.
class GstRuntime {
public:
    explicit GstRuntime(GstServiceOptions options);

    const GstServiceOptions& options() const { return options_; }
    GstWorker::Tag newTag() { return worker_.newTag(); }
    void post(std::function<void()> job, GstWorker::Tag tag = GstWorker::kNoTag) {
        worker_.post(std::move(job), tag);
    }
    int cancel(GstWorker::Tag tag) { return worker_.cancel(tag); }

    // The audio sink for a new pipeline. Off the GUI thread: the first call tries the outputs.
    static GstRef<GstElement> makeAudioSink();
    // Worker thread only: fits a pipeline with its sink and the hooks (again when the output
    // found has changed since), then takes it to `target`.
    void startPipeline(GstElement* pipeline, GstState target);
    // Worker thread only: every state change of a pipeline goes through here, so that the
    // pipelines holding an audio output (prerolled or playing) are known.
    void setState(GstElement* pipeline, GstState state);
    // The output fitted to the pipeline (its sink with what precedes it in the steady format),
    // null before the first start. Any thread: asking it the time played or the length waits on
    // no state change, as asking the pipeline itself may.
    static GstRef<GstElement> outputOf(GstElement* pipeline);

private:
    using SinkKind = AudioOutputChoice::Kind;
    // Learnt on the first worker that needs a sink; while only the silent stand-in was found,
    // the watch looks again now and then.
    static SinkKind audioSinkKind();
    static SinkKind probeAudioSink();
    // Tries the outputs and records what it found; with `onlyIfUnknown`, only when no other
    // thread has done so first.
    static void look(bool onlyIfUnknown);
    static std::optional<AudioOutputWatch::Clock::time_point> nextLookAt();
    static GstRef<GstElement> sinkOfKind(SinkKind kind);

    const GstServiceOptions options_;
    std::set<GstElement*> holdingOutput_; // worker thread only
    AudioOutputWatch watch_;
    GstWorker worker_; // last member: joined before the rest goes away
};

} // namespace tunegrid
