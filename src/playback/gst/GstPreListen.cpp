/*
 * Plays one track on its own output for pre-listening. start checks the device, the file and the
 * runtime, which is made on first use, then reuses the single player for the new file and its
 * window. Messages from the pipeline reach the GUI side through the hand-over's notify, which
 * queues one drain on the context object; a pipeline that failed there is unloaded. Teardown
 * clears notify first, then drops the player before its runtime finishes.
 */
#include "playback/gst/GstPreListen.h"

#include "playback/BlankFreePath.h"
#include "playback/Logging.h"
#include "playback/gst/GstPlayer.h"
#include "playback/gst/GstRuntime.h"
#include "playback/gst/GstSegues.h"

#include <algorithm>

namespace tunegrid {

namespace {

// Copies only the pre-listen's heard and abandoned hooks; every other option stays empty, so the
// devices' hooks never fire for this player.
GstEngineOptions preListenHooks(const GstEngineOptions& options) {
    GstEngineOptions own;
    own.onHeard = options.onPreListenHeard;
    own.onJobAbandoned = options.onJobAbandoned;
    return own;
}

} // namespace

GstPreListen::GstPreListen(const GstEngineOptions& options, std::shared_ptr<GstTrackGains> gains)
    : options_(preListenHooks(options)), gains_(std::move(gains)),
      handOver_(std::make_shared<GstHandOver>()), trims_(std::make_shared<GstTrims>()),
      context_(std::make_unique<QObject>()) {
    // Its ends are taken in at once, so that its output is given back at the window's end
    // rather than at the next question. One word on its way drains all before it.
    handOver_->notify = [this, context = context_.get()] {
        // A word already queued covers this one: its drain takes in every message posted before it
        // runs.
        if (wordQueued_)
            return;
        wordQueued_ = true;
        QMetaObject::invokeMethod(
            context,
            [this] {
                {
                    std::lock_guard lock(handOver_->mutex);
                    // Cleared before the drain, so a notify that comes during the drain queues a
                    // fresh word instead of being lost.
                    wordQueued_ = false;
                }
                drain();
            },
            Qt::QueuedConnection);
    };
}

GstPreListen::~GstPreListen() {
    {
        std::lock_guard lock(handOver_->mutex);
        // Emptied first, so no streaming thread queues another drain on this object while it is
        // torn down.
        handOver_->notify = nullptr;
    }
    if (!runtime_)
        return;
    runtime_->setOnStuck(nullptr);
    player_.reset();
    if (!runtime_->finish()) {
        qCWarning(lcPlayback, "the media framework did not finish pre-listen in time");
        // A runtime that did not finish is handed to keepRuntimeForever and never destroyed.
        keepRuntimeForever(std::move(runtime_));
    }
}

bool GstPreListen::ensureRuntime() {
    if (runtime_)
        return true;
    if (!ensureGstInitialized())
        return false;
    runtime_ = std::make_unique<GstRuntime>(options_, /*keepToDevice=*/true);
    runtime_->setDevice(device_);
    abandonStuckPlayers(*runtime_, handOver_, context_.get(),
                        [this](GstWorker::Tag pipeline) { abandon(pipeline); });
    // Never overlapped: there is no next file.
    segues_ = std::make_shared<GstSegues>(trims_);
    return true;
}

int GstPreListen::start(const QString& fileUri, const QString& localPath, const TrackTrim& window) {
    if (device_.isEmpty())
        return MediaNoDevice;
    if (!isReadableRegularFile(localPath))
        return MediaFileNotFound;
    if (!ensureRuntime())
        return MediaUnavailable;
    // The one player is reused: the current track is unloaded before the new file loads.
    stop();
    if (!player_)
        player_ = GstPlayer::create(*runtime_, handOver_, gain_, gains_, trims_, segues_);
    if (!player_)
        return MediaUnavailable;
    // The window is recorded under this URI before the load.
    trims_->set(fileUri, window);
    player_->load(fileUri);
    player_->play();
    return MediaOk;
}

void GstPreListen::stop() {
    if (!player_)
        return;
    player_->drain();
    // Back to READY: no stream is left on the headphones' sink.
    if (player_->isLoaded())
        player_->unload();
}

std::optional<qint64> GstPreListen::positionMs() {
    drain();
    // Drains first, so a pipeline that just failed or ended reports no position.
    if (!player_ || !player_->isLoaded() || player_->mode() != MediaMode::Playing)
        return std::nullopt;
    return player_->positionMs();
}

void GstPreListen::setOutput(const QString& device) {
    device_ = device;
    if (runtime_)
        runtime_->setDevice(device);
    // With no device start refuses with MediaNoDevice, so whatever plays is stopped now.
    if (device.isEmpty())
        stop();
}

void GstPreListen::setVolume(double gain) {
    // Held to 0..1: a gain of 1.4 becomes 1.0, and -0.2 becomes 0.0.
    gain_ = std::clamp(gain, 0.0, 1.0);
    if (player_)
        player_->setVolume(gain_);
}

void GstPreListen::drain() {
    if (player_ && !player_->drain() && player_->isLoaded())
        player_->unload();
}

void GstPreListen::abandon(std::uint64_t pipeline) {
    // Only the current player's pipeline is abandoned; a tag of any other pipeline is ignored.
    if (!player_ || player_->pipelineTag() != pipeline)
        return;
    player_->abandon();
    player_.reset();
}

} // namespace tunegrid
