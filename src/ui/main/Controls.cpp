#include "ui/main/Controls.h"

#include <QMouseEvent>
#include <QPainter>
#include <QSvgRenderer>

namespace tunegrid {

QColor colourFromBgr(quint32 bgr) {
    return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
}

void setBackground(QWidget* w, quint32 bgr) {
    QPalette p = w->palette();
    p.setColor(QPalette::Window, colourFromBgr(bgr));
    w->setPalette(p);
    w->setAutoFillBackground(true);
}

PictureBox::PictureBox(const QString& resourcePath, QWidget* parent)
    : QWidget(parent), path_(resourcePath), renderer_(std::make_unique<QSvgRenderer>(path_)) {}

PictureBox::~PictureBox() = default;

bool PictureBox::hasPicture() const {
    return renderer_->isValid();
}

void PictureBox::paintEvent(QPaintEvent*) {
    if (!renderer_->isValid())
        return;
    QPainter painter(this);
    renderer_->render(&painter, QRectF(rect()));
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
    hide();
}

void CellLabel::mousePressEvent(QMouseEvent* event) {
    Q_EMIT pressed(index_, event->button(), event->modifiers());
    event->accept();
}

} // namespace tunegrid
