#pragma once

#include <QColor>
#include <QFont>
#include <QRect>

#include <cstdint>

class QWidget;

namespace tunegrid {

// Colours are written 0x00BBGGRR. A value with the top bit set names a colour of the window
// system instead of a fixed one.
inline constexpr std::uint32_t kSysDesktop = 0x80000001u;
inline constexpr std::uint32_t kSysHighlightText = 0x8000000Eu;

QColor colourOf(std::uint32_t bgr);

// Maps positions and sizes in twips to device-independent pixels at a given logical DPI.
// Edges are rounded, not sizes, so that controls that adjoin in twips adjoin on screen.
class TwipsScale {
public:
    TwipsScale(double dpiX, double dpiY) : dpiX_(dpiX), dpiY_(dpiY) {}
    // The logical DPI of the screen the widget is on (or the primary screen).
    static TwipsScale of(const QWidget* widget);

    int x(double twips) const;
    int y(double twips) const;
    QPoint point(double left, double top) const { return {x(left), y(top)}; }
    QRect rect(double left, double top, double width, double height) const;
    QSize size(double width, double height) const;

private:
    double dpiX_;
    double dpiY_;
};

// Font families that stand in for the classic bitmap faces where those are missing.
enum class Face { Sans, Serif };
QFont standInFont(Face face, double points, bool bold = false);
// The ordinary font of the program's dialogs.
QFont dialogFont();

// Moves the dialog so that its centre lies on the centre of the owner's top-level window.
void centreOnOwner(QWidget* dialog, const QWidget* owner);

} // namespace tunegrid
