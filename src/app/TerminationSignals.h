#pragma once

#include "core/UniqueFd.h"

#include <QObject>

class QSocketNotifier;

namespace tunegrid {

// Turns SIGTERM and SIGINT into a Qt signal on the GUI thread. The handler only writes one byte
// into a socket pair; everything else happens when the event loop reads it.
class TerminationSignals : public QObject {
    Q_OBJECT
public:
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;
    // False when the socket pair or the handlers could not be set up.
    bool isActive() const { return notifier_ != nullptr; }

Q_SIGNALS:
    void terminationRequested(int signalNumber);

private:
    void readPending();
    UniqueFd readEnd_;
    UniqueFd writeEnd_;
    QSocketNotifier* notifier_ = nullptr;
};

} // namespace tunegrid
