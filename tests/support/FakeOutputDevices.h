#pragma once

#include "playback/OutputDevices.h"

// A sound server's list of outputs that a test sets: each `set` is one change, announced at
// once, as the real watch does.
class FakeOutputDevices : public tunegrid::OutputDevices {
public:
    bool started = false;
    bool isKnown = false;
    QList<tunegrid::OutputDevice> list;

    void start() override { started = true; }
    bool known() const override { return isKnown; }
    QList<tunegrid::OutputDevice> devices() const override { return list; }

    void set(QList<tunegrid::OutputDevice> devices) {
        list = std::move(devices);
        isKnown = true;
        Q_EMIT changed();
    }
};
