// The layout pass and the spinner placement of the main window: the plain geometry is computed in
// twips by computeLayout; here it is applied through the screen's DPI, with the sizes read back
// from the controls so that cells and labels adjoin whatever the pixel rounding.
#include "ui/main/frmMain.h"

#include "core/Twips.h"
#include "ui/common/PictureBox.h"
#include "ui/grid/LayoutGeometry.h"
#include "ui/main/AmpFrame.h"
#include "ui/main/CellLabel.h"

#include <QAction>
#include <QFontMetrics>
#include <QHash>
#include <QLabel>
#include <QPushButton>

#include <cmath>

namespace tunegrid {

namespace {

int wholePixels(double pixels) {
    return int(std::floor(pixels + 1e-6));
}

// A row number of several digits is written one digit per line (a blank after each digit), which
// the narrow label's height may not hold in our stand-in font: it is then set in the largest
// quarter-point size at which every digit shows. Sizes tried are remembered, as every size
// loads a font of its own.
void fitRowNumber(QLabel* label, double designPoints) {
    const QString text = label->text();
    if (text.trimmed().size() <= 1)
        return; // a single digit always fits
    const int frame = 2 * label->frameWidth();
    const QSize room(label->width() - frame, label->height() - frame);
    QFont font = label->font();
    const auto fits = [&](double points) {
        static QHash<QString, bool> known;
        const QString key = QStringLiteral("%1|%2|%3|%4|%5")
                                .arg(font.family())
                                .arg(points)
                                .arg(text.size())
                                .arg(room.width())
                                .arg(room.height());
        if (const auto it = known.constFind(key); it != known.cend())
            return *it;
        QFont f = font;
        f.setPointSizeF(points);
        const QRect need = QFontMetrics(f).boundingRect(
            QRect(QPoint(), room), Qt::TextWordWrap | label->alignment(), text);
        const bool ok = need.width() <= room.width() && need.height() <= room.height();
        known.insert(key, ok);
        return ok;
    };
    constexpr double kSmallest = 6;
    double points = designPoints;
    while (points > kSmallest && !fits(points))
        points -= 0.25;
    if (font.pointSizeF() != points) {
        font.setPointSizeF(points);
        label->setFont(font);
    }
}

} // namespace

void frmMain::LayoutWindow() {
    const GridState& g = model_.Grid;
    const double dx = dpiX();
    const double dy = dpiY();
    const auto tx = [dx](double pixels) { return pixelsToTwips(pixels, dx); };
    const auto ty = [dy](double pixels) { return pixelsToTwips(pixels, dy); };
    const auto px = [dx](double twips) { return qRound(twipsToPixels(twips, dx)); };
    const auto py = [dy](double twips) { return qRound(twipsToPixels(twips, dy)); };
    const auto toPixels = [&](const QRectF& r) {
        return QRect(px(r.left()), py(r.top()), px(r.width()), py(r.height()));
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
            leds.emplace_back(px(frameWidth / 26 * (i + 1)), py(frameHeight / 2));
        fraAmp_->setLedPositions(std::move(leds));
    }
    for (int i = 0; i < 3; ++i)
        cmdScroll_[i]->setGeometry(toPixels(r.cmdScroll[i]));

    if (r.gridFits && gridComplete()) {
        const int x0 = px(r.x0);
        const int y0 = py(r.y0);
        // Cells take the whole pixels their size covers, so that the rounding never carries the
        // grid under the LED bar; positions use the sizes read back below.
        const int cw = wholePixels(twipsToPixels(r.cellWidth, dx));
        const int rh = wholePixels(twipsToPixels(r.rowHeight, dy));
        for (int i = 0; i < int(g.Rows); ++i) {
            QLabel* row = lblRows_[i];
            row->resize(row->width(), rh);
            fitRowNumber(row, kGridLabelPoints);
            row->move(x0 - row->width(), y0 + i * row->height());
            row->show();
            for (int j = 0; j < int(g.Columns); ++j) {
                QLabel* c = lblTrackName_[g.cellAt(i, j)];
                c->resize(cw, rh);
                c->move(x0 + j * c->width(), y0 + i * c->height());
                c->show();
            }
        }
        for (int j = 0; j < int(g.Columns); ++j) {
            QLabel* col = lblCols_[j];
            col->resize(cw, col->height());
            col->move(x0 + j * col->width(), 0);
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
