/*
 * Hands out the media layer's engine, probe, loudness meter and output list. The meter and the
 * output list are wrappers that call mediaLayer() only at their first measure() or start(), so
 * building them loads nothing. Without the layer, the engine plays nothing, the probe is null, the
 * meter gives no measure, and the list stays empty and not known.
 */
#include "app/MediaLayerUse.h"

#include "playback/MediaLayer.h"
#include "playback/UnavailableMediaEngine.h"

namespace tunegrid {

namespace {

class FirstUseLoudnessMeter final : public LoudnessMeter {
public:
    std::optional<LoudnessMeasure> measure(const QString& localPath,
                                           const std::atomic<bool>& cancel) override {
        // Asked only once: a missing layer is not looked up again, and each later measurement then
        // returns nothing.
        if (!asked_) {
            asked_ = true;
            if (const MediaLayer* layer = mediaLayer())
                real_ = layer->loudnessMeter();
        }
        return real_ ? real_->measure(localPath, cancel) : std::nullopt;
    }

private:
    bool asked_ = false;
    std::unique_ptr<LoudnessMeter> real_;
};

class FirstUseOutputDevices final : public OutputDevices {
public:
    void start() override {
        if (asked_)
            return;
        asked_ = true;
        const MediaLayer* layer = mediaLayer();
        if (!layer)
            return;
        real_ = layer->outputDevices();
        // Forwarded so that watchers connected to this wrapper before start() hear the real list's
        // changes.
        connect(real_.get(), &OutputDevices::changed, this, &OutputDevices::changed);
        real_->start();
    }
    bool known() const override { return real_ && real_->known(); }
    QList<OutputDevice> devices() const override {
        return real_ ? real_->devices() : QList<OutputDevice>{};
    }

private:
    bool asked_ = false;
    std::unique_ptr<OutputDevices> real_;
};

} // namespace

std::unique_ptr<MediaEngine> layerMediaEngine() {
    const MediaLayer* layer = mediaLayer();
    if (!layer)
        return std::make_unique<UnavailableMediaEngine>();
    return layer->engine();
}

std::unique_ptr<MediaProbe> layerMediaProbe() {
    const MediaLayer* layer = mediaLayer();
    return layer ? layer->probe() : nullptr;
}

std::unique_ptr<LoudnessMeter> layerLoudnessMeter() {
    return std::make_unique<FirstUseLoudnessMeter>();
}

std::unique_ptr<OutputDevices> layerOutputDevices() {
    return std::make_unique<FirstUseOutputDevices>();
}

} // namespace tunegrid
