#pragma once

#include "playback/gst/GstHandles.h"
#include "playback/gst/GstMediaService.h"
#include "playback/gst/GstWorker.h"

namespace tunegrid {

// Starts GStreamer once per process, quietly. False when it cannot be started.
bool ensureGstInitialized();

// What every device of one service shares: the hooks, the choice of audio sink and the worker
// thread that carries out state changes.
class GstRuntime {
public:
    explicit GstRuntime(GstServiceOptions options) : options_(std::move(options)) {}

    const GstServiceOptions& options() const { return options_; }
    void post(std::function<void()> job) { worker_.post(std::move(job)); }

    // The audio sink for a new pipeline. Off the GUI thread: the first call tries the outputs.
    static GstRef<GstElement> makeAudioSink();
    // Worker thread only: fits a new pipeline with its sink and the hooks, then starts prerolling.
    void startPipeline(GstElement* pipeline);

private:
    enum class SinkKind { Automatic, Silent };
    // Once per process, on the first worker that needs a sink.
    static SinkKind audioSinkKind();
    static SinkKind probeAudioSink();

    const GstServiceOptions options_;
    GstWorker worker_; // last member: joined before the rest goes away
};

} // namespace tunegrid
