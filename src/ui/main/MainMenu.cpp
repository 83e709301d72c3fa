/*
 * Builds the main window's menu bar from left to right: three bar actions, the Options and Help
 * drop-downs, and Exit. The actions come back in a MainMenu, and each one gets its control name as
 * its object name through named(). The three cue actions start disabled until the playback
 * controller connects them.
 */
#include "ui/main/MainMenu.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

namespace tunegrid {

namespace {

// Sets the object name and hands the same action back, so that it can wrap an add call in a single
// expression.
QAction* named(QAction* action, const char* name) {
    action->setObjectName(QLatin1String(name));
    return action;
}

} // namespace

QString MainMenu::otherBarCaptions() const {
    // The captions are joined with nothing between them, and the layout pass measures the whole.
    return mnuCue->text() + mnuDeleteCue->text() + mnuOptions->text() + mnuHelp->text() +
           mnuExit->text();
}

MainMenu buildMainMenu(QMenuBar* bar) {
    MainMenu m;
    m.mnuCue = named(bar->addAction(QStringLiteral("&View Cue  ")), "mnuCue");
    m.mnuDeleteCue = named(bar->addAction(QStringLiteral("&Clear Cue  ")), "mnuDeleteCue");
    m.mnuStopPlaying =
        named(bar->addAction(MainMenu::stopPlayingDesignCaption()), "mnuStopPlaying");

    QMenu* options = bar->addMenu(QStringLiteral("&Options  "));
    options->setObjectName(QStringLiteral("mnuOptionsMenu"));
    // The drop-down's own action stands for Options on the bar, so its text is what
    // otherBarCaptions() reads.
    m.mnuOptions = named(options->menuAction(), "mnuOptions");
    m.mnuAmpGraphic = named(options->addAction(QStringLiteral("&Amp Graphic")), "mnuAmpGraphic");
    m.mnuAmpGraphic->setCheckable(true);
    m.mnuAmpGraphic->setChecked(true);
    // The two configure items take indexed names, mnuConfigure0 and mnuConfigure1, so a handler
    // can find each one by its element.
    m.mnuConfigureRows = named(options->addAction(QStringLiteral("&Rows")), "mnuConfigure0");
    m.mnuConfigureColumns = named(options->addAction(QStringLiteral("&Columns")), "mnuConfigure1");
    // After the grid's own items.
    m.mnuEvenLoudness =
        named(options->addAction(QStringLiteral("&Even Loudness")), "mnuEvenLoudness");
    m.mnuEvenLoudness->setCheckable(true);
    m.mnuEvenLoudness->setChecked(true);
    // The loudness scan's progress shows as the item's tooltip.
    options->setToolTipsVisible(true);
    m.mnuFindTrack = named(options->addAction(QStringLiteral("&Find Track...")), "mnuFindTrack");
    m.mnuOutputDevice = options->addMenu(QStringLiteral("&Output Device"));
    m.mnuOutputDevice->setObjectName(QStringLiteral("mnuOutputDeviceMenu"));
    // Only the submenu's action is named here, while the returned field holds the menu itself.
    named(m.mnuOutputDevice->menuAction(), "mnuOutputDevice");
    m.mnuStopAfter =
        named(options->addAction(QStringLiteral("S&top After Current Track")), "mnuStopAfter");
    m.mnuStopAfter->setCheckable(true);
    m.mnuAsRunFolder =
        named(options->addAction(QStringLiteral("Open As-Run &Log Folder")), "mnuAsRunFolder");
    m.mnuKeyboardShortcuts =
        named(options->addAction(QStringLiteral("&Keyboard Shortcuts...")), "mnuKeyboardShortcuts");

    QMenu* help = bar->addMenu(QStringLiteral("&Help  "));
    help->setObjectName(QStringLiteral("mnuHelpMenu"));
    m.mnuHelp = named(help->menuAction(), "mnuHelp");
    m.mnuInstructions = named(help->addAction(QStringLiteral("&Instructions")), "mnuInstructions");
    m.mnuAbout = named(help->addAction(QStringLiteral("&About")), "mnuAbout");

    m.mnuExit = named(bar->addAction(QStringLiteral("&Exit  ")), "mnuExit");

    // The cue items are enabled by the playback controller once it is connected to them.
    for (QAction* later : {m.mnuCue, m.mnuDeleteCue, m.mnuStopPlaying})
        later->setEnabled(false);
    return m;
}

} // namespace tunegrid
