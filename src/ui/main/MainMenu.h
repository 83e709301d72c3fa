#pragma once

#include <QString>

class QAction;
class QMenu;
class QMenuBar;

namespace tunegrid {

// The menu bar of the main window, in its order from left to right. Each action carries its
// control name as object name, so that later handlers can find it by name.
struct MainMenu {
    QAction* mnuCue = nullptr;
    QAction* mnuDeleteCue = nullptr;
    QAction* mnuStopPlaying = nullptr;
    QAction* mnuOptions = nullptr; // the drop-down's own action on the bar
    QAction* mnuAmpGraphic = nullptr;
    QAction* mnuConfigureRows = nullptr;    // mnuConfigure element 0
    QAction* mnuConfigureColumns = nullptr; // mnuConfigure element 1
    QAction* mnuFindTrack = nullptr;
    // Where the show and pre-listen sound; its items follow the sound server's outputs.
    QMenu* mnuOutputDevice = nullptr;
    QAction* mnuEvenLoudness = nullptr; // checked: every track brought to one loudness
    // Checked: the playing track's end holds the queue, once; never saved.
    QAction* mnuStopAfter = nullptr;
    QAction* mnuAsRunFolder = nullptr; // the as-run log's folder in the desktop's file manager
    QAction* mnuKeyboardShortcuts = nullptr; // every key of every window, in a list
    QAction* mnuHelp = nullptr;
    QAction* mnuInstructions = nullptr;
    QAction* mnuAbout = nullptr;
    QAction* mnuExit = nullptr;

    // Design caption of Stop Playing, and the text the layout pass puts blanks after.
    static QString stopPlayingDesignCaption() { return QStringLiteral("&Stop Playing  "); }
    static QString stopPlayingStem() { return QStringLiteral("&Stop Playing"); }

    // The captions whose widths the layout pass adds up (View Cue, Clear Cue, Options, Help,
    // Exit), joined as they currently stand.
    QString otherBarCaptions() const;
};

MainMenu buildMainMenu(QMenuBar* bar);

} // namespace tunegrid
