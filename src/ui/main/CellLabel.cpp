#include "ui/main/CellLabel.h"

#include <QMouseEvent>

namespace tunegrid {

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
