#include "playback/gst/GstMediaEngine.h"

#include "core/ThreadCheck.h"
#include "playback/BlankFreePath.h"
#include "playback/Logging.h"
#include "playback/gst/GstPlayer.h"
#include "playback/gst/GstPreListen.h"
#include "playback/gst/GstRuntime.h"
#include "playback/gst/GstTrackGain.h"

#include <QObject>
#include <QTimer>

#include <algorithm>
#include <map>
#include <vector>

namespace tunegrid {

namespace {

class GstMediaEngine final : public MediaEngine {
public:
    explicit GstMediaEngine(GstEngineOptions options)
        : available_(ensureGstInitialized()),
          runtime_(std::make_unique<GstRuntime>(std::move(options))),
          handOver_(std::make_shared<GstHandOver>()),
          preListen_(std::make_unique<GstPreListen>(runtime_->options(), trackGains_)),
          context_(std::make_unique<QObject>()) {
        // Often enough that a pause follows its fade within a few milliseconds of it being heard.
        ticks_.setInterval(5);
        QObject::connect(&ticks_, &QTimer::timeout, context_.get(), [this] { tick(); });
        // Streaming threads post the word of an end to the thread that made the engine. One
        // word on its way is enough, as it drains all that came before it: a word for every
        // stream start would pile up in the queue for as long as that thread turns no loop.
        // Called under the hand-over's mutex, which guards `endWordQueued_`.
        handOver_->notify = [context = context_.get(), this] {
            if (endWordQueued_)
                return;
            endWordQueued_ = true;
            QMetaObject::invokeMethod(
                context, [this] { endSeen(); }, Qt::QueuedConnection);
        };
        abandonStuckPlayers(*runtime_, handOver_, context_.get(),
                            [this](GstWorker::Tag pipeline) { abandon(pipeline); });
    }
    ~GstMediaEngine() override {
        {
            // After this no streaming thread posts to the context, which then goes with its
            // queue.
            std::lock_guard lock(handOver_->mutex);
            handOver_->notify = nullptr;
        }
        runtime_->setOnStuck(nullptr);
        preListen_.reset();
        // Their pipelines are taken down on the worker, which gets a bounded time for it: quitting
        // never hangs on a framework that does not return.
        devices_.clear();
        idle_.clear();
        if (!runtime_->finish()) {
            qCWarning(lcPlayback, "the media framework did not finish in time; left as it is");
            keepRuntimeForever(std::move(runtime_));
        }
    }

    int open(const QString& alias, const QString& fileUri, const QString& localPath) override {
        owner_.check();
        drainAll();
        return openDevice(alias, fileUri, localPath);
    }
    int play(const QString& alias) override {
        return withPlayer(alias, [](GstPlayer& p) { p.play(); });
    }
    int stop(const QString& alias) override {
        return withPlayer(alias, [](GstPlayer& p) { p.stop(); });
    }
    int pause(const QString& alias) override {
        const int rc = withPlayer(alias, [](GstPlayer& p) { p.pause(); });
        watchTicks();
        return rc;
    }
    int resume(const QString& alias) override {
        return withPlayer(alias, [](GstPlayer& p) { p.resume(); });
    }
    int pauseAt(const QString& alias, qint64 positionMs) override {
        return withPlayer(alias, [positionMs](GstPlayer& p) { p.holdAt(positionMs); });
    }
    int closeAll() override {
        owner_.check();
        drainAll();
        if (devices_.empty())
            return MediaNoDevice;
        while (!devices_.empty())
            close(devices_.begin());
        return MediaOk;
    }

    int deviceId(const QString& alias) override {
        owner_.check();
        drainAll();
        const auto it = devices_.find(alias);
        return it == devices_.end() ? 0 : it->second.id;
    }
    std::optional<MediaMode> mode(const QString& alias) override {
        GstPlayer* player = playerOf(alias);
        return player ? std::optional(player->mode()) : std::nullopt;
    }
    std::optional<qint64> positionMs(const QString& alias) override {
        GstPlayer* player = playerOf(alias);
        return player ? std::optional<qint64>(player->positionMs()) : std::nullopt;
    }
    std::optional<qint64> lengthMs(const QString& alias) override {
        GstPlayer* player = playerOf(alias);
        if (!player)
            return std::nullopt;
        return player->lengthMs().value_or(kUnknownLength);
    }

    void setEndListener(std::function<void()> listener) override {
        owner_.check();
        endListener_ = std::move(listener);
    }

    void prepareNext(const QString& fileUri) override {
        owner_.check();
        segues_->named(fileUri);
        std::shared_ptr<GstHandedFile> unwanted;
        {
            std::lock_guard lock(handOver_->mutex);
            unwanted = handOver_->name(fileUri);
        }
        if (unwanted && runtime_->options().onHandedUnwanted)
            runtime_->options().onHandedUnwanted(unwanted->uri, unwanted->dropped());
        handOver_->named.notify_all();
        drainAll();
        // A track the stream went on to that nobody took and that is no longer wanted.
        for (const auto& player : idle_)
            if (player->carried() != fileUri)
                player->releaseCarried();
    }

    void setVolume(double gain) override {
        owner_.check();
        gain_ = std::clamp(gain, 0.0, 1.0);
        for (const auto& player : idle_)
            player->setVolume(gain_);
        for (const auto& [alias, device] : devices_)
            device.player->setVolume(gain_);
    }

    std::optional<StereoLevel> levels() override {
        owner_.check();
        drainAll();
        for (const auto& [alias, device] : devices_)
            if (auto level = device.player->levels())
                return level;
        return std::nullopt;
    }

    void setTrackGain(const QString& fileUri, const TrackGain& gain) override {
        owner_.check();
        trackGains_->set(fileUri, gain);
    }

    void setTrim(const QString& fileUri, const TrackTrim& trim) override {
        owner_.check();
        trims_->set(fileUri, trim);
    }
    int fadeOut(const QString& alias, int ms) override {
        return withPlayer(alias, [ms](GstPlayer& p) { p.fadeOut(ms); });
    }
    bool fadeHeard(const QString& alias) override {
        GstPlayer* player = playerOf(alias);
        return !player || player->fadeHeard();
    }
    void setSegue(int ms) override {
        owner_.check();
        segues_->setMs(std::max(ms, 0));
    }

    void setOutputDevice(const QString& deviceName) override {
        owner_.check();
        runtime_->setDevice(deviceName);
    }
    int preListen(const QString& fileUri, const QString& localPath,
                  const TrackTrim& window) override {
        owner_.check();
        return preListen_->start(fileUri, localPath, window);
    }
    void stopPreListen() override {
        owner_.check();
        preListen_->stop();
    }
    std::optional<qint64> preListenPositionMs() override {
        owner_.check();
        return preListen_->positionMs();
    }
    void setPreListenOutput(const QString& deviceName) override {
        owner_.check();
        preListen_->setOutput(deviceName);
    }
    void setPreListenVolume(double gain) override {
        owner_.check();
        preListen_->setVolume(gain);
    }

    void warmUp(const QStringList& fileUris) override {
        owner_.check();
        if (!available_)
            return;
        // First the decoders of every kind of file: one loaded after the player's run could
        // change the registry, and the player's pipeline would sort its lists anew at the first
        // click.
        runtime_->post([fileUris] { warmMediaFramework(fileUris); });
        if (idle_.empty() && devices_.empty()) {
            if (auto player =
                    GstPlayer::create(*runtime_, handOver_, gain_, trackGains_, trims_, segues_)) {
                if (!fileUris.isEmpty())
                    player->warm(fileUris.front());
                idle_.push_back(std::move(player));
            }
        }
    }

private:
    struct Device {
        int id = 0;
        std::unique_ptr<GstPlayer> player;
    };

    // The player of an open device, after what its pipeline said since the last call was seen.
    GstPlayer* playerOf(const QString& alias) {
        owner_.check();
        drainAll();
        const auto it = devices_.find(alias);
        return it == devices_.end() ? nullptr : it->second.player.get();
    }
    template <typename Action> int withPlayer(const QString& alias, Action action) {
        GstPlayer* player = playerOf(alias);
        if (!player)
            return MediaNoDevice;
        action(*player);
        return MediaOk;
    }

    int openDevice(const QString& alias, const QString& uri, const QString& localPath) {
        if (devices_.count(alias))
            return MediaAliasInUse;
        // Checked here too, not only by the caller's path form: a FIFO or device node would
        // hold the pipeline's source open forever.
        if (!isReadableRegularFile(localPath))
            return MediaFileNotFound;
        if (!available_)
            return MediaUnavailable;
        bool carriedWasDropped = false;
        {
            std::lock_guard lock(handOver_->mutex);
            carriedWasDropped = handOver_->droppedUnheard(uri);
        }
        // A stream that went on to this file after the queue had dropped it plays nothing: the
        // file opens afresh.
        if (carriedWasDropped)
            for (const auto& idle : idle_)
                if (idle->carried() == uri)
                    idle->releaseCarried();
        std::unique_ptr<GstPlayer> player = takeIdle(uri);
        if (!player)
            return MediaUnavailable;
        {
            std::lock_guard lock(handOver_->mutex);
            handOver_->opened(uri);
        }
        player->load(uri);
        devices_[alias] = Device{nextId_++, std::move(player)};
        return MediaOk;
    }

    // The player whose stream already went on to `uri`, else one with nothing to carry on, else a
    // new one.
    std::unique_ptr<GstPlayer> takeIdle(const QString& uri) {
        auto best = idle_.end();
        for (auto it = idle_.begin(); it != idle_.end(); ++it) {
            if ((*it)->carried() == uri || best == idle_.end() ||
                ((*best)->carried() != uri && (*best)->carried().size() > (*it)->carried().size()))
                best = it;
        }
        if (best == idle_.end())
            return GstPlayer::create(*runtime_, handOver_, gain_, trackGains_, trims_, segues_);
        std::unique_ptr<GstPlayer> player = std::move(*best);
        idle_.erase(best);
        return player;
    }

    void close(std::map<QString, Device>::iterator it) {
        std::unique_ptr<GstPlayer> player = std::move(it->second.player);
        devices_.erase(it);
        player->unload();
        idle_.push_back(std::move(player));
    }

    // A device whose pipeline failed (the file turned out unplayable, the output broke) is
    // closed, as an open that fails leaves no device behind.
    void drainAll() {
        for (auto it = devices_.begin(); it != devices_.end();) {
            auto next = std::next(it);
            if (!it->second.player->drain())
                close(it);
            it = next;
        }
        for (const auto& player : idle_)
            player->drain();
    }

    // A pause waits for its fade to be heard: the players are looked at until none waits.
    void watchTicks() {
        if (ticks_.isActive())
            return;
        for (const auto& [alias, device] : devices_)
            if (device.player->wantsTicks()) {
                ticks_.start();
                return;
            }
    }
    void tick() {
        bool waiting = false;
        for (const auto& [alias, device] : devices_) {
            device.player->tick();
            waiting = waiting || device.player->wantsTicks();
        }
        if (!waiting)
            ticks_.stop();
    }

    // The player of that pipeline is given up. An open device goes on with a fresh one on the
    // same file, played if it was: the click that met the stuck state change still sounds.
    void abandon(GstWorker::Tag pipeline) {
        for (auto& [alias, device] : devices_) {
            if (device.player->pipelineTag() != pipeline)
                continue;
            const QString uri = device.player->uri();
            const bool playing = device.player->mode() == GstPlayer::Mode::Playing;
            device.player->abandon();
            device.player =
                GstPlayer::create(*runtime_, handOver_, gain_, trackGains_, trims_, segues_);
            if (device.player) {
                device.player->load(uri);
                if (playing)
                    device.player->play();
            } else {
                const QString gone = alias;
                devices_.erase(gone);
            }
            if (endListener_)
                endListener_();
            return;
        }
        for (auto it = idle_.begin(); it != idle_.end(); ++it) {
            if ((*it)->pipelineTag() == pipeline) {
                (*it)->abandon();
                idle_.erase(it);
                return;
            }
        }
    }

    void endSeen() {
        {
            // Before the drain: a word posted from here on is about something not drained yet.
            std::lock_guard lock(handOver_->mutex);
            endWordQueued_ = false;
        }
        drainAll();
        if (endListener_)
            endListener_();
    }

    const bool available_;
    std::unique_ptr<GstRuntime> runtime_;
    std::shared_ptr<GstHandOver> handOver_;
    const std::shared_ptr<GstTrackGains> trackGains_ = std::make_shared<GstTrackGains>();
    const std::shared_ptr<GstTrims> trims_ = std::make_shared<GstTrims>();
    const std::shared_ptr<GstSegues> segues_ = std::make_shared<GstSegues>(trims_);
    std::unique_ptr<GstPreListen> preListen_;
    std::unique_ptr<QObject> context_;
    QTimer ticks_;
    std::function<void()> endListener_;
    double gain_ = 1.0;
    // After runtime_: closed before its worker ends (the destructor does so explicitly).
    std::vector<std::unique_ptr<GstPlayer>> idle_;
    std::map<QString, Device> devices_;
    int nextId_ = 1;
    bool endWordQueued_ = false; // under handOver_->mutex
    // Its devices and players are its own thread's alone; the streaming threads reach it only
    // through the hand-over and the players' inboxes.
    ThreadCheck owner_{"the thread that made the media engine"};
};

} // namespace

std::unique_ptr<MediaEngine> createGstMediaEngine(GstEngineOptions options) {
    return std::make_unique<GstMediaEngine>(std::move(options));
}

std::unique_ptr<MediaEngine> createGstMediaEngine() {
    return createGstMediaEngine(GstEngineOptions{});
}

} // namespace tunegrid
