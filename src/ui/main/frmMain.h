#pragma once

#include "core/Model.h"
#include "core/Settings.h"
#include "playback/ChannelView.h"
#include "ui/common/LedChaser.h"
#include "ui/grid/PageNavigator.h"
#include "ui/main/MainMenu.h"

#include <QMainWindow>
#include <QTimer>

#include <array>
#include <functional>
#include <vector>

class QLabel;
class QListWidget;
class QPushButton;

namespace tunegrid {

class CellLabel;
class CellVoice;
class NoteLine;
class GridPrompter;
class AmpFrame;
class PictureBox;

// The main window: owns the grid's controls, the menu bar and the timers, and runs the load,
// rebuild and shutdown sequences. Paging, layout arithmetic and prompt answers are plain classes;
// this shell applies their results to the widgets. It is the media channel's view, but the
// channel is not its own: the shutdown silences it through `stopSound`.
class frmMain : public QMainWindow, public ChannelView, private PageView {
    Q_OBJECT
public:
    // The design size of the row and column labels' font, in points.
    static constexpr double kGridLabelPoints = 9.75;

    // `stopSound` ends whatever plays; the shutdown calls it once the settings are saved. Runs
    // the Load sequence.
    frmMain(Model& model, Settings& settings, GridPrompter& prompter,
            std::function<void()> stopSound, QWidget* parent = nullptr);
    ~frmMain() override;

    // --- Sequences
    void LoadMainWindow();
    void ConfigureGrid(int index);
    void toggleAmpGraphic();
    void ShutDown();
    void LayoutWindow();
    void PlaceSpinner() override;
    // Pages the grid, and the queued tracks' places with it.
    void ScrollPage(int index);
    // Pages the grid so that `track` is on the page (PageNavigator::showTrack), places and all.
    void showTrack(int track);
    // Shows on every cell of the page the places at which its track waits in the queue.
    void showCuePlaces();
    // What a screen reader is told of the cells; without one, their captions.
    void setCellVoice(const CellVoice* voice) { voice_ = voice; }
    const CellVoice* cellVoice() const { return voice_; }
    // Tells a listening screen reader of the cells that now read differently.
    void speakCells();

    // True from the start of a rebuild until the grid stands again: the cells beyond element 0
    // do not exist then. The poll tick waits while it is set.
    bool isRebuilding() const { return rebuilding_; }
    bool hasShutDown() const { return ended_; }

    // --- For the handlers that later arrive (cue queue, cell clicks, editor, keys)
    const MainMenu& menu() const { return menu_; }
    QAction* menuAction(const QString& name) const;
    // Runs from the open of a track until its end is dealt with; its tick is connected elsewhere.
    QTimer& pollTimer() { return pollTimer_; }
    QListWidget* cueList() const { return lstCue_; }
    // The status line, shown only while it says what the grid cannot show.
    NoteLine* noteLine() const { return note_; }
    QString ampCaption() const;
    void setAmpCaption(const QString& caption);
    void setCellHighlighted(int cell, bool highlighted) override;
    void setCellCaption(int cell, const QString& caption) override;
    // Page cell `cell` in the warning colour, every other in its own; -1: none.
    void setWarningCell(int cell);
    void showCdFrame(int frame);
    // The loudness scan's progress, on the Even Loudness item's tooltip.
    void showLoudnessScan(int done, int total);

    // --- The controls, read-only for tests and for windows that copy pictures
    int cellCount() const { return int(lblTrackName_.size()); }
    QLabel* cell(int k) const;
    QString cellBadge(int k) const;
    int rowLabelCount() const { return int(lblRows_.size()); }
    QLabel* rowLabel(int i) const { return lblRows_.at(i); }
    int columnLabelCount() const { return int(lblCols_.size()); }
    QLabel* columnLabel(int i) const { return lblCols_.at(i); }
    QPushButton* scrollButton(int i) const { return cmdScroll_.at(i); }
    PictureBox* cdPicture(int i) const { return imgCD_.at(i); }
    PictureBox* ampPicture() const { return imgAmp_; }
    AmpFrame* ledBar() const { return fraAmp_; }
    QWidget* clientArea() const { return client_; }
    const LedChaser& chaser() const { return chaser_; }
    QTimer& ledTimer() { return tmrAmpLEDs; }
    void ledTick(); // the tick of tmrAmpLEDs

    // --- ChannelView
    void setPollTimerEnabled(bool enabled) override;
    void hideCdFrame(int frame) override;

    // The window's placement as the settings file keeps it, and applying a stored one.
    Placement currentPlacement() const;
    void applyPlacement(const Placement& placement);

Q_SIGNALS:
    // A mouse button went down on cell `index` of the page.
    void cellMouseDown(int index, Qt::MouseButton button, Qt::KeyboardModifiers modifiers);
    // The poll timer was started or stopped: a track was opened, stopped or closed.
    void pollTimerSwitched(bool enabled);
    // The grid shows a page again, another one or the same after a rebuild: which tracks the
    // cells show may have changed.
    void pageShown();
    // ShutDown has run because the user closed the window or chose Exit: end the program.
    void programEnded();
    // The Even Loudness item was switched; the model holds the new state already.
    void evenLoudnessSwitched(bool on);

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void connectMenu();
    void createGridElements();
    void removeGridElements();
    void restack();
    void centreOnScreen();
    void settleHiddenLayout();
    void updateStopPlayingCaption(double clientWidthTwips);
    void setPageTitle(const QString& title) override;
    bool gridComplete() const;
    double dpiX() const;
    double dpiY() const;

    Model& model_;
    Settings& settings_;
    GridPrompter& prompter_;
    std::function<void()> stopSound_;
    PageNavigator navigator_;
    LedChaser chaser_;
    MainMenu menu_;

    QWidget* client_ = nullptr;
    std::vector<CellLabel*> lblTrackName_;
    const CellVoice* voice_ = nullptr;
    std::vector<QLabel*> lblRows_;
    std::vector<QLabel*> lblCols_;
    std::array<QPushButton*, 3> cmdScroll_{};
    std::array<PictureBox*, GridState::kCdFrames> imgCD_{};
    PictureBox* imgAmp_ = nullptr;
    AmpFrame* fraAmp_ = nullptr;
    QListWidget* lstCue_ = nullptr;
    NoteLine* note_ = nullptr;
    QTimer pollTimer_;
    QTimer tmrAmpLEDs;

    bool rebuilding_ = false;
    bool ended_ = false;
};

} // namespace tunegrid
