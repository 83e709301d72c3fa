#pragma once

#include "FakeCueView.h"

#include <QTimer>

// The view with a real poll timer: the channel and the tick switch it as on the main window.
class TimedCueView : public FakeCueView {
public:
    QTimer poll;
    void setPollTimerEnabled(bool enabled) override {
        FakeCueView::setPollTimerEnabled(enabled);
        if (enabled && !poll.isActive())
            poll.start();
        else if (!enabled)
            poll.stop();
    }
};
