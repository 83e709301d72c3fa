#include "playback/DeferredMediaEngine.h"

namespace tunegrid {

void DeferredMediaEngine::start() {
    if (real_)
        return;
    real_ = make_();
    if (real_ && endListener_)
        real_->setEndListener(endListener_);
    if (real_ && gain_)
        real_->setVolume(*gain_);
    if (real_ && segueMs_)
        real_->setSegue(*segueMs_);
}

MediaEngine& DeferredMediaEngine::inner() {
    start();
    return *real_;
}

int DeferredMediaEngine::stop(const QString& alias) {
    return real_ ? real_->stop(alias) : MediaNoDevice;
}

int DeferredMediaEngine::closeAll() {
    return real_ ? real_->closeAll() : MediaNoDevice;
}

int DeferredMediaEngine::deviceId(const QString& alias) {
    return real_ ? real_->deviceId(alias) : 0;
}

void DeferredMediaEngine::setVolume(double gain) {
    gain_ = gain;
    if (real_)
        real_->setVolume(gain);
}

int DeferredMediaEngine::fadeOut(const QString& alias, int ms) {
    return real_ ? real_->fadeOut(alias, ms) : MediaNoDevice;
}

bool DeferredMediaEngine::fadeHeard(const QString& alias) {
    return real_ ? real_->fadeHeard(alias) : true;
}

void DeferredMediaEngine::setSegue(int ms) {
    segueMs_ = ms;
    if (real_)
        real_->setSegue(ms);
}

std::optional<StereoLevel> DeferredMediaEngine::levels() {
    return real_ ? real_->levels() : std::nullopt;
}

void DeferredMediaEngine::setEndListener(std::function<void()> listener) {
    endListener_ = listener;
    if (real_)
        real_->setEndListener(std::move(listener));
}

void DeferredMediaEngine::prepareNext(const QString& fileUri) {
    if (real_)
        real_->prepareNext(fileUri);
}

} // namespace tunegrid
