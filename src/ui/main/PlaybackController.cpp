/*
 * Ties the cue player, transport, cell actions, drop placer and listen_ to the main window. It
 * runs the cue-sheet and fade timers, feeds the poll tick and the channel's end of track to the
 * cue player, routes cell clicks and the three cue menu items to their handlers, and takes file
 * drops on the client area. In turn it is the view those parts report to, and it shows the cue
 * list, cell captions, highlights and drop progress on the window. Its destructor undoes the end
 * listener and cell voice set here, so the channel and the window must outlive it.
 */
#include "ui/main/PlaybackController.h"

#include "core/Twips.h"
#include "ui/common/TwipsScale.h"
#include "ui/dialogs/CellDialogBoxes.h"
#include "ui/grid/CellSpeech.h"
#include "ui/grid/KeyCodes.h"
#include "ui/grid/PreListenControl.h"
#include "ui/main/NoteLine.h"
#include "ui/main/frmMain.h"

#include <QAction>
#include <QDropEvent>
#include <QFocusEvent>
#include <QLabel>
#include <QListWidget>
#include <QMimeData>
#include <QProgressDialog>

namespace tunegrid {

PlaybackController::PlaybackController(frmMain& window, Model& model, Settings& settings,
                                       MediaChannel& channel, CellDialogs& dialogs,
                                       MediaProbeFactory probes)
    : window_(window), model_(model), channel_(channel), cue_(model, channel, *this),
      transport_(model, channel), cells_(model, settings, channel, cue_, *this, dialogs),
      drops_(model, settings, *this, dialogs, *this, std::move(probes)), listen_(channel, cue_) {
    tmrCueSheet.setObjectName(QStringLiteral("tmrCueSheet"));
    tmrCueSheet.setInterval(CuePlayer::kCueSheetMs);
    // Each tick of the cue-sheet timer hides the cue list, and the timer runs only while the cue
    // player switches it on through setCueSheetTimerEnabled().
    connect(&tmrCueSheet, &QTimer::timeout, this, [this] { cue_.hideCueList(); });
    tmrFade.setInterval(CuePlayer::kFadeTickMs);
    connect(&tmrFade, &QTimer::timeout, this, [this] {
        // A fade tick is skipped, not made up later, while advanceHeld() is true.
        if (!advanceHeld())
            cue_.fadeTick();
    });

    connect(&window, &frmMain::cellMouseDown, this, &PlaybackController::onCellMouseDown);
    // Each poll tick advances the cue player first and then has the window speak the cells, so the
    // spoken state follows the tick.
    connect(&window.pollTimer(), &QTimer::timeout, this, [this] {
        cue_.pollTick();
        window_.speakCells();
    });
    connect(&transport_, &Transport::pauseChanged, &window, &frmMain::speakCells);
    window.setCellVoice(this);
    channel.setEndListener([this] { cue_.trackEnded(); });

    const struct {
        const char* name;
        void (CuePlayer::*handler)();
    } commands[] = {{"mnuCue", &CuePlayer::ViewCue},
                    {"mnuDeleteCue", &CuePlayer::ClearCue},
                    {"mnuStopPlaying", &CuePlayer::StopPlaying}};
    for (const auto& c : commands) {
        // A missing action is skipped, and each one found is enabled here, because buildMainMenu()
        // leaves it disabled.
        if (QAction* action = window.menuAction(QLatin1String(c.name))) {
            action->setEnabled(true);
            connect(action, &QAction::triggered, this,
                    [this, handler = c.handler] { (cue_.*handler)(); });
        }
    }

    QListWidget* list = window.cueList();
    // Both the list and its viewport are filtered: the viewport gets the mouse presses, and the
    // list gets the focus changes.
    list->installEventFilter(this);
    list->viewport()->installEventFilter(this);

    // Drops land on the client area: the cells come and go with every rebuild, the area stays.
    window.clientArea()->setAcceptDrops(true);
    window.clientArea()->installEventFilter(this);
}

// Event filters and connections of a destroyed object are dropped by Qt itself; the media
// service's listener is not.
PlaybackController::~PlaybackController() {
    channel_.setEndListener(nullptr);
    window_.setCellVoice(nullptr);
}

void PlaybackController::setPreListen(PreListenControl* preListen) {
    preListen_ = preListen;
    if (!preListen_)
        return;
    // The cue sheet does not hide itself under a pre-listen of its own: it would stop it. Its
    // time starts again once that is over.
    connect(preListen_, &PreListenControl::stateChanged, this, [this] {
        const bool ours = preListen_->playingFrom(PreListenWindow::CueList);
        // Example: when the cue list's pre-listen starts, ours is true and the timer stops. When
        // it ends, sheetHeld_ is still true from the call before, so if the list is still shown
        // its timer starts over.
        if (ours)
            tmrCueSheet.stop();
        else if (sheetHeld_ && isCueListVisible())
            tmrCueSheet.start();
        sheetHeld_ = ours;
    });
}

bool PlaybackController::cueListKey(int key, Qt::KeyboardModifiers modifiers) {
    if (!preListen_)
        return false;
    // Shift+Enter is taken here when there is a pre-listen, and every other key goes to its
    // takeKey() for the cue list.
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && modifiers.testFlag(Qt::ShiftModifier)) {
        preListenCueLine();
        return true;
    }
    return preListen_->takeKey(PreListenWindow::CueList, key);
}

void PlaybackController::preListenCueLine() {
    const int line = window_.cueList()->currentRow();
    // No row (-1), or a row past the queued count, is no line: with 3 queued, row 3 is off.
    const bool onLine = line >= 0 && line < cue_.queuedCount();
    // Off any line, the call goes on only while the cue list's pre-listen sounds, with an empty
    // entry, so the toggle stops it.
    if (!onLine && !preListen_->playingFrom(PreListenWindow::CueList))
        return;
    const TrackEntry entry = onLine ? model_.Cue.at(line) : TrackEntry{};
    const QString why = preListen_->whyNot(
        preListen_->toggle(PreListenWindow::CueList, 0, entry.Location, entry.Trim),
        entry.Description);
    if (!why.isEmpty())
        window_.noteLine()->flash(why);
}

void PlaybackController::showDropProgress() {
    dropProgress_ = makeDropProgress(&window_);
    connect(dropProgress_.get(), &QProgressDialog::canceled, &drops_, &DropPlacer::cancel);
    dropProgress_->show();
}

void PlaybackController::setDropProgress(int looked) {
    if (dropProgress_)
        setDropProgressCount(*dropProgress_, looked);
}

void PlaybackController::hideDropProgress() {
    // Dropping the owned dialog ends it, and setDropProgress() then finds none.
    dropProgress_.reset();
}

void PlaybackController::showTrack(int track) {
    window_.showTrack(track);
}

void PlaybackController::onCellMouseDown(int index, Qt::MouseButton button,
                                         Qt::KeyboardModifiers modifiers) {
    int b = 0;
    if (button == Qt::LeftButton)
        b = mouse::kLeft;
    else if (button == Qt::RightButton)
        b = mouse::kRight;
    else if (button == Qt::MiddleButton)
        b = mouse::kMiddle;
    cells_.lblTrackName_MouseDown(index, b, shiftState(modifiers));
    window_.speakCells();
}

bool PlaybackController::eventFilter(QObject* watched, QEvent* event) {
    QListWidget* list = window_.cueList();
    // Any press in the list's viewport asks the cue player to hide the list.
    if (watched == list->viewport() && event->type() == QEvent::MouseButtonPress) {
        cue_.hideCueList();
    } else if (watched == list && event->type() == QEvent::FocusOut) {
        // Opening a menu is no loss of focus: the View Cue item must still find the list shown.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        // Focus lost to another control hides the list, and a list already hidden is not hidden
        // again.
        if (reason != Qt::PopupFocusReason && reason != Qt::MenuBarFocusReason && !list->isHidden())
            cue_.hideCueList();
    } else if (watched == window_.clientArea()) {
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
            return handleDrop(event);
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

int PlaybackController::cellAt(const QPoint& pos) const {
    const QListWidget* list = window_.cueList();
    // A point under the shown cue list is no cell, so a drop there is refused.
    if (!list->isHidden() && list->geometry().contains(pos))
        return -1;
    const int page = model_.Grid.pageSize();
    // Only cells on the page that the window actually has are tried, and a hidden cell takes no
    // drop.
    for (int k = 0; k < page && k < window_.cellCount(); ++k) {
        const QLabel* c = window_.cell(k);
        if (c && !c->isHidden() && c->geometry().contains(pos))
            return k;
    }
    return -1;
}

bool PlaybackController::handleDrop(QEvent* event) {
    auto* drop = static_cast<QDropEvent*>(event); // DragEnter and DragMove derive from it
    const int cell =
        window_.isRebuilding() || window_.hasShutDown() ? -1 : cellAt(drop->position().toPoint());
    const QStringList paths = drop->mimeData() && drop->mimeData()->hasUrls()
                                  ? DropPlacer::droppablePaths(drop->mimeData()->urls())
                                  : QStringList();
    // The event is ignored yet still consumed (true) when there is no cell, no usable paths, or
    // the placer is still collecting an earlier drop, so the drag shows no accept.
    if (cell < 0 || paths.isEmpty() || drops_.collecting()) {
        drop->ignore();
        return true;
    }
    drop->setDropAction(Qt::CopyAction);
    drop->accept();
    // DragEnter and DragMove only accept. The placing happens on Drop alone, into the track at
    // that cell, after the first track is brought in line.
    if (event->type() == QEvent::Drop) {
        model_.Grid.syncFirstTrack();
        drops_.drop(model_.Grid.trackOfCell(cell), paths);
    }
    return true;
}

void PlaybackController::addCueLine(const QString& text) {
    window_.cueList()->addItem(text);
}

void PlaybackController::removeCueLine(int line) {
    // takeItem() hands the item back to the caller, so it is deleted here.
    delete window_.cueList()->takeItem(line);
}

void PlaybackController::clearCueLines() {
    window_.cueList()->clear();
}

void PlaybackController::queueChanged() {
    window_.showCuePlaces();
}

bool PlaybackController::isCueListVisible() const {
    return !window_.cueList()->isHidden();
}

void PlaybackController::showCueList() {
    QListWidget* list = window_.cueList();
    const QWidget* area = window_.clientArea();
    const double dpiY = TwipsScale::of(&window_).dpiY();
    // The list is a third of the client area's height, reckoned in twips and back. At 96 dpi, an
    // area 600 pixels high is 9000 twips; a third of that is 3000, which is 200 pixels.
    const double thirdTwips = pixelsToTwips(area->height(), dpiY) / 3;
    list->setGeometry(0, 0, area->width(), qRound(twipsToPixels(thirdTwips, dpiY)));
    list->show();
    list->raise();
    // Focus goes to the list, so that a later focus-out hides it again.
    list->setFocus(Qt::OtherFocusReason);
}

void PlaybackController::hideCueList() {
    if (preListen_)
        preListen_->stopFrom(PreListenWindow::CueList);
    window_.cueList()->hide();
}

void PlaybackController::setCueSheetTimerEnabled(bool enabled) {
    if (enabled)
        tmrCueSheet.start();
    else
        tmrCueSheet.stop();
}

void PlaybackController::setAmpCaption(const QString& caption) {
    window_.setAmpCaption(caption);
}

QString PlaybackController::cellName(int cell) const {
    return cellspeech::name(model_, cell);
}

QString PlaybackController::cellState(int cell) const {
    // Only the playing cell's state depends on the channel; the others need not ask it.
    Sounding sounding = Sounding::Idle;
    if (cell == model_.Grid.PlayingCell)
        sounding = channel_.IsPlaying()  ? Sounding::Playing
                   : channel_.IsPaused() ? Sounding::Paused
                                         : Sounding::Idle;
    return cellspeech::state(model_, cell, sounding);
}

void PlaybackController::PlaceSpinner() {
    window_.PlaceSpinner();
}

void PlaybackController::showCdFrame(int frame) {
    window_.showCdFrame(frame);
}

void PlaybackController::hideCdFrame(int frame) {
    window_.hideCdFrame(frame);
}

void PlaybackController::setPollTimerEnabled(bool enabled) {
    window_.setPollTimerEnabled(enabled);
}

void PlaybackController::setFadeTimerEnabled(bool enabled) {
    if (enabled)
        tmrFade.start();
    else
        tmrFade.stop();
}

bool PlaybackController::isPollTimerEnabled() const {
    return window_.pollTimer().isActive();
}

bool PlaybackController::advanceHeld() const {
    // Advance is held while the window rebuilds, after it has shut down, or while listen_ holds
    // the channel.
    return window_.isRebuilding() || window_.hasShutDown() || listen_.holdsChannel();
}

void PlaybackController::setCellHighlighted(int cell, bool highlighted) {
    window_.setCellHighlighted(cell, highlighted);
}

void PlaybackController::setCellCaption(int cell, const QString& caption) {
    window_.setCellCaption(cell, caption);
}

QString PlaybackController::cellCaption(int cell) const {
    const QLabel* c = window_.cell(cell);
    // A cell the window does not have reads as an empty caption.
    return c ? c->text() : QString();
}

} // namespace tunegrid
