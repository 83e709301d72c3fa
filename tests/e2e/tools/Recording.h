#pragma once

// What `soundcheck record NAME` leaves: NAME.raw, the left channel of the sink's monitor as signed
// 16-bit samples at MonitorRecorder::kRate, and NAME.arrivals, when each run of frames came in.
#include "ToneAnalysis.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace recording {

// False when NAME.raw cannot be read.
bool readSamples(const QString& name, std::vector<std::int16_t>* samples);
// False when NAME.arrivals cannot be read.
bool readArrivals(const QString& name, std::vector<toneanalysis::Arrival>* arrivals);

} // namespace recording
