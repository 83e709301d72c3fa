/*
 * Answers every MediaEngine call with no media layer behind it: opening a track or a pre-listen
 * gives MediaUnavailable, the calls that act on an open track give MediaNoDevice, queries give an
 * empty optional or zero, and the settings, listeners and hints handed in are dropped.
 */
#pragma once

#include "playback/MediaEngine.h"

namespace tunegrid {

// The engine where the media layer could not be loaded: every open fails as it does where the
// media framework cannot start, so the window works and nothing plays.
class UnavailableMediaEngine final : public MediaEngine {
public:
    int open(const QString&, const QString&, const QString&) override { return MediaUnavailable; }
    // No device is ever opened here, so each transport command reports MediaNoDevice rather than
    // MediaUnavailable.
    int play(const QString&) override { return MediaNoDevice; }
    int stop(const QString&) override { return MediaNoDevice; }
    int pause(const QString&) override { return MediaNoDevice; }
    int resume(const QString&) override { return MediaNoDevice; }
    int pauseAt(const QString&, qint64) override { return MediaNoDevice; }
    int closeAll() override { return MediaNoDevice; }
    // Zero, as no device exists here to have an id.
    int deviceId(const QString&) override { return 0; }
    std::optional<MediaMode> mode(const QString&) override { return std::nullopt; }
    std::optional<qint64> positionMs(const QString&) override { return std::nullopt; }
    std::optional<qint64> lengthMs(const QString&) override { return std::nullopt; }
    void setEndListener(std::function<void()>) override {}
    void prepareNext(const QString&) override {}
    void warmUp(const QStringList&) override {}
    void setVolume(double) override {}
    std::optional<StereoLevel> levels() override { return std::nullopt; }
    void setTrackGain(const QString&, const TrackGain&) override {}
    void setTrim(const QString&, const TrackTrim&) override {}
    int fadeOut(const QString&, int) override { return MediaNoDevice; }
    // Reported as heard: no fade ever runs here, so none is left to wait for.
    bool fadeHeard(const QString&) override { return true; }
    void setSegue(int) override {}
    void setOutputDevice(const QString&) override {}
    int preListen(const QString&, const QString&, const TrackTrim&) override {
        return MediaUnavailable;
    }
    void stopPreListen() override {}
    std::optional<qint64> preListenPositionMs() override { return std::nullopt; }
    void setPreListenOutput(const QString&) override {}
    void setPreListenVolume(double) override {}
};

} // namespace tunegrid
