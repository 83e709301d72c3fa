#pragma once

#include "playback/ChannelView.h"

#include <QList>

// Records what the media channel does to the main window.
class FakeChannelView : public tunegrid::ChannelView {
public:
    bool pollTimerEnabled = false;
    QList<bool> timerSwitches; // every setPollTimerEnabled, in order
    QList<int> hiddenFrames;   // every hideCdFrame, in order

    void setPollTimerEnabled(bool enabled) override {
        pollTimerEnabled = enabled;
        timerSwitches << enabled;
    }
    void hideCdFrame(int frame) override { hiddenFrames << frame; }
};
