#pragma once

#include "playback/LoudnessMeter.h"

#include <memory>

namespace tunegrid {

// Decodes with GStreamer and measures with libebur128.
std::unique_ptr<LoudnessMeter> createGstLoudnessMeter();

} // namespace tunegrid
