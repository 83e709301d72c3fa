#pragma once

#include "app/MainWindowControl.h"
#include "core/LoudnessCache.h"
#include "core/Model.h"
#include "core/Settings.h"
#include "desktop/Mpris.h"
#include "desktop/MprisWindowControl.h"
#include "playback/LoudnessLevelling.h"
#include "playback/LoudnessScanner.h"
#include "playback/MediaChannel.h"
#include "playback/OpenedTrackTap.h"
#include "playback/OutputDevices.h"
#include "playback/OutputRouting.h"
#include "ui/dialogs/CellDialogBoxes.h"
#include "ui/dialogs/GridPrompter.h"
#include "ui/dialogs/frmEditTrackEntry.h"
#include "ui/grid/PreListenControl.h"
#include "ui/grid/ProbedTrackLengths.h"
#include "ui/grid/ShowKeeper.h"
#include "ui/main/AmpDisplay.h"
#include "ui/main/EndWarningDisplay.h"
#include "ui/main/MainWindowKeys.h"
#include "ui/main/OutputDeviceMenu.h"
#include "ui/main/PlaybackController.h"
#include "ui/main/frmMain.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace tunegrid {

class DeferredMediaEngine;
class TerminationSignals;

// The program but for its QApplication and the single-copy check, and the one place that puts it
// together: builds the media service, the tap on it, the main window, the outputs and pre-listen,
// the media channel, the playback controller, the keys and the desktop's player controls in that
// order, hands each one
// the pieces it works with, and takes them down in the reverse order. The real conversations
// with the user are built here too; every other part is given them.
class Application : public QObject {
    Q_OBJECT
public:
    // The pieces a test or a benchmark puts in place of the real ones; for each left empty, the
    // real one is used.
    struct Parts {
        QString settingsPath;                   // empty: Settings::defaultPath()
        MediaEngine* media = nullptr;           // null: GStreamer, started once the window shows
        GridPrompter* prompter = nullptr;       // null: the real Options prompts
        CellDialogs* dialogs = nullptr;         // null: the real confirmations and editor
        EditorPrompts* editorPrompts = nullptr; // null: the real editor's own dialogs
        MediaProbeFactory probes = {};          // empty: dropped files looked into by GStreamer
        bool ampReadouts = true; // false: the amplifier is a still picture, with no readouts
        // The clock the amplifier's readouts and the warning before a track's end move by, in
        // milliseconds; empty: the system's monotonic clock.
        std::function<qint64()> nowMs = {};
        // Empty: LoudnessCache::defaultPath(), or none (kept in memory) beside a given `media`.
        QString loudnessCachePath = {};
        // Empty: files measured by GStreamer, or none measured beside a given `media` (which
        // plays nothing either).
        std::function<std::unique_ptr<LoudnessMeter>()> loudnessMeter = {};
        // Empty: the sound server's outputs as GStreamer lists them, watched once the window
        // shows.
        std::function<std::unique_ptr<OutputDevices>()> outputDevices = {};
        // Where the session state and the as-run log are kept. Empty: SessionFile's folder,
        // or none (neither is kept) beside a given `media`.
        QString stateFolder = {};
        // The wall clock of the as-run log and the session; empty: the system's.
        std::function<QDateTime()> wallClock = {};
    };

    Application();
    explicit Application(const Parts& parts);
    ~Application() override;

    // Shows the window; once the event loop runs, starts the media framework and the desktop's
    // player controls (where there is a session bus).
    void start();
    // What a later copy of the program asks for.
    void bringForward();
    // After an unclean end of the last run, brings its show back (see ShowKeeper::restore); from
    // then on this run's is kept. start() does it once the window shows.
    void restoreShow();

    Model& model() { return model_; }
    Settings& settings() { return settings_; }
    OpenedTrackTap& tap() { return tap_; }
    LoudnessScanner& loudnessScanner() { return *scanner_; }
    LoudnessLevelling& levelling() { return levelling_; }
    MediaChannel& channel() { return channel_; }
    frmMain& window() { return window_; }
    PlaybackController& playback() { return playback_; }
    MainWindowKeys& keys() { return keys_; }
    // Null when the parts said so.
    AmpDisplay* amp() { return amp_.get(); }
    EndWarningDisplay& endWarning() { return endWarning_; }
    MprisControl& mprisControl() { return mprisControl_; }
    MprisService& mpris() { return mpris_; }
    OutputDevices& outputDevices() { return *devices_; }
    OutputRouting& routing() { return routing_; }
    PreListenControl& preListen() { return preListen_; }
    OutputDeviceMenu& outputMenu() { return outputMenu_; }
    ShowKeeper& keeper() { return keeper_; }
    // Null when neither is kept.
    SessionFile* sessionFile() { return session_.get(); }
    AsRunLog* asRunLog() { return asRun_.get(); }

Q_SIGNALS:
    // The window was closed or the program was told to end; it has shut down, the event loop
    // may stop.
    void ended();

private:
    // Loudness: the measurements kept, the scan, and the gain given to each file as it opens.
    void startLoudnessScan();
    void switchEvenLoudness(bool on);
    void rescanInBackground();
    // The outputs' menu, note and saving, and pre-listen in the windows that offer it.
    void connectOutputs();
    // Stop After Current Track, the as-run log's folder and its failures.
    void connectShowRecord();

    std::unique_ptr<TerminationSignals> termination_;
    Model model_;
    Settings settings_;
    // The state an unclean end leaves behind, and the record of every track heard; null when
    // the parts keep neither.
    std::unique_ptr<SessionFile> session_;
    std::unique_ptr<AsRunLog> asRun_;
    std::unique_ptr<DeferredMediaEngine> ownMedia_;
    LoudnessCache loudnessCache_;
    std::unique_ptr<LoudnessScanner> scanner_;
    LoudnessLevelling levelling_;
    bool scanHeldWhileOff_ = false;
    OpenedTrackTap tap_;
    DialogPrompter realPrompter_;
    DialogEditorPrompts realEditorPrompts_;
    frmMain window_;
    // Where the show and pre-listen sound, from the choices the window has read; pre-listen
    // talks to the same chain as the channel, so that its files are levelled alike.
    std::unique_ptr<OutputDevices> devices_;
    OutputRouting routing_;
    PreListenControl preListen_;
    OutputDeviceMenu outputMenu_;
    // The one channel all sound goes through; the window is its view.
    MediaChannel channel_;
    WindowCellDialogs realCellDialogs_;
    // Cell clicks, the cue queue, the editor and file drops.
    PlaybackController playback_;
    // The lengths the editor checks trim points against.
    ProbedTrackLengths trackLengths_;
    // The amplifier's meters, name plate and volume knob.
    std::unique_ptr<AmpDisplay> amp_;
    // The playing cell and the name plate in the warning colour near the track's end.
    EndWarningDisplay endWarning_;
    // Paging, Stop Playing and the track-code window from the keyboard.
    MainWindowKeys keys_;
    // Media keys and the desktop's player controls, over the session bus when there is one.
    MainWindowControl windowControl_;
    // The session kept against a crash and the as-run log, in step with the queue.
    ShowKeeper keeper_;
    MprisWindowControl mprisControl_;
    MprisService mpris_;
};

} // namespace tunegrid
