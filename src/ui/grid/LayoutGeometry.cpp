/*
 * Pure layout arithmetic for the grid window. It turns the client size and the controls' reported
 * sizes, in twips, into places for the scroll buttons, the amp picture and its LEDs, the grid
 * origin and the cell size. It also gives the per-step pixel edges, the fallback cell, the CD
 * picture's position and the blank padding of the menu bar. Nothing is kept between calls.
 */
#include "ui/grid/LayoutGeometry.h"

#include "core/LeadingNumber.h"
#include "core/Twips.h"

#include <QtGlobal>

#include <algorithm>
#include <cmath>
#include <limits>

namespace tunegrid {

namespace {

// A rounded value that must fit a 16-bit signed quantity; clamped rather than wrapped.
int round16(double v) {
    // Rounds half to even, maps NaN to 0 and clamps to the qint16 range: 40000 becomes 32767.
    const double r = roundHalfEven(v);
    if (std::isnan(r))
        return 0;
    return int(std::clamp(r, double(std::numeric_limits<qint16>::min()),
                          double(std::numeric_limits<qint16>::max())));
}

int round32(double v) {
    return toInt32(v);
}

} // namespace

LayoutResult computeLayout(const LayoutInput& in) {
    LayoutResult out;
    const double W = in.clientWidth;
    const double H = in.clientHeight;
    const double buttonWidth = in.scroll0Width;
    out.ampShown = in.ampGraphic;

    // With the amp shown, the buttons take the top 9/12 of H, the frame the next 1/12 and the
    // picture the last 2/12. At H = 1200 that is buttons 0 to 900, frame 900 to 1000 and picture
    // 1000 to 1200.
    const double buttonHeight = in.ampGraphic ? H * 9 / 12 : H;
    out.cmdScroll[0] = QRectF(in.scroll2Width, 0, buttonWidth, buttonHeight);
    out.cmdScroll[1] = QRectF(W - buttonWidth, 0, buttonWidth, buttonHeight);
    out.cmdScroll[2] = QRectF(0, 0, buttonWidth, buttonHeight);

    if (in.ampGraphic) {
        out.imgAmp = QRectF(0, H * 10 / 12, W, H / 6);
        out.fraAmp = QRectF(0, H * 9 / 12, W, H / 12);
        // ledLast + 1 LEDs (25 by default) are spaced fraAmp.width / 26 apart from the first step,
        // vertically at half the frame's height.
        for (int i = 0; i <= in.ledLast; ++i)
            out.leds.emplace_back(out.fraAmp.width() / 26 * (i + 1), out.fraAmp.height() / 2);
    }

    // The origin is set before the row and column check, so an early return still carries x0 and
    // y0 while gridFits stays false.
    out.x0 = round16(in.rowLabelWidth + 2 * buttonWidth);
    out.y0 = round16(in.colLabelHeight);
    if (in.rows < 1 || in.columns < 1)
        return out;
    // For example, W = 9000, a row label of 180 and buttons of 250 leave 8320 twips; over 10
    // columns that gives a cell width of 832.
    out.cellWidth = round32((W - in.rowLabelWidth - 2 * buttonWidth) / in.columns);
    const double ampParts = in.ampGraphic ? out.imgAmp.height() + out.fraAmp.height() : 0;
    out.rowHeight = round32((H - out.y0 - ampParts) / in.rows);
    out.gridFits = out.cellWidth > 0 && out.rowHeight > 0;
    return out;
}

std::vector<int> pixelEdges(double origin, double step, int count, double dpi) {
    std::vector<int> edges;
    // Makes count + 1 edges, one per boundary, each from its own twip value.
    for (int k = 0; k <= count; ++k)
        edges.push_back(int(std::lround(twipsToPixels(origin + k * step, dpi))));
    return edges;
}

int fallbackCell(int rows, int columns) {
    if (rows < 1 || columns < 1)
        return 0;
    // The whole-number part of (Rows - 1) x Columns + Columns / 2.
    return (rows - 1) * columns + columns / 2;
}

QPointF spinnerTopLeft(const SpinnerInput& in) {
    const double w = in.picture.width();
    const double h = in.picture.height();
    const QRectF& cell = in.referenceCell;
    // The picture is centred on the playing cell; failing that, centred over the amp picture's top
    // edge; failing that, centred across the window at the reference cell's height.
    if (in.playingOnPage)
        return {cell.left() + cell.width() / 2 - w / 2, cell.top() + cell.height() / 2 - h / 2};
    if (in.ampVisible)
        return {in.imgAmp.width() / 2 - w / 2, in.imgAmp.top()};
    return {in.clientWidth / 2 - w / 2, cell.top() + cell.height() / 2 - h / 2};
}

int stopPlayingBlanks(double clientWidth, double otherCaptions, double stopPlaying,
                      double twelveAmpersands, double blankWidth) {
    // A width of zero or less would divide by zero, so no blanks are added.
    if (blankWidth <= 0)
        return 0;
    // The absolute difference: a client narrower than the captions still gets a positive count.
    // For example, 9000 - 8000 over a blank of 40 gives 25.
    const double n =
        std::abs(clientWidth - (otherCaptions + stopPlaying + twelveAmpersands)) / blankWidth;
    // A menu caption of absurd length helps nobody; a few hundred blanks already pass any screen.
    return std::min(round32(n), 1000);
}

} // namespace tunegrid
