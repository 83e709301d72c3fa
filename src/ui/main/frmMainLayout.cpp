// The layout pass and the spinner placement of the main window: the plain geometry is computed in
// twips by computeLayout; here it is applied through the screen's DPI, rounding edges rather than
// sizes, so that controls that adjoin in twips adjoin on screen.
#include "ui/main/frmMain.h"

#include "core/Twips.h"
#include "ui/common/CaptionFit.h"
#include "ui/common/PictureBox.h"
#include "ui/common/TwipsScale.h"
#include "ui/grid/LayoutGeometry.h"
#include "ui/main/AmpFrame.h"
#include "ui/main/CellLabel.h"

#include <QAction>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>

#include <vector>

namespace tunegrid {

namespace {

// The row and column labels give way to the stand-in font: narrower first, then, for a row number
// of several digits written one digit per line, as small as the row's height needs.
constexpr FitLimits kGridLabelFit{80, 4};

void fitGridLabel(QLabel* label) {
    QFont design = label->font();
    design.setStretch(QFont::Unstretched);
    design.setPointSizeF(frmMain::kGridLabelPoints);
    fitCaption(*label, design, kGridLabelFit);
}

} // namespace

void frmMain::LayoutWindow() {
    const GridState& g = model_.Grid;
    const double dx = dpiX();
    const double dy = dpiY();
    const auto tx = [dx](double pixels) { return pixelsToTwips(pixels, dx); };
    const auto ty = [dy](double pixels) { return pixelsToTwips(pixels, dy); };
    const TwipsScale scale(dx, dy);
    const auto toPixels = [&](const QRectF& r) {
        return scale.rect(r.left(), r.top(), r.width(), r.height());
    };

    LayoutInput in;
    in.clientWidth = tx(client_->width());
    in.clientHeight = ty(client_->height());
    in.rows = g.Rows;
    in.columns = g.Columns;
    in.ampGraphic = g.AmpGraphic;
    in.ledLast = g.LedLast;
    in.rowLabelWidth = tx(lblRows_.front()->width());
    in.colLabelHeight = ty(lblCols_.front()->height());
    in.scroll0Width = tx(cmdScroll_[0]->width());
    in.scroll2Width = tx(cmdScroll_[2]->width());
    const LayoutResult r = computeLayout(in);

    imgAmp_->setVisible(r.ampShown);
    fraAmp_->setVisible(r.ampShown);
    if (r.ampShown && !tmrAmpLEDs.isActive() && !ended_)
        tmrAmpLEDs.start();
    else if (!r.ampShown)
        tmrAmpLEDs.stop();

    if (r.ampShown) {
        imgAmp_->setGeometry(toPixels(r.imgAmp));
        fraAmp_->setGeometry(toPixels(r.fraAmp));
        // The LEDs go by the frame's width as the frame now reports it.
        const double frameWidth = tx(fraAmp_->width());
        const double frameHeight = ty(fraAmp_->height());
        std::vector<QPoint> leds;
        for (int i = 0; i < int(r.leds.size()); ++i)
            leds.push_back(scale.point(frameWidth / 26 * (i + 1), frameHeight / 2));
        fraAmp_->setLedPositions(std::move(leds));
    }
    for (int i = 0; i < 3; ++i)
        cmdScroll_[i]->setGeometry(toPixels(r.cmdScroll[i]));

    if (r.gridFits && gridComplete()) {
        // Each edge is rounded on its own, so that cells adjoin and the grid ends where the twips
        // put it, at the LED bar's top, whatever the pixel rounding does to single rows.
        const std::vector<int> xs = pixelEdges(r.x0, r.cellWidth, g.Columns, dx);
        const std::vector<int> ys = pixelEdges(r.y0, r.rowHeight, g.Rows, dy);
        for (int i = 0; i < int(g.Rows); ++i) {
            const int top = ys[i];
            const int height = ys[i + 1] - top;
            QLabel* row = lblRows_[i];
            row->setGeometry(xs[0] - row->width(), top, row->width(), height);
            fitGridLabel(row);
            row->show();
            for (int j = 0; j < int(g.Columns); ++j) {
                QLabel* c = lblTrackName_[g.cellAt(i, j)];
                c->setGeometry(xs[j], top, xs[j + 1] - xs[j], height);
                c->show();
            }
        }
        for (int j = 0; j < int(g.Columns); ++j) {
            QLabel* col = lblCols_[j];
            col->setGeometry(xs[j], 0, xs[j + 1] - xs[j], col->height());
            fitGridLabel(col);
            col->show();
        }
    }

    PlaceSpinner();
    updateStopPlayingCaption(in.clientWidth);
    client_->update();
}

void frmMain::PlaceSpinner() {
    const GridState& g = model_.Grid;
    // While the grid is being rebuilt the reference cell may not exist; the next pass places it.
    if (!gridComplete())
        return;
    SpinnerInput s;
    s.playingOnPage = g.isOnPage(g.PlayingCell);
    const int k = s.playingOnPage ? int(g.PlayingCell) : fallbackCell(g.Rows, g.Columns);
    s.referenceCell = QRectF(lblTrackName_[k]->geometry());
    s.ampVisible = !imgAmp_->isHidden();
    s.imgAmp = QRectF(imgAmp_->geometry());
    s.clientWidth = client_->width();
    for (PictureBox* cd : imgCD_) {
        s.picture = QSizeF(cd->size());
        cd->move(spinnerTopLeft(s).toPoint());
    }
}

void frmMain::updateStopPlayingCaption(double clientWidthTwips) {
    const QFontMetricsF fm(font());
    const double dx = dpiX();
    const auto tw = [&](const QString& text) {
        return pixelsToTwips(fm.horizontalAdvance(text), dx);
    };
    const int n = stopPlayingBlanks(clientWidthTwips, tw(menu_.otherBarCaptions()),
                                    tw(QStringLiteral("Stop Playing")),
                                    tw(QString(12, QLatin1Char('&'))), tw(QStringLiteral(" ")));
    const QString caption = MainMenu::stopPlayingStem() + QString(n, QLatin1Char(' '));
    if (menu_.mnuStopPlaying->text() != caption)
        menu_.mnuStopPlaying->setText(caption);
}

} // namespace tunegrid
