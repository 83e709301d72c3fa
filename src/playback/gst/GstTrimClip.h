#pragma once

#include "core/TrackEntry.h"
#include "playback/gst/GstDesk.h"
#include "playback/gst/GstFileTable.h"
#include "playback/gst/GstHandles.h"
#include "playback/gst/GstPlayerInbox.h"

#include <memory>

namespace tunegrid {

// The trims the engine was given, by file.
using GstTrims = GstFileTable<TrackTrim>;

class GstSegues;

// What the streams of one player are clipped by.
struct TrimSetup {
    std::shared_ptr<GstTrims> trims;
    std::shared_ptr<GstDesk> desk;
    std::shared_ptr<GstSegues> segues;
    std::shared_ptr<GstHandOver> handOver; // the file named next
};

// Gives each stream `playbin` decodes its file's trim, before it first plays: what lies before
// the start point never leaves the decoder, and the stream's time starts there, so that the
// output neither waits through it nor counts it; at the end point the stream ends as if the
// file did, and the player goes on to the next file as at any end.
//
// Where overlaps are on, a file long enough whose decoding reaches its overlap point while a
// file long enough is named next ends there instead: its tail is read apart and mixed by the
// desk under the next file's start.
void fitTrimClips(GstElement* playbin, TrimSetup setup);

} // namespace tunegrid
