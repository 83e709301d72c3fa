/*
 * Filters every key press in the application. When a key is meant for the main window, it goes
 * first to the playback controller if it came to the cue list, and is then turned into a virtual
 * key code for the key handler. The handler calls back through the KeyTarget methods here to open
 * the track-code window or the find box, stop, page, pause or step the volume. The find box is
 * made on first use and reused after that.
 */
#include "ui/main/MainWindowKeys.h"

#include "ui/grid/KeyCodes.h"
#include "ui/main/FindBox.h"
#include "ui/main/NoteLine.h"
#include "ui/main/PlaybackController.h"
#include "ui/main/frmMain.h"
#include "ui/main/frmTrackLED.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QMenuBar>

namespace tunegrid {

MainWindowKeys::MainWindowKeys(frmMain& window, Model& model, PlaybackController& playback)
    : window_(window), model_(model), playback_(playback), keys_(model.Grid, *this) {
    // Installed on the application: a filter on the window alone would see only the keys that
    // its focused control leaves unhandled.
    qApp->installEventFilter(this);
    connect(window.menu().mnuFindTrack, &QAction::triggered, this, &MainWindowKeys::openFind);
}

MainWindowKeys::~MainWindowKeys() {
    qApp->removeEventFilter(this);
}

frmTrackLED* MainWindowKeys::trackCodeWindow() const {
    return trackCode_;
}

FindBox* MainWindowKeys::findBox() const {
    return find_;
}

void MainWindowKeys::setPreListen(PreListenControl* preListen) {
    preListen_ = preListen;
    if (find_)
        find_->setPreListen(preListen);
}

bool MainWindowKeys::takesKeysFrom(QObject* receiver) const {
    if (!receiver->isWidgetType())
        return false; // the platform window passes the key on to the focused control
    const auto* w = static_cast<QWidget*>(receiver);
    // A key counts only when its widget is in the main window and that window is active. There
    // must also be no modal or popup open, the key must not be aimed at the menu bar, the window
    // must be neither rebuilding nor shut down, and the key must not be in the find box, which
    // handles its own keys.
    return w->window() == &window_ && QApplication::activeWindow() == &window_ &&
           !QApplication::activeModalWidget() && !QApplication::activePopupWidget() &&
           !qobject_cast<const QMenuBar*>(w) && !window_.isRebuilding() && !window_.hasShutDown() &&
           !(find_ && (w == find_ || find_->isAncestorOf(w)));
}

bool MainWindowKeys::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress || !takesKeysFrom(watched))
        return QObject::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    // In the cue list, Shift+Enter and the pre-listen keys are settled by the controller first,
    // and a true answer ends the key there.
    if (watched == static_cast<QObject*>(window_.cueList()) &&
        playback_.cueListKey(key->key(), key->modifiers()))
        return true;
    const int code = virtualKeyCode(key->key(), key->modifiers().testFlag(Qt::KeypadModifier));
    // A key with no virtual code (0) is passed on. Otherwise, whether the handler used the key
    // decides if the focused control still sees it.
    return code != 0 && keys_.KeyDown(code, shiftState(key->modifiers()));
}

void MainWindowKeys::openTrackCode(int keyCode) {
    auto* window = new frmTrackLED(&window_, keyCode);
    trackCode_ = window;
    // The window deletes itself once it is finished, and trackCode_, a guarded pointer, then reads
    // null.
    connect(window, &QDialog::finished, window, &QObject::deleteLater);
    // Without a window manager nothing hands the focus back, and the keys only act while the
    // main window is active.
    connect(window, &QDialog::finished, this, [this] {
        if (!window_.hasShutDown())
            window_.activateWindow();
    });
    connect(window, &frmTrackLED::entered, this, [this](const TrackCode& code) {
        // A code that matches no cell gives a negative cell, and nothing is played.
        const int cell = code.cellToPlay(model_.Grid, lastIndex(model_.Tracks));
        if (cell >= 0)
            playback_.cellActions().lblTrackName_MouseDown(cell, mouse::kLeft, 0);
    });
    window->showModal();
}

void MainWindowKeys::openFind() {
    if (window_.isRebuilding() || window_.hasShutDown())
        return;
    if (!find_) {
        // On the client area, which outlives every rebuild of the grid.
        find_ = new FindBox(model_, window_.clientArea());
        connect(find_, &FindBox::chosen, this, &MainWindowKeys::playFound);
        connect(find_, &FindBox::closed, this, [this] { window_.clientArea()->setFocus(); });
        connect(find_, &FindBox::notice, window_.noteLine(), &NoteLine::flash);
        find_->setPreListen(preListen_);
    }
    find_->open();
}

void MainWindowKeys::playFound(int track) {
    window_.showTrack(track);
    GridState& g = model_.Grid;
    // The grid's first track is brought in line after showTrack() pages to the track and before
    // its cell is looked up. A track still off the page is shown but not played.
    g.syncFirstTrack();
    const int cell = g.cellOfTrack(track);
    if (g.isOnPage(cell))
        playback_.cellActions().lblTrackName_MouseDown(cell, mouse::kLeft, 0);
}

void MainWindowKeys::stopPlaying() {
    playback_.StopPlaying();
}

void MainWindowKeys::scrollPage(int index) {
    window_.ScrollPage(index);
}

void MainWindowKeys::togglePause() {
    playback_.transport().togglePause();
}

void MainWindowKeys::stepVolume(int steps) {
    playback_.transport().stepVolume(steps);
}

} // namespace tunegrid
