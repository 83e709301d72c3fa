#include "ui/main/AmpDisplay.h"

#include "playback/Transport.h"
#include "ui/common/PictureBox.h"
#include "ui/main/AmpDials.h"
#include "ui/main/frmMain.h"

#include <QEvent>
#include <QSvgRenderer>

namespace tunegrid {

AmpDisplay::AmpDisplay(frmMain& window, MediaChannel& channel, Transport& transport,
                       std::function<qint64()> nowMs)
    : window_(window) {
    PictureBox* amp = window.ampPicture();
    // The dials are parts of the amplifier's picture: they draw with the picture the control
    // beneath them reads, so that it is read once.
    QSvgRenderer& picture = amp->renderer();
    meters_[0] = new MeterDial(picture, 0, amp);
    meters_[1] = new MeterDial(picture, 1, amp);
    plate_ = new PlateDial(picture, amp);
    knob_ = new KnobDial(picture, amp);
    clock_ = std::make_unique<AmpReadoutsClock>(channel, transport, *this, std::move(nowMs));

    connect(knob_, &KnobDial::stepped, &transport, &Transport::stepVolume);
    connect(knob_, &KnobDial::dragged, &transport, &Transport::setVolume);
    // A track starts, ends or is stopped: the poll timer is switched, or its tick sees it.
    connect(&window, &frmMain::pollTimerSwitched, clock_.get(), &AmpReadoutsClock::sync);
    connect(&window.pollTimer(), &QTimer::timeout, clock_.get(), &AmpReadoutsClock::sync);
    amp->installEventFilter(this);
    clock_->setShown(amp->isVisible());
}

AmpDisplay::~AmpDisplay() {
    window_.ampPicture()->removeEventFilter(this);
    clock_.reset();
    // The dials draw with this picture; the window outlives this display.
    delete knob_;
    delete plate_;
    delete meters_[1];
    delete meters_[0];
}

bool AmpDisplay::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_.ampPicture()) {
        switch (event->type()) {
        case QEvent::Resize:
            for (AmpDial* dial :
                 {static_cast<AmpDial*>(meters_[0]), static_cast<AmpDial*>(meters_[1]),
                  static_cast<AmpDial*>(plate_), static_cast<AmpDial*>(knob_)})
                dial->place();
            break;
        case QEvent::Show:
            clock_->setShown(true);
            break;
        case QEvent::Hide:
            clock_->setShown(false);
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

void AmpDisplay::showNeedles(double left, double right) {
    meters_[0]->setDeflection(left);
    meters_[1]->setDeflection(right);
}

void AmpDisplay::showPlate(PlateFace face, const QString& text) {
    plate_->setFace(face, text);
}

void AmpDisplay::showVolume(int percent) {
    knob_->setPercent(percent);
}

} // namespace tunegrid
