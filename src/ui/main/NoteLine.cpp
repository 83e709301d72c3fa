#include "ui/main/NoteLine.h"

#include <QEvent>

namespace tunegrid {

NoteLine::NoteLine(QWidget* parent) : QLabel(parent) {
    setObjectName(QStringLiteral("lblNote"));
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(255, 255, 192));
    p.setColor(QPalette::WindowText, Qt::black);
    setPalette(p);
    setMargin(3);
    setFrameStyle(QFrame::Box | QFrame::Plain);
    flashTimer_.setSingleShot(true);
    flashTimer_.setInterval(kFlashMs);
    connect(&flashTimer_, &QTimer::timeout, this, [this] {
        flashed_.clear();
        present();
    });
    parent->installEventFilter(this);
    hide();
}

void NoteLine::setLasting(const QString& text) {
    lasting_ = text;
    present();
}

void NoteLine::flash(const QString& text) {
    flashed_ = text;
    flashTimer_.start();
    present();
}

void NoteLine::present() {
    const QString now = flashed_.isEmpty() ? lasting_ : flashed_;
    setText(now);
    if (now.isEmpty()) {
        hide();
        return;
    }
    const QWidget* area = parentWidget();
    const int height = sizeHint().height();
    setGeometry(0, area->height() - height, area->width(), height);
    show();
    raise();
}

bool NoteLine::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize && !isHidden())
        present();
    return QLabel::eventFilter(watched, event);
}

} // namespace tunegrid
