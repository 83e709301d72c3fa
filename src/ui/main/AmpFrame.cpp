#include "ui/main/AmpFrame.h"

#include "ui/main/Controls.h"

#include <QPainter>

namespace tunegrid {

AmpFrame::AmpFrame(const LedChaser& chaser, QWidget* parent) : QWidget(parent), chaser_(chaser) {
    setBackground(this, colours::kFrameBack);
}

void AmpFrame::setCaption(const QString& caption) {
    if (caption == caption_)
        return;
    caption_ = caption;
    update();
}

void AmpFrame::setLedPositions(std::vector<QPoint> positions) {
    leds_ = std::move(positions);
    update();
}

void AmpFrame::setLedSize(QSize size) {
    ledSize_ = size;
    update();
}

void AmpFrame::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QFontMetrics fm(font());
    const int captionMiddle = fm.height() / 2;

    // An etched frame line, broken where the caption stands, as a captioned frame draws it.
    const QRect box = rect().adjusted(0, captionMiddle, -1, -1);
    const QColor shadow = colourFromBgr(colours::kFrameBack).darker(160);
    const QColor light = colourFromBgr(colours::kFrameBack).lighter(150);
    painter.setPen(shadow);
    painter.drawRect(box.adjusted(0, 0, -1, -1));
    painter.setPen(light);
    painter.drawRect(box.adjusted(1, 1, 0, 0));

    if (!caption_.isEmpty()) {
        const int textWidth = fm.horizontalAdvance(caption_);
        const QRect textRect(8, 0, std::min(textWidth + 4, width() - 16), fm.height());
        painter.fillRect(textRect, colourFromBgr(colours::kFrameBack));
        painter.setPen(colourFromBgr(colours::kFrameCaption));
        painter.drawText(textRect.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                         fm.elidedText(caption_, Qt::ElideRight, textRect.width() - 2));
    }

    painter.setRenderHint(QPainter::Antialiasing, true);
    QPen border(Qt::black);
    border.setWidth(2);
    painter.setPen(border);
    for (int i = 0; i < int(leds_.size()); ++i) {
        const quint32 fill = chaser_.isLit(i) ? colours::kLedBright : colours::kLedDark;
        painter.setBrush(colourFromBgr(fill));
        painter.drawEllipse(QRectF(leds_[i], ledSize_).adjusted(1, 1, -1, -1));
    }
}

} // namespace tunegrid
