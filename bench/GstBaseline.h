#pragma once

// What the service's start-up and hand-over are measured against: a bare playbin, built and set
// to PLAYING on one file, with nothing of Tunegrid's around it. Kept out of the program: only the
// benchmarks and the listening test's helper link it, straight against GStreamer.
#include <QString>

#include <vector>

namespace tunegrid {

enum class BareSink {
    Default,       // playbin's own choice, the automatic audio sink
    SameAsService, // the sink the service would choose on this machine (chosen the same way)
};

enum class BareRun {
    FirstBuffer, // stops as soon as the first buffer reached the sink
    ToTheEnd,    // then plays on to the end of the file, so that all of it is heard
};

// Milliseconds from building the playbin until its first buffer reaches the audio sink, or a
// negative value when none arrived within timeoutMs. Blocks the calling thread meanwhile (to
// the end of the file, or timeoutMs, with BareRun::ToTheEnd).
double barePlaybinFirstBufferMs(const QString& uri, BareSink sink, int timeoutMs,
                                BareRun run = BareRun::FirstBuffer);

// The gaps a bare playbin leaves at its sink when it plays `uri` `times` times in a row, handed
// the same file again at each about-to-finish: from the first buffer of one round to the first
// of the next, less `trackMs`. Empty when the rounds did not all arrive within timeoutMs. Uses
// the sink the service would choose.
std::vector<double> barePlaybinHandOverGapsMs(const QString& uri, double trackMs, int times,
                                              int timeoutMs);

} // namespace tunegrid
