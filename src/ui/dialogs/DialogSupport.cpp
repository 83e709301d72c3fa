#include "ui/dialogs/DialogSupport.h"

#include "core/Twips.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPalette>
#include <QScreen>
#include <QWidget>

#include <cmath>

namespace tunegrid {

QColor colourOf(std::uint32_t bgr) {
    switch (bgr) {
    case kSysDesktop:
        // The nearest the desktop has to a colour of its own: the selection colour, which
        // the highlight-text colour reads well on.
        return QApplication::palette().color(QPalette::Active, QPalette::Highlight);
    case kSysHighlightText:
        return QApplication::palette().color(QPalette::Active, QPalette::HighlightedText);
    default:
        return QColor(static_cast<int>(bgr & 0xFF), static_cast<int>((bgr >> 8) & 0xFF),
                      static_cast<int>((bgr >> 16) & 0xFF));
    }
}

TwipsScale TwipsScale::of(const QWidget* widget) {
    const QScreen* screen =
        widget && widget->screen() ? widget->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return {96.0, 96.0};
    return {screen->logicalDotsPerInchX(), screen->logicalDotsPerInchY()};
}

int TwipsScale::x(double twips) const {
    return static_cast<int>(std::lround(twipsToPixels(twips, dpiX_)));
}

int TwipsScale::y(double twips) const {
    return static_cast<int>(std::lround(twipsToPixels(twips, dpiY_)));
}

QRect TwipsScale::rect(double left, double top, double width, double height) const {
    const int l = x(left);
    const int t = y(top);
    return QRect(l, t, x(left + width) - l, y(top + height) - t);
}

QSize TwipsScale::size(double width, double height) const {
    return {x(width), y(height)};
}

QFont standInFont(Face face, double points, bool bold) {
    QFont font;
    if (face == Face::Serif) {
        font.setFamilies({QStringLiteral("MS Serif"), QStringLiteral("Liberation Serif"),
                          QStringLiteral("DejaVu Serif")});
        font.setStyleHint(QFont::Serif);
    } else {
        font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"),
                          QStringLiteral("DejaVu Sans")});
        font.setStyleHint(QFont::SansSerif);
    }
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

QFont dialogFont() {
    return standInFont(Face::Sans, 8.25);
}

void centreOnOwner(QWidget* dialog, const QWidget* owner) {
    if (!owner)
        return;
    const QWidget* ownerWindow = owner->window();
    const QRect area = ownerWindow->frameGeometry();
    QSize own = dialog->frameGeometry().size();
    if (own == dialog->size()) {
        // Not decorated yet: expect the same window frame as the owner has.
        own += area.size() - ownerWindow->geometry().size();
    }
    dialog->move(area.topLeft() +
                 QPoint((area.width() - own.width()) / 2, (area.height() - own.height()) / 2));
}

} // namespace tunegrid
