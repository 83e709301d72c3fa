#pragma once

#include "core/Loudness.h"

#include <QString>

#include <atomic>
#include <optional>

namespace tunegrid {

// Measures one file's integrated loudness and true peak by decoding it whole. Runs on the
// caller's thread (a scanner's own), blocking until done.
class LoudnessMeter {
public:
    virtual ~LoudnessMeter() = default;
    // Nothing when `cancel` turned true before the end (it is polled often enough that a
    // ten-hour file stops within a fraction of a second), or when the decoding stalled for
    // minutes: nothing is known of the file then, and a later scan may try again. A file that
    // is no music file, or has no audio stream, is Undecodable; one with nothing above the
    // gate (or no samples at all), Silent.
    virtual std::optional<LoudnessMeasure> measure(const QString& localPath,
                                                   const std::atomic<bool>& cancel) = 0;
};

} // namespace tunegrid
