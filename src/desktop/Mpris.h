#pragma once

#include "desktop/MprisControl.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>

namespace tunegrid {

// Tunegrid as an MPRIS media player on the session bus, so that media keys and desktop player
// controls reach it. Watches the program's state and announces changes of status, track and
// volume.
class MprisService : public QObject {
    Q_OBJECT
public:
    // How often the state is compared with what was last announced; the poll tick's pace.
    static constexpr int kWatchIntervalMs = 200;

    explicit MprisService(MprisControl& control, QObject* parent = nullptr);
    ~MprisService() override;

    // Registers on the session bus. Where there is none, returns false and stays silent.
    bool start();
    bool isRegistered() const { return !serviceName_.isEmpty(); }
    // org.mpris.MediaPlayer2.tunegrid, or with an instance suffix when that name is taken.
    QString serviceName() const { return serviceName_; }

    // Whether this process was given a session bus to talk to. Without one, asking Qt for it
    // could start a bus of its own for the X display, which would outlive the program.
    static bool sessionBusConfigured();

    // Compares the state with what was last announced and sends PropertiesChanged for what
    // differs; run by the watch timer.
    void announceChanges();

private:
    MprisControl& control_;
    std::unique_ptr<QObject> object_; // carries the two adaptors
    QString serviceName_;
    QTimer watch_;

    mpris::PlayerState told_; // what was last announced
};

} // namespace tunegrid
