#pragma once

#include "playback/LoudnessMeter.h"
#include "playback/MediaEngine.h"
#include "playback/MediaProbe.h"
#include "playback/OutputDevices.h"

#include <memory>

namespace tunegrid {

// The program's pieces made by the media layer (MediaLayer.h), asked for where today's calls
// need them and not before, so that building the window never loads it. Where the layer could
// not be loaded they stand in as where GStreamer cannot start: nothing opens, nothing is
// measured, no output is listed.

// An engine that plays nothing when the layer is missing; never null.
std::unique_ptr<MediaEngine> layerMediaEngine();
// Null when the layer is missing (as where the framework cannot start).
std::unique_ptr<MediaProbe> layerMediaProbe();
// Loads the layer at its first measurement, on the scanner's thread.
std::unique_ptr<LoudnessMeter> layerLoudnessMeter();
// Loads the layer when it starts watching.
std::unique_ptr<OutputDevices> layerOutputDevices();

} // namespace tunegrid
