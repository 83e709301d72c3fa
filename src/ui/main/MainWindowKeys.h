#pragma once

#include "ui/grid/KeyControl.h"

#include <QObject>
#include <QPointer>

namespace tunegrid {

class frmMain;
class FindBox;
class frmTrackLED;
class PlaybackController;
class PreListenControl;
struct Model;

// The main window's keyboard: sees every key pressed in the window before its controls do
// (also in the cue list), and runs the key handler on it. Keys pressed elsewhere, in menus, or
// while a modal window is open are left alone: those windows take their keys themselves.
// Must go before the window and the controller do.
class MainWindowKeys : public QObject, private KeyTarget {
    Q_OBJECT
public:
    MainWindowKeys(frmMain& window, Model& model, PlaybackController& playback);
    ~MainWindowKeys() override;

    // The open track-code window, or null.
    frmTrackLED* trackCodeWindow() const;
    // The find box, once it has been opened.
    FindBox* findBox() const;
    // What the find box pre-listens with; none: Shift+Enter there is Enter.
    void setPreListen(PreListenControl* preListen);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool takesKeysFrom(QObject* receiver) const;

    // KeyTarget
    void openTrackCode(int keyCode) override;
    void stopPlaying() override;
    void scrollPage(int index) override;
    void openFind() override;
    void togglePause() override;
    void stepVolume(int steps) override;
    // Pages the grid to `track` and plays or queues it as a click on its cell would.
    void playFound(int track);

    frmMain& window_;
    Model& model_;
    PlaybackController& playback_;
    KeyControl keys_;
    QPointer<frmTrackLED> trackCode_;
    QPointer<FindBox> find_;
    PreListenControl* preListen_ = nullptr;
};

} // namespace tunegrid
