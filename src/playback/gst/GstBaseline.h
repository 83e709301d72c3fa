#pragma once

#include <QString>

#include <vector>

namespace tunegrid {

// The figure the service's start-up is measured against: a bare playbin, built and set to
// PLAYING on one file, with nothing of ours around it. Used by the benchmarks.
enum class BareSink {
    Default,       // playbin's own choice, the automatic audio sink
    SameAsService, // the sink the service would use on this machine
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
// of the next, less `trackMs`. Empty when the rounds did not all arrive within timeoutMs.
std::vector<double> barePlaybinHandOverGapsMs(const QString& uri, double trackMs, int times,
                                              int timeoutMs);

} // namespace tunegrid
