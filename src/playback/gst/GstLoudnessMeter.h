#pragma once

#include "playback/LoudnessMeter.h"

#include <memory>

namespace tunegrid {

// The meter of the program: GStreamer decodes the file, libebur128 measures it (integrated
// loudness after ITU-R BS.1770 / EBU R128, with its histogram, so that memory stays the same
// whatever the length). Mono is counted as it plays, on both channels of a stereo output; more
// than two channels are measured as their stereo downmix, which is what a stereo output plays.
//
// The pipeline's streaming threads are threads of the meter's own (a task pool of its own, set
// on every task as it is made), each put in the background as it starts (BackgroundThread.h):
// the media framework's shared threads, which later play music, are never lowered. The calling
// thread does the measuring arithmetic itself; the scanner calls it from its BackgroundThread.
// The media framework is started by the first measurement; when it cannot start, that is said
// once and every measurement answers nothing.
std::unique_ptr<LoudnessMeter> createGstLoudnessMeter();

} // namespace tunegrid
