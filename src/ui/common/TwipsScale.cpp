/*
 * Converts twips to pixels using the logical DPI of a widget's screen, rounding each result to the
 * nearest pixel.
 */
#include "ui/common/TwipsScale.h"

#include "core/Twips.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <cmath>

namespace tunegrid {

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
    // The width and height are differences of rounded edges rather than rounded sizes. That way a
    // rect whose right edge is another rect's left edge in twips ends on exactly the pixel where
    // the other begins.
    return QRect(l, t, x(left + width) - l, y(top + height) - t);
}

QSize TwipsScale::size(double width, double height) const {
    return {x(width), y(height)};
}

} // namespace tunegrid
