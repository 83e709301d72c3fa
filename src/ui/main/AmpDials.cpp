/*
 * Draws the moving parts of the amplifier picture as child widgets laid over it: two level meters
 * with needles, the name plate and the volume knob's pointer. Each AmpDial holds a rectangle in
 * the picture's own coordinates and maps it through the scale of its parent picture widget, so a
 * resize of that widget moves and stretches every dial. Parts of the SVG are rendered into pixmaps
 * cached at the dial's pixel size and dropped by forgetDrawn when that size changes. The knob
 * turns wheel notches and drags into signals and only shows the percent given to setPercent.
 */
#include "ui/main/AmpDials.h"

#include "ui/common/Palette.h"
#include "ui/common/PictureBox.h"
#include "ui/main/AccessibleWidgets.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QSvgRenderer>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace tunegrid {

namespace {

// Where the picture's moving parts are, in its own coordinates.
const QRectF kMeterGlass[2] = {QRectF(127, 25, 110, 88), QRectF(257, 25, 110, 88)};
const QPointF kMeterPivot[2] = {QPointF(182, 122), QPointF(312, 122)};
const char* const kMeterCover[2] = {"meter-cover-left", "meter-cover-right"};
constexpr double kNeedleFrom = 20; // the needle's ends, from its pivot
constexpr double kNeedleTo = 62;
constexpr double kNeedleWidth = 1.4;
const QRectF kPlate(388, 22, 128, 44);
constexpr double kPlateRadius = 3;
const QRectF kKnobWell(538, 44, 104, 104);
const QPointF kKnobCentre(590, 96);
constexpr double kPointerRadius = 30;
constexpr double kPointerSize = 3.6;

// A point `radius` from `centre` at `degrees` clockwise from straight up.
QPointF onCircle(QPointF centre, double radius, double degrees) {
    // Screen y grows downwards, hence the minus: 90 degrees at radius 30 from (590, 96) lands at
    // (620, 96), 0 degrees at (590, 66).
    const double a = qDegreesToRadians(degrees);
    return centre + QPointF(radius * std::sin(a), -radius * std::cos(a));
}

} // namespace

AmpPictureScale AmpPictureScale::of(const QWidget& picture) {
    return {picture.width() / kWidth, picture.height() / kHeight};
}

AmpDial::AmpDial(QSvgRenderer& picture, const QRectF& area, QWidget* ampPicture)
    : QWidget(ampPicture), picture_(picture), area_(area) {
    place();
}

AmpPictureScale AmpDial::scale() const {
    return parentWidget() ? AmpPictureScale::of(*parentWidget()) : AmpPictureScale{};
}

void AmpDial::place() {
    const QSize pictureSize = parentWidget() ? parentWidget()->size() : QSize();
    // Nothing is redone unless the picture widget's size changed since the last placement.
    if (pictureSize == pictureSize_)
        return;
    pictureSize_ = pictureSize;
    // toAlignedRect rounds outwards to whole pixels, so the dial covers all of its scaled area.
    setGeometry(scale().map(area_).toAlignedRect());
    forgetDrawn();
}

QPointF AmpDial::local(QPointF picturePoint) const {
    return scale().map(picturePoint) - QPointF(pos());
}

const QPixmap& AmpDial::element(const QString& id, QPixmap& cache) const {
    const qreal ratio = devicePixelRatioF();
    const QSize pixels = (QSizeF(size()) * ratio).toSize();
    // The cache holds one element; each caller passes the pixmap it keeps for its element id. It
    // is redrawn only when the pixel size or device pixel ratio changed.
    if (cache.size() == pixels && cache.devicePixelRatio() == ratio)
        return cache;
    cache = QPixmap(pixels);
    cache.setDevicePixelRatio(ratio);
    cache.fill(Qt::transparent);
    QPainter painter(&cache);
    const QRectF bounds = picture_.boundsOnElement(id);
    // The element is placed where it lies in the whole picture, relative to this dial, so it lines
    // up with the picture beneath.
    picture_.render(&painter, id, QRectF(local(bounds.topLeft()), local(bounds.bottomRight())));
    return cache;
}

// side must be 0 or 1: it indexes the two-entry tables of glass, pivot and cover.
MeterDial::MeterDial(QSvgRenderer& picture, int side, QWidget* ampPicture)
    : AmpDial(picture, kMeterGlass[side], ampPicture), side_(side), pivot_(kMeterPivot[side]),
      coverId_(QLatin1String(kMeterCover[side])) {
    setObjectName(side == 0 ? QStringLiteral("meterLeft") : QStringLiteral("meterRight"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void MeterDial::setDeflection(double deflection) {
    if (deflection == deflection_)
        return;
    deflection_ = deflection;
    // A move of the tip by less than half a pixel would repaint the same picture; the needle
    // coming to rest always shows.
    const AmpPictureScale s = scale();
    const double radians = qDegreesToRadians(needleDegrees(deflection) - needleDegrees(painted_));
    // The tip's arc is the angle times the needle length times the larger scale, in device pixels:
    // at scale 1 a change of 0.4 degrees moves it 0.43 pixels and is skipped, 0.5 degrees moves it
    // 0.54 and repaints. It is measured from what was last painted, so small steps add up until
    // they show.
    const double tipPixels =
        std::abs(radians) * kNeedleTo * std::max(s.sx, s.sy) * devicePixelRatioF();
    if (tipPixels >= 0.5 || (deflection == 0 && painted_ != 0))
        update();
}

void MeterDial::forgetDrawn() {
    cover_ = QPixmap();
    ground_ = QPixmap();
}

void MeterDial::paintEvent(QPaintEvent*) {
    const qreal ratio = devicePixelRatioF();
    const QSize pixels = (QSizeF(size()) * ratio).toSize();
    // A new layer size also means a new ground, fetched or drawn again below.
    if (layer_.size() != pixels || layer_.devicePixelRatio() != ratio) {
        layer_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        layer_.setDevicePixelRatio(ratio);
        ground_ = QPixmap();
    }
    // The whole picture as the picture control draws it, at its size and on its pixel grid, of
    // which this control keeps its own part: taken from what the picture control drew just
    // before it (a parent paints before its children) rather than drawn a second time.
    if (ground_.isNull())
        if (const auto* box = qobject_cast<const PictureBox*>(parentWidget()))
            ground_ = box->drawnPart(geometry());
    if (ground_.isNull()) {
        ground_ = QPixmap(pixels);
        ground_.setDevicePixelRatio(ratio);
        ground_.fill(Qt::transparent);
        QPainter ground(&ground_);
        const QSizeF whole = parentWidget() ? QSizeF(parentWidget()->size()) : QSizeF(size());
        // The whole picture, shifted back by this dial's position, puts the dial's part at its own
        // origin.
        picture_.render(&ground, QRectF(-QPointF(pos()), whole));
    }
    layer_.fill(Qt::transparent);
    {
        QPainter needle(&layer_);
        needle.setRenderHint(QPainter::Antialiasing);
        const AmpPictureScale s = scale();
        QPen pen(QColor(0x11, 0x11, 0x11), kNeedleWidth * (s.sx + s.sy) / 2);
        pen.setCapStyle(Qt::RoundCap);
        needle.setPen(pen);
        // Recorded so setDeflection measures the next move from what is on screen.
        painted_ = deflection_;
        const double degrees = needleDegrees(painted_);
        needle.drawLine(local(onCircle(pivot_, kNeedleFrom, degrees)),
                        local(onCircle(pivot_, kNeedleTo, degrees)));
        // The housing and the glass over the needle, where the needle is and as much as it is.
        needle.setCompositionMode(QPainter::CompositionMode_SourceAtop);
        needle.drawPixmap(0, 0, element(coverId_, cover_));
    }
    QPainter painter(this);
    painter.drawPixmap(0, 0, ground_);
    painter.drawImage(0, 0, layer_);
}

PlateDial::PlateDial(QSvgRenderer& picture, QWidget* ampPicture)
    : AmpDial(picture, kPlate, ampPicture) {
    setObjectName(QStringLiteral("namePlate"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void PlateDial::setFace(PlateFace face, const QString& text) {
    // Only a changed text is told to screen readers; a change of face alone just repaints.
    if (face == face_ && text == text_)
        return;
    face_ = face;
    const bool reads = text != text_;
    text_ = text;
    if (reads)
        accessibility::nameChanged(this);
    update();
}

void PlateDial::setWarningLit(bool lit) {
    if (lit == warningLit_)
        return;
    warningLit_ = lit;
    // The name face draws no plate colour, and the stop mark's colour on it does not depend on the
    // warning, so there is nothing to repaint.
    if (face_ != PlateFace::Name)
        update();
}

void PlateDial::setStopMark(bool shown) {
    if (shown == stopMark_)
        return;
    stopMark_ = shown;
    update();
}

QRectF PlateDial::stopMarkRect() const {
    // A square of 36% of the height, 5% of the width in from the left and centred upright: on a
    // plate 128 by 44 it is 15.84 wide at (6.4, 14.08).
    const double side = height() * 0.36;
    return QRectF(width() * 0.05, (height() - side) / 2, side, side);
}

void PlateDial::paintEvent(QPaintEvent*) {
    paintFace();
    if (stopMark_)
        paintStopMark();
}

void PlateDial::paintStopMark() {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // On the lit plate in the warning's text colour; on the dark one in the warning colour,
    // which the gold lettering never takes.
    painter.setBrush(colourOf(warningLit_ && face_ != PlateFace::Name ? colours::kWarningText
                                                                      : colours::kWarning));
    const QRectF mark = stopMarkRect();
    painter.drawRoundedRect(mark, mark.width() * 0.15, mark.height() * 0.15);
}

void PlateDial::paintFace() {
    if (face_ == PlateFace::Name)
        return; // the picture's own lettering shows through
    QPainter painter(this);
    if (warningLit_) {
        // The plate's own shape, as the picture's plate element rounds it.
        const AmpPictureScale s = scale();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(colourOf(colours::kWarning));
        painter.drawRoundedRect(QRectF(rect()), kPlateRadius * s.sx, kPlateRadius * s.sy);
    } else {
        painter.drawPixmap(0, 0, element(QStringLiteral("plate-blank"), blank_));
    }
    // A blank face, or a text face with no text, shows the plate alone.
    if (face_ == PlateFace::Blank || text_.isEmpty())
        return;
    painter.setRenderHint(QPainter::TextAntialiasing);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setBold(true);
    // The font is 52% of the plate height, at least 6 pixels: 23 pixels on a plate 44 high.
    font.setPixelSize(qMax(6, qRound(height() * 0.52)));
    // The text keeps clear of the stop sign, and stays centred on the plate.
    const double margin = stopMark_ ? stopMarkRect().right() + width() * 0.02 : width() * 0.07;
    const QRectF room = QRectF(rect()).adjusted(margin, 0, -margin, 0);
    const double wide = QFontMetricsF(font).horizontalAdvance(text_);
    if (wide > room.width())
        font.setPixelSize(qMax(6, int(font.pixelSize() * room.width() / wide)));
    painter.setFont(font);
    if (warningLit_) {
        // Flat and dark, for the most contrast on the bright plate.
        painter.setPen(colourOf(colours::kWarningText));
        painter.drawText(room, Qt::AlignCenter, text_);
        return;
    }
    // The lettering's gold, lit from above.
    const QFontMetricsF fm(font);
    // The gradient runs from about the top of the letters to the baseline, so the light falls the
    // same way at any font size.
    const double top = (height() - fm.height()) / 2 + fm.descent() * 0.5;
    QLinearGradient gold(0, top, 0, top + fm.ascent());
    gold.setColorAt(0, QColor(0xff, 0xf0, 0xb8));
    gold.setColorAt(0.55, QColor(0xe3, 0xb6, 0x4e));
    gold.setColorAt(1, QColor(0xa8, 0x76, 0x2a));
    painter.setPen(QPen(QBrush(gold), 1));
    painter.drawText(room, Qt::AlignCenter, text_);
}

KnobDial::KnobDial(QSvgRenderer& picture, QWidget* ampPicture)
    : AmpDial(picture, kKnobWell, ampPicture) {
    setObjectName(QStringLiteral("volumeKnob"));
    setCursor(Qt::SizeVerCursor);
}

void KnobDial::setPercent(int percent) {
    if (percent == percent_)
        return;
    percent_ = percent;
    setToolTip(QStringLiteral("Volume %1 %").arg(percent));
    accessibility::valueChanged(this, percent);
    update();
}

void KnobDial::paintEvent(QPaintEvent*) {
    // A negative percent draws no pointer.
    if (percent_ < 0)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x2a, 0x2b, 0x2e));
    const AmpPictureScale s = scale();
    // The dot sits 30 picture units from the knob's centre at the knob's angle for the percent,
    // and is an ellipse when the two scales differ.
    const QPointF dot = local(onCircle(kKnobCentre, kPointerRadius, knobDegrees(percent_)));
    painter.drawEllipse(dot, kPointerSize * s.sx, kPointerSize * s.sy);
}

void KnobDial::wheelEvent(QWheelEvent* event) {
    constexpr int kNotch = 120;
    // Deltas add up until a whole notch of 120 is reached, so a wheel sending 40 at a time steps
    // once every third event; the remainder keeps its sign, as -200 gives -1 notch and leaves -80.
    wheelRest_ += event->angleDelta().y();
    const int notches = wheelRest_ / kNotch;
    wheelRest_ -= notches * kNotch;
    if (notches != 0)
        Q_EMIT stepped(notches);
    event->accept();
}

void KnobDial::mousePressEvent(QMouseEvent* event) {
    // Other buttons are ignored, so they go on to the picture widget beneath.
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    dragging_ = true;
    dragStartY_ = event->position().y();
    // The drag is measured from where and at what percent it began, not from the last move.
    dragStartPercent_ = percent_;
    event->accept();
}

void KnobDial::mouseMoveEvent(QMouseEvent* event) {
    if (!dragging_)
        return;
    // Upward movement counts positive; the new percent is emitted, not set.
    Q_EMIT dragged(
        knobDragPercent(dragStartPercent_, dragStartY_ - event->position().y(), height()));
}

void KnobDial::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        dragging_ = false;
}

} // namespace tunegrid
