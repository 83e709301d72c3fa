/*
 * Gives a file's length through one probe, made from the factory at the first question and then
 * reused.
 */
#include "ui/grid/ProbedTrackLengths.h"

namespace tunegrid {

std::optional<qint64> ProbedTrackLengths::lengthMs(const QString& path) {
    if (!probe_ && probes_)
        probe_ = probes_();
    if (!probe_ || path.isEmpty())
        return std::nullopt;
    return probe_->probe(path).lengthMs;
}

} // namespace tunegrid
