#pragma once

#include "playback/gst/GstHandles.h"
#include "playback/gst/GstPlayerInbox.h"

#include <memory>

namespace tunegrid {

// The framework reads about a second ahead of what is heard, and hands the stream on to the next
// file as soon as the playing one is read through; a track queued after that moment, however long
// before the end it is heard, opens a stream of its own at the end, a gap a listener hears. So the
// end of each file is held back where it leaves its decoder, while the queue in front of the
// output plays on, until either the next file is named (and it then goes on in the same stream)
// or the part still to be heard has run down to a short cushion (and the track ends as before).
// A stream flushed meanwhile (a stop, a seek) lets go at once. Call once per playbin, before it
// first plays.
//
// A file handed over this way is read into the queue in front of the output long before it is
// heard. When the queue no longer wants it (cleared, or another file named first), its buffers
// are dropped where they leave that queue for the output, so that none of it is heard.
void holdEndsForTheNextFile(GstElement* playbin, std::shared_ptr<GstHandOver> handOver);
// Worker thread, once the playbin is down to READY or NULL: the files handed over in its last
// run will never reach its output.
void forgetHandedFiles(GstElement* playbin);

} // namespace tunegrid
