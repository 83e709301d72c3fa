#pragma once

#include "playback/OutputDevices.h"

#include <memory>

namespace tunegrid {

// The sound server's outputs, as GStreamer's device provider of the server lists them.
std::unique_ptr<OutputDevices> createGstOutputDevices();

} // namespace tunegrid
