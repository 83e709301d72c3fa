#include "ui/common/Palette.h"

#include <QApplication>
#include <QPalette>
#include <QWidget>

namespace tunegrid {

QColor colourOf(std::uint32_t bgr) {
    switch (bgr) {
    case colours::kSysDesktop:
        // The nearest the desktop has to a colour of its own: the selection colour, which
        // the highlight-text colour reads well on.
        return QApplication::palette().color(QPalette::Active, QPalette::Highlight);
    case colours::kSysHighlightText:
        return QApplication::palette().color(QPalette::Active, QPalette::HighlightedText);
    default:
        return QColor(static_cast<int>(bgr & 0xFF), static_cast<int>((bgr >> 8) & 0xFF),
                      static_cast<int>((bgr >> 16) & 0xFF));
    }
}

void setBackground(QWidget* w, std::uint32_t bgr) {
    QPalette p = w->palette();
    p.setColor(QPalette::Window, colourOf(bgr));
    w->setPalette(p);
    w->setAutoFillBackground(true);
}

} // namespace tunegrid
