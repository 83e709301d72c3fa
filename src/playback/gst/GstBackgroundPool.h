#pragma once

#include "playback/gst/GstHandles.h"

namespace tunegrid {

// A task pool whose every thread is new, runs `enter` first and ends with its task. GStreamer's
// own pool hands its threads on to later pipelines, the player's among them, and a thread put in
// the background cannot be brought back by an unprivileged process: only threads of their own
// may be. `enter` is one of the background calls of BackgroundThread.h.
GstRef<GstTaskPool> makeBackgroundTaskPool(void (*enter)());

// For a bus's synchronous handler, on the thread that posts: gives the task a stream-status
// message announces to `pool`, before its thread starts. True when the message was a
// stream-status message.
bool giveTaskToPool(GstMessage* message, GstTaskPool* pool);

} // namespace tunegrid
