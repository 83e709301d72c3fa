/*
 * Draws the LED bar: an etched grey frame whose top line is broken by the caption, with LEDs at
 * the given places shown lit or dark as the chaser reports. The setters store their value and call
 * update(), so all drawing happens in paintEvent. setCaption also tells screen readers of the new
 * name and announces each non-empty caption. The lit and dark LED pictures are cached and drawn
 * again only after a size change or on a different pixel ratio.
 */
#include "ui/main/AmpFrame.h"

#include "ui/common/Palette.h"
#include "ui/main/AccessibleWidgets.h"

#include <QPainter>

namespace tunegrid {

AmpFrame::AmpFrame(const LedChaser& chaser, QWidget* parent) : QWidget(parent), chaser_(chaser) {
    setBackground(this, colours::kFrameBack);
}

void AmpFrame::setCaption(const QString& caption) {
    // An unchanged caption returns early, so screen readers are not told again and nothing
    // repaints.
    if (caption == caption_)
        return;
    caption_ = caption;
    accessibility::nameChanged(this);
    if (!caption.isEmpty())
        accessibility::announce(this, QStringLiteral("Now playing: ") + caption);
    update();
}

void AmpFrame::setLedPositions(std::vector<QPoint> positions) {
    leds_ = std::move(positions);
    update();
}

void AmpFrame::setLedSize(QSize size) {
    ledSize_ = size;
    // Clearing both cached LEDs makes ledPicture draw them again at the new size on the next
    // paint.
    litLed_ = QPixmap();
    darkLed_ = QPixmap();
    update();
}

const QPixmap& AmpFrame::ledPicture(bool lit) {
    QPixmap& picture = lit ? litLed_ : darkLed_;
    const qreal ratio = devicePixelRatioF();
    // With a pixel ratio of 2 and the 12x13 size, the pixmap is 24x26 pixels and is drawn in a
    // 12x13 space.
    if (picture.isNull() || picture.devicePixelRatio() != ratio) {
        picture = QPixmap((QSizeF(ledSize_) * ratio).toSize());
        picture.setDevicePixelRatio(ratio);
        picture.fill(Qt::transparent);
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing, true);
        QPen border(Qt::black);
        border.setWidth(2);
        painter.setPen(border);
        painter.setBrush(colourOf(lit ? colours::kLedLit : colours::kLedDark));
        // Inset by a pixel so the 2-pixel border, centred on the ellipse's edge, stays inside the
        // pixmap.
        painter.drawEllipse(QRectF(QPointF(0, 0), QSizeF(ledSize_)).adjusted(1, 1, -1, -1));
    }
    return picture;
}

void AmpFrame::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QFontMetrics fm(font());
    // The frame's top line is lowered to the middle of the caption's text height.
    const int captionMiddle = fm.height() / 2;

    // An etched frame line, broken where the caption stands, as a captioned frame draws it.
    const QRect box = rect().adjusted(0, captionMiddle, -1, -1);
    const QColor shadow = colourOf(colours::kFrameBack).darker(160);
    const QColor light = colourOf(colours::kFrameBack).lighter(150);
    painter.setPen(shadow);
    painter.drawRect(box.adjusted(0, 0, -1, -1));
    painter.setPen(light);
    painter.drawRect(box.adjusted(1, 1, 0, 0));

    if (!caption_.isEmpty()) {
        const int textWidth = fm.horizontalAdvance(caption_);
        // The gap starts 8 pixels in and is the text's width plus 4, but never runs past 8 pixels
        // from the right edge; a longer caption is elided.
        const QRect textRect(8, 0, std::min(textWidth + 4, width() - 16), fm.height());
        painter.fillRect(textRect, colourOf(colours::kFrameBack));
        painter.setPen(colourOf(colours::kFrameCaption));
        painter.drawText(textRect.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                         fm.elidedText(caption_, Qt::ElideRight, textRect.width() - 2));
    }

    // An empty LED size draws no LEDs.
    if (ledSize_.isEmpty())
        return;
    for (int i = 0; i < int(leds_.size()); ++i)
        painter.drawPixmap(leds_[i], ledPicture(chaser_.isLit(i)));
}

} // namespace tunegrid
