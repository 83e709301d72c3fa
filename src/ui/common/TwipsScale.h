#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

namespace tunegrid {

// Maps positions and sizes in twips to device-independent pixels at a given logical DPI.
// Edges are rounded, not sizes, so that controls that adjoin in twips adjoin on screen.
class TwipsScale {
public:
    TwipsScale(double dpiX, double dpiY) : dpiX_(dpiX), dpiY_(dpiY) {}
    // The logical DPI of the screen the widget is on (or the primary screen; 96 without one).
    static TwipsScale of(const QWidget* widget);

    double dpiX() const { return dpiX_; }
    double dpiY() const { return dpiY_; }
    int x(double twips) const;
    int y(double twips) const;
    QPoint point(double left, double top) const { return {x(left), y(top)}; }
    QRect rect(double left, double top, double width, double height) const;
    QSize size(double width, double height) const;

private:
    double dpiX_;
    double dpiY_;
};

} // namespace tunegrid
