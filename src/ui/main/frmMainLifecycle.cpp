// The load, rebuild and shutdown sequences of the main window, and its placement.
#include "ui/main/frmMain.h"

#include "core/StartMarks.h"
#include "core/Twips.h"
#include "ui/dialogs/GridPrompter.h"
#include "ui/grid/GridOptions.h"

#include <QAction>
#include <QScreen>

#include <algorithm>
#include <cmath>

namespace tunegrid {

namespace {

// Placement values come from a file anyone can edit; keep them to what a window can take.
int clampPixels(double v, int lo, int hi) {
    if (std::isnan(v))
        return lo;
    return int(std::clamp(std::round(v), double(lo), double(hi)));
}

constexpr int kMaxWindowPixels = 16384;

} // namespace

void frmMain::LoadMainWindow() {
    GridState& g = model_.Grid;
    rebuilding_ = true;

    g.CurrentColumn = 0;
    g.AmpGraphic = true;
    g.LedLast = 24;
    settings_.ReadGridOptions(g);
    // A file edited by hand can still hold a pair the page cannot show; the grid then shows as
    // many columns as fit.
    if (g.Rows < 1)
        g.Rows = 10;
    if (g.Columns < 1)
        g.Columns = 3;
    if (g.pageSize() > GridState::kMaxPageSize)
        g.Columns = quint8(std::max(1, GridState::kMaxPageSize / int(g.Rows)));

    menu_.mnuAmpGraphic->setEnabled(true);
    menu_.mnuAmpGraphic->setChecked(g.AmpGraphic);

    // The first load of the run only: a rebuild keeps the queue, and the knob where the operator
    // turned it (the transport, built after the window, hands this level to the media channel).
    if (!model_.CueReady) {
        model_.Cue = TrackList{TrackEntry{}};
        model_.CueReady = true;
        settings_.ReadPlaybackOptions(model_.Playback);
        menu_.mnuEvenLoudness->setChecked(model_.Playback.EvenLoudness);
    }

    settings_.ReadTrackTable(model_.Tracks);
    startMark("window: settings read");

    createGridElements();
    startMark("window: cells made");
    ScrollPage(PageNavigator::Refresh);
    startMark("window: captions fitted");
    rebuilding_ = false;

    if (!isMaximized() && !isMinimized() && !isFullScreen())
        centreOnScreen();
    LayoutWindow();

    Placement stored = currentPlacement();
    settings_.ReadPlacement(stored);
    applyPlacement(stored);
}

void frmMain::ConfigureGrid(int index) {
    if (rebuilding_ || ended_)
        return;
    GridState& g = model_.Grid;
    rebuilding_ = true;

    removeGridElements();

    QString answer;
    if (index == gridoptions::kRowsPrompt || index == gridoptions::kColumnsPrompt) {
        const QPoint frame = pos();
        const auto at = gridoptions::promptPosition(pixelsToTwips(frame.x(), dpiX()),
                                                    pixelsToTwips(frame.y(), dpiY()));
        std::optional<QPoint> screenPos;
        if (at)
            screenPos = QPoint(qRound(twipsToPixels(at->x(), dpiX())),
                               qRound(twipsToPixels(at->y(), dpiY())));
        const int current = index == gridoptions::kRowsPrompt ? g.Rows : g.Columns;
        answer = prompter_.askNumber(this, gridoptions::promptText(index), QString::number(current),
                                     screenPos);
        // The program may have been told to end while the prompt was open.
        if (ended_)
            return;
    }

    const gridoptions::Outcome outcome = gridoptions::applyAnswer(index, answer, g.Rows, g.Columns);
    if (outcome.refused) {
        prompter_.refuse(this, outcome.message);
        if (ended_)
            return;
    }
    g.Rows = quint8(outcome.rows);
    g.Columns = quint8(outcome.columns);

    setCellHighlighted(0, false);
    settings_.SaveSettings(model_, currentPlacement());
    LoadMainWindow();
}

void frmMain::toggleAmpGraphic() {
    if (rebuilding_ || ended_)
        return;
    GridState& g = model_.Grid;
    g.AmpGraphic = !g.AmpGraphic;
    menu_.mnuAmpGraphic->setChecked(g.AmpGraphic);
    ConfigureGrid(-1);
}

void frmMain::ShutDown() {
    if (ended_)
        return;
    ended_ = true;
    settings_.SaveSettings(model_, currentPlacement());
    stopSound_();
    tmrAmpLEDs.stop();
}

void frmMain::centreOnScreen() {
    const QScreen* s = screen();
    if (!s)
        return;
    const QRect area = s->geometry();
    const QSize outer = frameGeometry().size();
    const double top =
        (pixelsToTwips(area.height(), dpiY()) - pixelsToTwips(outer.height(), dpiY())) / 2;
    const double left =
        (pixelsToTwips(area.width(), dpiX()) - pixelsToTwips(outer.width(), dpiX())) / 2;
    move(area.x() + qRound(twipsToPixels(left, dpiX())),
         area.y() + qRound(twipsToPixels(top, dpiY())));
}

// Left and Top are the outer edges; Height and Width the window without the window manager's
// frame, whose size is not known before the window is first shown (restoring an outer size
// would otherwise let the window grow by the frame at every start).
Placement frmMain::currentPlacement() const {
    QRect normal = geometry();
    QPoint outerTopLeft = pos();
    if (isMaximized() || isMinimized() || isFullScreen()) {
        const QPoint frameOffset = geometry().topLeft() - frameGeometry().topLeft();
        normal = normalGeometry();
        outerTopLeft = normal.topLeft() - frameOffset;
    }
    Placement p;
    p.Height = pixelsToTwips(normal.height(), dpiY());
    p.Left = pixelsToTwips(outerTopLeft.x(), dpiX());
    p.Top = pixelsToTwips(outerTopLeft.y(), dpiY());
    p.Width = pixelsToTwips(normal.width(), dpiX());
    return p;
}

void frmMain::applyPlacement(const Placement& p) {
    // A maximised or minimised window keeps its state; the stored place applies when it is
    // restored by the user.
    if (isMaximized() || isMinimized() || isFullScreen())
        return;
    const int w = clampPixels(twipsToPixels(p.Width, dpiX()), 1, kMaxWindowPixels);
    const int h = clampPixels(twipsToPixels(p.Height, dpiY()), 1, kMaxWindowPixels);
    const int x = clampPixels(twipsToPixels(p.Left, dpiX()), -kMaxWindowPixels, kMaxWindowPixels);
    const int y = clampPixels(twipsToPixels(p.Top, dpiY()), -kMaxWindowPixels, kMaxWindowPixels);
    if (size() != QSize(w, h)) {
        resize(w, h);
        // A hidden window gets its resize event only when shown; lay it out now so that its
        // controls are in place before that.
        if (!isVisible())
            settleHiddenLayout();
    }
    if (pos() != QPoint(x, y))
        move(x, y);
}

} // namespace tunegrid
