#pragma once

#include "playback/MediaService.h"

#include <functional>

namespace tunegrid {

// Hooks of the GStreamer service for measurement and tests; the program uses the defaults.
struct GstServiceOptions {
    // Called on a streaming thread when the first buffer of a device reaches its audio sink.
    std::function<void()> onFirstBufferAtSink;
    // Holds back each file's first read this long: a source as slow as a busy machine's.
    int sourceStallMs = 0;
    // Called on the worker thread after each state change it made, with the number of pipelines
    // that then hold an audio output (prerolled or playing).
    std::function<void(int)> onOutputsHeld;
};

std::unique_ptr<MediaService> createGstMediaService(GstServiceOptions options);

} // namespace tunegrid
