#pragma once

#include <QList>
#include <QObject>
#include <QString>

namespace tunegrid {

// One audio output the sound server offers: `name` is the sink's stable name (what the settings
// keep, as the server lists it), `description` the name people know it by.
struct OutputDevice {
    QString name;
    QString description;

    friend bool operator==(const OutputDevice&, const OutputDevice&) = default;
};

// The outputs the sound server offers, kept current as they come, go and are renamed. Lives on
// the GUI thread; `changed` arrives there.
class OutputDevices : public QObject {
    Q_OBJECT
public:
    ~OutputDevices() override = default;

    // Starts watching; before this, and where no sound server lists its outputs, the list is
    // empty and unknown.
    virtual void start() = 0;
    // Whether the list has been read from a sound server at least once.
    virtual bool known() const = 0;
    // In the server's order.
    virtual QList<OutputDevice> devices() const = 0;

Q_SIGNALS:
    void changed();
};

} // namespace tunegrid
