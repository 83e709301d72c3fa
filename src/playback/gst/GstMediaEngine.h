#pragma once

#include "playback/MediaEngine.h"

#include <cstddef>
#include <functional>
#include <memory>

namespace tunegrid {

// Hooks of the GStreamer engine for measurement and tests; the program uses the defaults.
struct GstEngineOptions {
    // Called on a streaming thread when the first buffer of a device reaches its audio sink.
    std::function<void()> onFirstBufferAtSink;
    // Holds back each file's first read this long: a source as slow as a busy machine's.
    int sourceStallMs = 0;
    // Called on a streaming thread before each file's first read, which waits until it returns:
    // a source held for as long as a test needs.
    std::function<void()> holdSource;
    // Called on the worker thread after each state change it made, with the number of pipelines
    // that then hold an audio output (prerolled or playing).
    std::function<void(int)> onOutputsHeld;
    // Called on a streaming thread with every buffer that reaches the audio sink, as the
    // interleaved 32-bit float samples of two channels the output is always given (what the
    // listener hears, volume included). Not called where that fixed format could not be set up.
    std::function<void(const float* samples, std::size_t count)> onAudioAtSink;
    // Where the output is the silent stand-in (machines without sound): called on a streaming
    // thread with every buffer as it is rendered, in the output's fixed format, and told when it
    // is the first of a stream. A buffer that only prerolled and was flushed never comes here.
    std::function<void(bool streamStarts, const float* samples, std::size_t count)> onHeard;
    // As `onHeard`, for what pre-listen renders on the silent stand-in (never told to onHeard).
    std::function<void(bool streamStarts, const float* samples, std::size_t count)>
        onPreListenHeard;
    // Called on the worker thread before each state change, which waits until it returns: a
    // state change held inside the framework for as long as a test needs.
    std::function<void()> holdStateChange;
    // Called once for every job of the worker given up because it never returned.
    std::function<void()> onJobAbandoned;
    // Called on the engine's thread when the queue no longer wants the file a stream went on
    // to: `dropped` when none of it will be heard, false when it had already started into the
    // output (and was heard, whole or in part).
    std::function<void(const QString& uri, bool dropped)> onHandedUnwanted;
};

// The GStreamer engine (playbin with the automatic audio sink).
std::unique_ptr<MediaEngine> createGstMediaEngine();
std::unique_ptr<MediaEngine> createGstMediaEngine(GstEngineOptions options);

} // namespace tunegrid
