#pragma once

#include "playback/LoudnessMeter.h"
#include "playback/MediaEngine.h"
#include "playback/MediaProbe.h"
#include "playback/OutputDevices.h"

#include <memory>

namespace tunegrid {

// What the GStreamer layer (src/playback/gst) offers the program: the makers of its engine,
// probe, loudness meter and output list. The program does not link it: GStreamer's libraries
// would cost every start the time to map and relocate them before the window shows. It loads it
// as a module once the first frame is painted (or earlier, at the first call that needs it);
// the tests and the benchmarks link it in.
struct MediaLayer {
    // The version the layer was built as: a module from another build is not used.
    const char* version;
    std::unique_ptr<MediaEngine> (*engine)();
    std::unique_ptr<MediaProbe> (*probe)();
    std::unique_ptr<LoudnessMeter> (*loudnessMeter)();
    std::unique_ptr<OutputDevices> (*outputDevices)();
};

// The layer, loaded at the first call; null when it could not be loaded (said once in the log).
// Any thread. Defined by what the program is linked with: the module's loader (the program,
// src/app/MediaModule.cpp) or the layer itself (tunegrid_gst, for the tests and benchmarks).
const MediaLayer* mediaLayer();

} // namespace tunegrid

// The module's one entry.
extern "C" const tunegrid::MediaLayer* tunegrid_media_layer();
