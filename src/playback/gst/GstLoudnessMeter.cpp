#include "playback/gst/GstLoudnessMeter.h"

namespace tunegrid {

namespace {

// Placeholder until the decoder lands: every file reads as undecodable, so it plays as it is.
class PlaceholderMeter final : public LoudnessMeter {
public:
    std::optional<LoudnessMeasure> measure(const QString&, const std::atomic<bool>&) override {
        return LoudnessMeasure{};
    }
};

} // namespace

std::unique_ptr<LoudnessMeter> createGstLoudnessMeter() {
    return std::make_unique<PlaceholderMeter>();
}

} // namespace tunegrid
