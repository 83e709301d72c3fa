#pragma once

#include <QPointF>
#include <QRectF>

#include <array>
#include <vector>

namespace tunegrid {

// Everything the layout pass needs to know, in twips. The fixed sizes are those the controls
// report, so the pass adapts to whatever the window system made of their design sizes.
struct LayoutInput {
    double clientWidth = 0;  // W
    double clientHeight = 0; // H
    int rows = 0;
    int columns = 0;
    bool ampGraphic = true;
    int ledLast = 24;
    double rowLabelWidth = 180;  // lblRows(0)
    double colLabelHeight = 240; // lblCols(0)
    double scroll0Width = 250;   // cmdScroll(0)
    double scroll2Width = 250;   // cmdScroll(2)
};

// Where the controls go, in twips, before the window system's own rounding.
struct LayoutResult {
    bool ampShown = false;
    QRectF imgAmp; // meaningful only while ampShown
    QRectF fraAmp; // meaningful only while ampShown
    std::array<QRectF, 3> cmdScroll;
    std::vector<QPointF> leds; // top-left corners inside fraAmp; empty while the amp is hidden
    int x0 = 0;
    int y0 = 0;
    int cellWidth = 0;
    int rowHeight = 0;
    // False when the client area cannot hold the fixed parts: cells and labels then keep their
    // last sizes and places instead of getting negative ones.
    bool gridFits = false;
};

LayoutResult computeLayout(const LayoutInput& in);

// The pixel edges of `count` steps of `step` twips from `origin`: each edge is rounded on its own,
// so that the steps take the rounding in turn and the last edge lies where the twips put it,
// never a pixel per step short of it.
std::vector<int> pixelEdges(double origin, double step, int count, double dpi);

// The cell that stands in for a playing cell that is off the page. It always exists.
int fallbackCell(int rows, int columns);

// Where a CD picture of size `picture` goes. All values in one unit (the caller's).
struct SpinnerInput {
    bool playingOnPage = false;
    QRectF referenceCell; // the playing cell when on the page, else the fallback cell
    bool ampVisible = false;
    QRectF imgAmp;
    double clientWidth = 0;
    QSizeF picture;
};
QPointF spinnerTopLeft(const SpinnerInput& in);

// How many blanks follow "&Stop Playing" so that the menus after it move to the right end.
// Widths in one unit; `blankWidth` is the width of one " ".
int stopPlayingBlanks(double clientWidth, double otherCaptions, double stopPlaying,
                      double twelveAmpersands, double blankWidth);

} // namespace tunegrid
