/*
 * Holds off building the real command service as DeferredMediaEngine holds off its engine: start()
 * replays the kept end listener and volume, levels and device ids answer empty or 0 before it, and
 * each command decides whether to start it.
 */
#include "playback/DeferredMediaService.h"

namespace tunegrid {

void DeferredMediaService::start() {
    if (real_)
        return;
    real_ = make_();
    if (real_ && endListener_)
        real_->setEndListener(endListener_);
    if (real_ && gain_)
        real_->setVolume(*gain_);
}

void DeferredMediaService::setVolume(double gain) {
    gain_ = gain;
    if (real_)
        real_->setVolume(gain);
}

std::optional<StereoLevel> DeferredMediaService::levels() {
    return real_ ? real_->levels() : std::nullopt;
}

void DeferredMediaService::setEndListener(std::function<void()> listener) {
    endListener_ = listener;
    if (real_)
        real_->setEndListener(std::move(listener));
}

void DeferredMediaService::prepareNext(const QString& fileUri) {
    if (real_)
        real_->prepareNext(fileUri);
}

void DeferredMediaService::warmUp(const QStringList& fileUris) {
    start();
    if (real_)
        real_->warmUp(fileUris);
}

// Only a stop or a close-all sent before the start gets no-device and a cleared reply; any other
// command starts the service first.
int DeferredMediaService::mciSendString(const QString& command, QString* reply, int replySize) {
    if (!real_ &&
        (command.startsWith(QLatin1String("stop ")) || command == QLatin1String("close all"))) {
        if (reply)
            reply->clear();
        return MediaNoDevice;
    }
    start();
    return real_->mciSendString(command, reply, replySize);
}

int DeferredMediaService::mciGetDeviceID(const QString& alias) {
    return real_ ? real_->mciGetDeviceID(alias) : 0;
}

} // namespace tunegrid
