/*
 * Draws a picture stretched over the whole control, taken either from an SVG resource path or from
 * an icon, and keeps the result in a pixmap cache at the control's pixel size and ratio.
 * paintEvent rebuilds that cache through drawPicture only when the size or ratio has changed, and
 * otherwise just copies it. drawPicture uses the path's renderer when there is a path and the icon
 * when there is not. setPicture switches to an icon by clearing the path, the renderer and the
 * cache. drawnPart hands out slices of the cache to controls laid over this one.
 */
#include "ui/common/PictureBox.h"

#include <QPainter>
#include <QSvgRenderer>

namespace tunegrid {

PictureBox::PictureBox(QWidget* parent) : QWidget(parent) {}

PictureBox::PictureBox(const QString& resourcePath, QWidget* parent)
    : QWidget(parent), path_(resourcePath) {}

PictureBox::~PictureBox() = default;

void PictureBox::setPicture(const QIcon& picture) {
    path_.clear();
    renderer_.reset();
    icon_ = picture;
    drawn_ = QPixmap();
    update();
}

// The renderer is built once from path_ on the first call and kept until setPicture resets it; the
// field is mutable, which is why a const method can create it.
QSvgRenderer& PictureBox::renderer() const {
    if (!renderer_)
        renderer_ = std::make_unique<QSvgRenderer>(path_);
    return *renderer_;
}

bool PictureBox::hasPicture() const {
    // With a path, only an SVG that parses counts as a picture; without one, any non-null icon
    // counts.
    return path_.isEmpty() ? !icon_.isNull() : renderer().isValid();
}

QPixmap PictureBox::drawnPart(const QRect& area) const {
    const qreal ratio = devicePixelRatioF();
    const int whole = qRound(ratio);
    // A part is handed out only at a whole pixel ratio, because only then does a slice of the
    // cache match the control's coordinates. At ratio 2, area (10,5,20,8) becomes pixels
    // (20,10,40,16). At 1.5 the scaled edges need not fall on whole pixels, so a null pixmap comes
    // back.
    if (drawn_.isNull() || ratio != whole || drawn_.devicePixelRatio() != ratio ||
        drawn_.size() != size() * whole || !rect().contains(area))
        return QPixmap();
    QPixmap part = drawn_.copy(QRect(area.topLeft() * whole, area.size() * whole));
    part.setDevicePixelRatio(ratio);
    return part;
}

void PictureBox::drawPicture(QPainter& painter) {
    if (!path_.isEmpty()) {
        renderer().render(&painter, QRectF(rect()));
        return;
    }
    // Ask for the icon at its own proportions, large enough to cover the control, then stretch
    // it: vector pictures stay sharp and small bitmaps are simply scaled up.
    const QSize natural = icon_.actualSize(QSize(4096, 4096));
    // A null icon has no size and draws nothing, so the cache stays transparent.
    if (natural.isEmpty())
        return;
    // paintEvent has just sized drawn_ to the control in device pixels, so the icon is asked for
    // at that size. A 16x16 icon in a 300x100 cache is requested at 300x300, which covers the box,
    // and drawPixmap then squeezes it into rect().
    const QSize target = drawn_.size();
    const QPixmap pixmap = icon_.pixmap(natural.scaled(target, Qt::KeepAspectRatioByExpanding));
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(rect(), pixmap);
}

void PictureBox::paintEvent(QPaintEvent*) {
    // An empty control, or one whose picture cannot be read, paints nothing; hasPicture may create
    // the renderer at this point.
    if (width() <= 0 || height() <= 0 || !hasPicture())
        return;
    const qreal ratio = devicePixelRatioF();
    const QSize pixels = (QSizeF(size()) * ratio).toSize();
    // The pixel size is rounded, so 101 logical pixels at ratio 1.5 give 152. setPicture empties
    // the cache, which makes a new icon fail this test and get drawn.
    if (drawn_.size() != pixels || drawn_.devicePixelRatio() != ratio) {
        drawn_ = QPixmap(pixels);
        drawn_.setDevicePixelRatio(ratio);
        drawn_.fill(Qt::transparent);
        QPainter onPixmap(&drawn_);
        drawPicture(onPixmap);
    }
    QPainter painter(this);
    painter.drawPixmap(0, 0, drawn_);
}

} // namespace tunegrid
