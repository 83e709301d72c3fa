#pragma once

#include "playback/MediaEngine.h"
#include "playback/gst/GstFileTable.h"
#include "playback/gst/GstHandles.h"

#include <QString>

#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace tunegrid {

// The loudness gains the engine was given, by file.
using GstTrackGains = GstFileTable<TrackGain>;

// Gives `playbin` its gain stage, before it first plays: a volume element as its audio filter,
// ahead of the queue in front of the output (and so ahead of the knob's volume, which stays in
// the output). Each stream that starts through it gets its file's gain, set in order with the
// data, so that it holds from the file's first sample to its last, also where the next file goes
// on in the same stream. False when no volume element could be made: the files then play as they
// are.
bool fitTrackGain(GstElement* playbin, std::shared_ptr<GstTrackGains> gains);

} // namespace tunegrid
