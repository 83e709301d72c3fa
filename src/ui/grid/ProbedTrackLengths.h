#pragma once

#include "playback/MediaProbe.h"
#include "ui/grid/DropPlacer.h"
#include "ui/grid/TrimEdit.h"

#include <memory>

namespace tunegrid {

// File lengths from the same look into files that drops use. The look blocks while the file is
// read up to its first sound (a few tens of milliseconds for a local file); the editor asks only
// when a trim point is typed, once per Store or Listen.
class ProbedTrackLengths : public TrackLengths {
public:
    explicit ProbedTrackLengths(MediaProbeFactory probes) : probes_(std::move(probes)) {}
    std::optional<qint64> lengthMs(const QString& path) override;

private:
    MediaProbeFactory probes_;
    std::unique_ptr<MediaProbe> probe_; // made at the first question, for this thread
};

} // namespace tunegrid
