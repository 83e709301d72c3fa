/*
 * Passes every MediaEngine call unchanged to the engine inner() returns, so a subclass overrides
 * inner() and only the calls it wants to change. inner() is called afresh for each call rather
 * than stored, which lets a subclass create or choose its target lazily, as DeferredMediaEngine
 * starts its engine inside inner(). Return values, optionals and error codes included, come back
 * as the inner engine gives them.
 */
#pragma once

#include "playback/MediaEngine.h"

namespace tunegrid {

// An engine that passes every call on to another: the base of those that stand in front of the
// real one and change a call or two.
class ForwardingMediaEngine : public MediaEngine {
public:
    int open(const QString& alias, const QString& fileUri, const QString& localPath) override {
        return inner().open(alias, fileUri, localPath);
    }
    int play(const QString& alias) override { return inner().play(alias); }
    int stop(const QString& alias) override { return inner().stop(alias); }
    int pause(const QString& alias) override { return inner().pause(alias); }
    int resume(const QString& alias) override { return inner().resume(alias); }
    // The position goes on as given, in milliseconds; nothing here checks or clamps it.
    int pauseAt(const QString& alias, qint64 positionMs) override {
        return inner().pauseAt(alias, positionMs);
    }
    // closeAll and stop go through inner() as well, so on an engine that builds its target there
    // they would build it; DeferredMediaEngine overrides both.
    int closeAll() override { return inner().closeAll(); }
    int deviceId(const QString& alias) override { return inner().deviceId(alias); }
    std::optional<MediaMode> mode(const QString& alias) override { return inner().mode(alias); }
    std::optional<qint64> positionMs(const QString& alias) override {
        return inner().positionMs(alias);
    }
    std::optional<qint64> lengthMs(const QString& alias) override {
        return inner().lengthMs(alias);
    }
    // The listener is moved on, not kept; a subclass that must keep it, as DeferredMediaEngine
    // does, overrides this.
    void setEndListener(std::function<void()> listener) override {
        inner().setEndListener(std::move(listener));
    }
    void prepareNext(const QString& fileUri) override { inner().prepareNext(fileUri); }
    void warmUp(const QStringList& fileUris) override { inner().warmUp(fileUris); }
    void setVolume(double gain) override { inner().setVolume(gain); }
    std::optional<StereoLevel> levels() override { return inner().levels(); }
    void setTrackGain(const QString& fileUri, const TrackGain& gain) override {
        inner().setTrackGain(fileUri, gain);
    }
    void setTrim(const QString& fileUri, const TrackTrim& trim) override {
        inner().setTrim(fileUri, trim);
    }
    int fadeOut(const QString& alias, int ms) override { return inner().fadeOut(alias, ms); }
    bool fadeHeard(const QString& alias) override { return inner().fadeHeard(alias); }
    void setSegue(int ms) override { inner().setSegue(ms); }
    void setOutputDevice(const QString& deviceName) override {
        inner().setOutputDevice(deviceName);
    }
    // The trim window goes on together with both the URI and the local path; the inner engine
    // decides which it uses.
    int preListen(const QString& fileUri, const QString& localPath,
                  const TrackTrim& window) override {
        return inner().preListen(fileUri, localPath, window);
    }
    void stopPreListen() override { inner().stopPreListen(); }
    std::optional<qint64> preListenPositionMs() override { return inner().preListenPositionMs(); }
    void setPreListenOutput(const QString& deviceName) override {
        inner().setPreListenOutput(deviceName);
    }
    void setPreListenVolume(double gain) override { inner().setPreListenVolume(gain); }

protected:
    // The engine the calls go on to.
    virtual MediaEngine& inner() = 0;
};

} // namespace tunegrid
