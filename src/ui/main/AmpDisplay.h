#pragma once

#include "ui/grid/AmpReadoutsClock.h"

#include <QObject>

#include <functional>
#include <memory>

namespace tunegrid {

class frmMain;
class KnobDial;
class MediaChannel;
class MeterDial;
class PlateDial;
class Transport;

// The amplifier's moving parts on the main window: the meters, the name plate and the volume
// knob laid over its picture, driven by the readouts clock, and the knob's turns handed to the
// transport. Runs while the picture is in sight.
class AmpDisplay : public QObject, public AmpReadoutsView {
    Q_OBJECT
public:
    // `nowMs` as for AmpReadoutsClock. Must go before the window, the channel and the transport
    // do.
    AmpDisplay(frmMain& window, MediaChannel& channel, Transport& transport,
               std::function<qint64()> nowMs = {});
    ~AmpDisplay() override;

    AmpReadoutsClock& clock() { return *clock_; }
    MeterDial* meter(int side) const { return meters_[side]; }
    PlateDial* plate() const { return plate_; }
    KnobDial* knob() const { return knob_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showNeedles(double left, double right) override;
    void showPlate(PlateFace face, const QString& text) override;
    void showVolume(int percent) override;

    frmMain& window_;
    MeterDial* meters_[2] = {};
    PlateDial* plate_ = nullptr;
    KnobDial* knob_ = nullptr;
    std::unique_ptr<AmpReadoutsClock> clock_;
};

} // namespace tunegrid
