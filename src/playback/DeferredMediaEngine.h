#pragma once

#include "playback/ForwardingMediaEngine.h"

#include <functional>
#include <memory>
#include <optional>

namespace tunegrid {

// Starting the media framework takes about as long as building the whole window, so the program
// starts it right after the window is shown rather than before. Until then nothing can be open:
// stop and close have nothing to act on, and the presence query finds no device. Any other
// device call starts the real engine at once.
class DeferredMediaEngine : public ForwardingMediaEngine {
public:
    using Factory = std::function<std::unique_ptr<MediaEngine>()>;

    explicit DeferredMediaEngine(Factory make) : make_(std::move(make)) {}

    void start();
    bool isStarted() const { return real_ != nullptr; }

    int stop(const QString& alias) override;
    int closeAll() override;
    int deviceId(const QString& alias) override;
    // Kept until the real engine is started, and handed to it then.
    void setEndListener(std::function<void()> listener) override;
    // Nothing can be playing before the start, so there is nothing to follow yet either.
    void prepareNext(const QString& fileUri) override;
    // Kept until the real engine is started, and handed to it then.
    void setVolume(double gain) override;
    std::optional<StereoLevel> levels() override;
    int fadeOut(const QString& alias, int ms) override;
    bool fadeHeard(const QString& alias) override;
    // Kept until the real engine is started, and handed to it then.
    void setSegue(int ms) override;
    // The outputs and pre-listen's volume are kept until the real engine is started, and handed
    // to it then; nothing sounds on them before.
    void setOutputDevice(const QString& deviceName) override;
    void setPreListenOutput(const QString& deviceName) override;
    void setPreListenVolume(double gain) override;
    void stopPreListen() override;
    std::optional<qint64> preListenPositionMs() override;

protected:
    MediaEngine& inner() override;

private:
    Factory make_;
    std::unique_ptr<MediaEngine> real_;
    std::function<void()> endListener_;
    std::optional<double> gain_;
    std::optional<int> segueMs_;
    std::optional<QString> outputDevice_;
    std::optional<QString> preListenOutput_;
    std::optional<double> preListenGain_;
};

} // namespace tunegrid
