#pragma once

#include "playback/CuePlayer.h"
#include "playback/CueView.h"
#include "playback/Transport.h"
#include "ui/grid/CellActions.h"
#include "ui/grid/DropPlacer.h"
#include "ui/grid/TrimListen.h"
#include "ui/main/AccessibleWidgets.h"

#include <QObject>
#include <QTimer>

#include <memory>

class QProgressDialog;

namespace tunegrid {

class frmMain;
class PreListenControl;

// Connects the cue queue, the cell actions, the editor and file drops to a main window through
// its public face: the cell signal, the poll timer, the cue menu items, the cue list. `probes`
// look into dropped files. The controller must go before the window and the channel do.
class PlaybackController : public QObject,
                           private CueView,
                           private CellView,
                           private DropView,
                           private CellVoice {
    Q_OBJECT
public:
    PlaybackController(frmMain& window, Model& model, Settings& settings, MediaChannel& channel,
                       CellDialogs& dialogs, MediaProbeFactory probes);
    ~PlaybackController() override;

    CuePlayer& cuePlayer() { return cue_; }
    Transport& transport() { return transport_; }
    CellActions& cellActions() { return cells_; }
    DropPlacer& dropPlacer() { return drops_; }
    // The editor's Listen; the advance is held while it has the channel.
    TrimListener& trimListener() { return listen_; }
    QTimer& cueSheetTimer() { return tmrCueSheet; }

    // The Stop Playing command, also run by the Escape key.
    void StopPlaying() { cue_.StopPlaying(); }

    // What the cue list pre-listens with: Shift+Enter on its chosen line (again: stops it), and
    // while that sounds Left and Right move it and Escape stops it; hiding the list stops it.
    // None: those keys do what they did.
    void setPreListen(PreListenControl* preListen);
    // A key pressed in the cue list; true when pre-listen took it.
    bool cueListKey(int key, Qt::KeyboardModifiers modifiers);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void onCellMouseDown(int index, Qt::MouseButton button, Qt::KeyboardModifiers modifiers);
    // The cell under `pos` (client-area coordinates), or -1.
    int cellAt(const QPoint& pos) const;
    bool handleDrop(QEvent* event);
    void preListenCueLine();

    // CueView
    void addCueLine(const QString& text) override;
    void removeCueLine(int line) override;
    void clearCueLines() override;
    void queueChanged() override;
    bool isCueListVisible() const override;
    void showCueList() override;
    void hideCueList() override;
    void setCueSheetTimerEnabled(bool enabled) override;
    void setAmpCaption(const QString& caption) override;
    void PlaceSpinner() override;
    void showCdFrame(int frame) override;
    void hideCdFrame(int frame) override;
    void setPollTimerEnabled(bool enabled) override;
    void setFadeTimerEnabled(bool enabled) override;
    bool isPollTimerEnabled() const override;
    bool advanceHeld() const override;

    // CellVoice
    QString cellName(int cell) const override;
    QString cellState(int cell) const override;

    // CellView
    void setCellHighlighted(int cell, bool highlighted) override;
    void setCellCaption(int cell, const QString& caption) override;
    QString cellCaption(int cell) const override;

    // DropView
    void showDropProgress() override;
    void setDropProgress(int looked) override;
    void hideDropProgress() override;
    void showTrack(int track) override;

    frmMain& window_;
    Model& model_;
    MediaChannel& channel_;
    CuePlayer cue_;
    Transport transport_;
    CellActions cells_;
    DropPlacer drops_;
    ChannelTrimListener listen_;
    PreListenControl* preListen_ = nullptr;
    bool sheetHeld_ = false; // the cue sheet's time was stopped for a pre-listen from it
    std::unique_ptr<QProgressDialog> dropProgress_;
    QTimer tmrCueSheet;
    QTimer tmrFade;
};

} // namespace tunegrid
