#include "playback/gst/GstOutputDevices.h"

namespace tunegrid {

namespace {

// Lists nothing yet.
class GstOutputDevices final : public OutputDevices {
public:
    void start() override {}
    bool known() const override { return false; }
    QList<OutputDevice> devices() const override { return {}; }
};

} // namespace

std::unique_ptr<OutputDevices> createGstOutputDevices() {
    return std::make_unique<GstOutputDevices>();
}

} // namespace tunegrid
