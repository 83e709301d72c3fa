/*
 * Helpers for colours held as BGR numbers and for icons drawn from SVG, a picture control that
 * reads its SVG on first use and keeps a drawing of it at its size, and a track cell label that
 * copies its look from a model label and reports presses with its own index.
 */
#include "ui/main/Controls.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

namespace tunegrid {

QColor colourFromBgr(quint32 bgr) {
    // The low byte is red, the next green, the third blue: 0x005888C0 gives red 0xC0, green 0x88,
    // blue 0x58.
    return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
}

QIcon iconFromSvg(const QString& resourcePath, std::initializer_list<QSize> sizes) {
    QSvgRenderer renderer(resourcePath);
    // A resource that cannot be read gives a null icon rather than blank pixmaps.
    if (!renderer.isValid())
        return QIcon();
    QIcon icon;
    for (const QSize size : sizes) {
        QPixmap pixmap(size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        renderer.render(&painter);
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

void setBackground(QWidget* w, quint32 bgr) {
    QPalette p = w->palette();
    p.setColor(QPalette::Window, colourFromBgr(bgr));
    w->setPalette(p);
    w->setAutoFillBackground(true);
}

PictureBox::PictureBox(const QString& resourcePath, QWidget* parent)
    : QWidget(parent), path_(resourcePath) {}

PictureBox::~PictureBox() = default;

// The picture is read when it is first needed: most of the CD frames stay hidden for a long time.
QSvgRenderer& PictureBox::renderer() const {
    // Being mutable, renderer_ lets the const hasPicture cause the first read.
    if (!renderer_)
        renderer_ = std::make_unique<QSvgRenderer>(path_);
    return *renderer_;
}

bool PictureBox::hasPicture() const {
    return renderer().isValid();
}

void PictureBox::paintEvent(QPaintEvent*) {
    if (!renderer().isValid())
        return;
    const qreal ratio = devicePixelRatioF();
    const QSize pixels = (QSizeF(size()) * ratio).toSize();
    // Drawn again only when the size in device pixels or the pixel ratio changes; otherwise each
    // paint copies the kept pixmap.
    if (drawn_.size() != pixels || drawn_.devicePixelRatio() != ratio) {
        drawn_ = QPixmap(pixels);
        drawn_.setDevicePixelRatio(ratio);
        drawn_.fill(Qt::transparent);
        QPainter onPixmap(&drawn_);
        renderer().render(&onPixmap, QRectF(rect()));
    }
    QPainter painter(this);
    painter.drawPixmap(0, 0, drawn_);
}

CellLabel::CellLabel(int index, QWidget* parent) : QLabel(parent), index_(index) {}

void CellLabel::copyLookFrom(const QLabel& model) {
    resize(model.size());
    setPalette(model.palette());
    setAutoFillBackground(model.autoFillBackground());
    setFrameStyle(model.frameStyle());
    setLineWidth(model.lineWidth());
    setFont(model.font());
    setWordWrap(model.wordWrap());
    setAlignment(model.alignment());
    setMargin(model.margin());
    setIndent(model.indent());
    setText(model.text());
    // The copy starts hidden; showing it is left to the caller.
    hide();
}

void CellLabel::mousePressEvent(QMouseEvent* event) {
    // Accepting the event keeps the press from going on to the parent.
    Q_EMIT pressed(index_, event->button(), event->modifiers());
    event->accept();
}

} // namespace tunegrid
