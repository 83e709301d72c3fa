#pragma once

#include "core/TrackEntry.h"
#include "playback/gst/GstDesk.h"
#include "playback/gst/GstFileTable.h"
#include "playback/gst/GstHandles.h"

#include <memory>

namespace tunegrid {

// The trims the engine was given, by file.
using GstTrims = GstFileTable<TrackTrim>;

// Gives each stream `playbin` decodes its file's trim, before it first plays: what lies before
// the start point never leaves the decoder, and the stream's time starts there, so that the
// output neither waits through it nor counts it; at the end point (or where `desk` has an
// overlap committed for the file, if that comes first) the stream ends as if the file did,
// and the player goes on to the next file as at any end.
void fitTrimClips(GstElement* playbin, std::shared_ptr<GstTrims> trims,
                  std::shared_ptr<GstDesk> desk);

} // namespace tunegrid
