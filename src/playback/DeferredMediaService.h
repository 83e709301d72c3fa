#pragma once

#include "playback/MediaService.h"

#include <functional>
#include <memory>
#include <optional>

namespace tunegrid {

// Starting the media framework takes about as long as building the whole window, so the program
// starts it right after the window is shown rather than before. Until then nothing can be open:
// stop and close have nothing to act on, and the presence query finds no device. Any other
// command starts the real service at once.
class DeferredMediaService : public MediaService {
public:
    using Factory = std::function<std::unique_ptr<MediaService>()>;

    explicit DeferredMediaService(Factory make) : make_(std::move(make)) {}

    void start();
    bool isStarted() const { return real_ != nullptr; }

    int mciSendString(const QString& command, QString* reply, int replySize) override;
    int mciGetDeviceID(const QString& alias) override;
    // Kept until the real service is started, and handed to it then.
    void setEndListener(std::function<void()> listener) override;
    // Nothing can be playing before the start, so there is nothing to follow yet either.
    void prepareNext(const QString& fileUri) override;
    void warmUp(const QStringList& fileUris) override;
    // Kept until the real service is started, and handed to it then.
    void setVolume(double gain) override;
    std::optional<StereoLevel> levels() override;

private:
    Factory make_;
    std::unique_ptr<MediaService> real_;
    std::function<void()> endListener_;
    std::optional<double> gain_;
};

} // namespace tunegrid
