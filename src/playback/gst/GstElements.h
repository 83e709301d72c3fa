#pragma once

#include "playback/gst/GstHandles.h"

#include <QString>

#include <optional>

namespace tunegrid {

// Whether `element` was made by the factory of that name.
bool madeBy(GstElement* element, const char* factoryName);
// The file the decoding part `decode` reads: its parent's, the part that opens the file.
QString decodedUri(GstElement* decode);
// The pad inside a decoding part that a pad it added stands for: the last element of that
// stream's decoding (its decoder, or its parser for raw audio). Null for any other pad.
GstRef<GstPad> decodedTarget(GstPad* added);

// The running time the pipeline's clock has reached, as the listener hears it; nothing while the
// pipeline does not play (paused, prerolling, on its way down). Takes the pipeline's object lock
// for a moment only.
std::optional<GstClockTime> runningTimeNow(GstElement* pipeline);

} // namespace tunegrid
