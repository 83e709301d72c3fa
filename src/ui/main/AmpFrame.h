#pragma once

#include "ui/common/LedChaser.h"

#include <QPixmap>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QWidget>

#include <vector>

namespace tunegrid {

// The LED bar `fraAmp`: a grey frame whose caption names the playing track, with the 25 LEDs of
// the chaser inside. It only draws; the chaser and the places of the LEDs are given to it.
class AmpFrame : public QWidget {
    Q_OBJECT
public:
    AmpFrame(const LedChaser& chaser, QWidget* parent);

    QString caption() const { return caption_; }
    void setCaption(const QString& caption);

    // LED top-left corners inside the frame, in pixels, and their common size.
    void setLedPositions(std::vector<QPoint> positions);
    const std::vector<QPoint>& ledPositions() const { return leds_; }
    void setLedSize(QSize size);
    QSize ledSize() const { return ledSize_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    // One LED drawn lit or dark at the current size. The chaser repaints the bar five times a
    // second; copying two pictures costs far less than drawing 25 smoothed circles each time.
    const QPixmap& ledPicture(bool lit);

    const LedChaser& chaser_;
    QString caption_;
    std::vector<QPoint> leds_;
    QSize ledSize_{12, 13};
    QPixmap litLed_;
    QPixmap darkLed_;
};

} // namespace tunegrid
