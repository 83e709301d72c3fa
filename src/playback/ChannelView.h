#pragma once

namespace tunegrid {

// What the media channel touches of the main window: the poll timer and the CD pictures.
class ChannelView {
public:
    virtual ~ChannelView() = default;
    virtual void setPollTimerEnabled(bool enabled) = 0;
    virtual void hideCdFrame(int frame) = 0;
};

} // namespace tunegrid
