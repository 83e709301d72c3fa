#pragma once

// Records what reaches a sound server's sink, through parec on the sink's monitor, noting when
// each run of frames arrived so that a moment of the recording can be put beside a moment of
// the wall clock. Runs on the calling thread's event loop.
#include "ToneAnalysis.h"

#include <QProcess>
#include <QString>

#include <cstdint>
#include <vector>

namespace toneanalysis {

class MonitorRecorder {
public:
    static constexpr int kRate = 48000;

    // Starts recording the monitor of `sink`; false when parec could not be started.
    bool start(const QString& sink);
    // Waits up to `ms` for the first frames; false when none came.
    bool waitForFirstFrames(int ms);
    // Stops parec and takes in what it still had.
    void stop();
    // False once parec has ended on its own (its server went away).
    bool running() const { return parec_.state() != QProcess::NotRunning; }

    // The left channel, and when its frames arrived.
    const std::vector<std::int16_t>& samples() const { return samples_; }
    const std::vector<Arrival>& arrivals() const { return arrivals_; }

private:
    void takeIn();

    QProcess parec_;
    QByteArray partial_; // the bytes of a frame not yet whole
    std::vector<std::int16_t> samples_;
    std::vector<Arrival> arrivals_;
};

// Nanoseconds of the wall clock, as `date +%s%N` gives them.
std::int64_t wallNs();

} // namespace toneanalysis
