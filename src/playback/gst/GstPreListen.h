#pragma once

#include "core/TrackEntry.h"
#include "playback/gst/GstMediaEngine.h"
#include "playback/gst/GstTrackGain.h"
#include "playback/gst/GstTrimClip.h"

#include <QObject>
#include <QString>

#include <memory>
#include <optional>

namespace tunegrid {

class GstPlayer;
class GstRuntime;
class GstSegues;
struct GstHandOver;

// The engine's second player, for a track heard on headphones while the devices play on. It
// shares nothing with them but the files' loudness gains: a runtime of its own (so a state
// change stuck on its output never holds up theirs), its own hand-over (nothing is ever named to
// it, so its end never takes the queue's next file), its own trims (the window), no overlaps and
// its own volume. The runtime is made at the first pre-listen: the program's start pays nothing
// for it. Lives on the engine's thread.
class GstPreListen {
public:
    GstPreListen(const GstEngineOptions& options, std::shared_ptr<GstTrackGains> gains);
    ~GstPreListen();
    GstPreListen(const GstPreListen&) = delete;
    GstPreListen& operator=(const GstPreListen&) = delete;

    int start(const QString& fileUri, const QString& localPath, const TrackTrim& window);
    void stop();
    std::optional<qint64> positionMs();
    void setOutput(const QString& device);
    void setVolume(double gain);

private:
    bool ensureRuntime();
    // Takes in what the pipeline said; a pipeline that failed (its output gone, the file
    // unplayable) gives its output back.
    void drain();
    void abandon(std::uint64_t pipeline);

    GstEngineOptions options_; // the pre-listen's hooks only
    const std::shared_ptr<GstTrackGains> gains_;
    const std::shared_ptr<GstHandOver> handOver_;
    const std::shared_ptr<GstTrims> trims_;
    std::shared_ptr<GstSegues> segues_;
    std::unique_ptr<QObject> context_;
    QString device_;
    double gain_ = 1.0;
    bool wordQueued_ = false; // under handOver_->mutex
    std::unique_ptr<GstRuntime> runtime_;
    std::unique_ptr<GstPlayer> player_; // after runtime_: gone before its worker ends
};

} // namespace tunegrid
