/*
 * Puts off building the real engine until start() or a call that needs one, and hands it the
 * settings given meanwhile. Each setter keeps its value in an optional member and passes it on at
 * once if the engine exists; start() replays whatever was kept into the new engine. Stop, close,
 * device-id, fade, level and pre-listen queries answer without starting: a no-device code, 0, true
 * or nullopt. Every call left to ForwardingMediaEngine goes through inner(), which starts the
 * engine first.
 */
#include "playback/DeferredMediaEngine.h"

namespace tunegrid {

// Builds the engine only while none exists; if the factory returns null, real_ stays null and the
// next start() calls the factory again.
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
    if (real_ && outputDevice_)
        real_->setOutputDevice(*outputDevice_);
    if (real_ && preListenOutput_)
        real_->setPreListenOutput(*preListenOutput_);
    if (real_ && preListenGain_)
        real_->setPreListenVolume(*preListenGain_);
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

// True before the start: no fade can be under way, so a caller waiting for one goes on at once.
bool DeferredMediaEngine::fadeHeard(const QString& alias) {
    return real_ ? real_->fadeHeard(alias) : true;
}

void DeferredMediaEngine::setSegue(int ms) {
    segueMs_ = ms;
    if (real_)
        real_->setSegue(ms);
}

void DeferredMediaEngine::setOutputDevice(const QString& deviceName) {
    outputDevice_ = deviceName;
    if (real_)
        real_->setOutputDevice(deviceName);
}

void DeferredMediaEngine::setPreListenOutput(const QString& deviceName) {
    preListenOutput_ = deviceName;
    if (real_)
        real_->setPreListenOutput(deviceName);
}

void DeferredMediaEngine::setPreListenVolume(double gain) {
    preListenGain_ = gain;
    if (real_)
        real_->setPreListenVolume(gain);
}

void DeferredMediaEngine::stopPreListen() {
    if (real_)
        real_->stopPreListen();
}

std::optional<qint64> DeferredMediaEngine::preListenPositionMs() {
    return real_ ? real_->preListenPositionMs() : std::nullopt;
}

std::optional<StereoLevel> DeferredMediaEngine::levels() {
    return real_ ? real_->levels() : std::nullopt;
}

// Copied into the member before the move below, so a later start() still has the listener to hand
// over.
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
