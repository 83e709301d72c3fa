#pragma once

#include <QFont>
#include <QSize>
#include <QString>

class QLabel;
class QPushButton;

namespace tunegrid {

// How far a caption's font may give way so that the caption fits its box. The stand-in fonts run
// wider than the faces the boxes were laid out for.
struct FitLimits {
    int narrowestStretch = 80; // per cent of the font's own width
    double smallestPoints = 0; // below the design size only when above 0
};

// A button cannot grow as a label can: its caption gets narrower, then smaller.
inline constexpr FitLimits kButtonFit{80, 6};

// Whether `text` in `font` fits `room` (pixels). A wrapping text breaks at blanks and must then
// hold all its lines; a single line may run into the height, as the design's one-line labels do.
bool textFits(const QFont& font, const QString& text, QSize room, bool wraps);

// The font in which `text` fits `room`: `design` itself when it fits, else narrower, five per cent
// at a time, then smaller, a quarter point at a time, as far as `limits` allow; when nothing
// fits, the narrowest and smallest of them.
QFont fittedFont(const QFont& design, const QString& text, QSize room, bool wraps,
                 FitLimits limits = {});

// The room a label's text is drawn in (inside the frame, margin and indent), less the indent once
// more at the far side, so that a caption fitted to it keeps clear of the frame on both sides.
QSize labelTextRoom(const QLabel& label);
// The room a button's caption has inside its frame and the style's margins.
QSize buttonTextRoom(const QPushButton& button);

// Gives the widget the font, made from `design` (for a button: its current font), in which its
// caption fits the widget's current size.
void fitCaption(QLabel& label, const QFont& design, FitLimits limits = {});
void fitCaption(QPushButton& button, FitLimits limits = kButtonFit);

} // namespace tunegrid
