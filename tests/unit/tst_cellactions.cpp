// The cell actions and the cue commands on a real main window, offscreen, over a recording
// media service: every button and key combination, the delete confirmation, the editor, the
// cue list with its timer, and the timers going on behind modal windows.
#include "FakeCellDialogs.h"
#include "FakeGridPrompter.h"
#include "FakeMediaEngine.h"
#include "StandInMusic.h"
#include "TempSettings.h"

#include "app/Application.h"
#include "playback/BlankFreePath.h"
#include "ui/common/PictureBox.h"
#include "ui/dialogs/CellDialogBoxes.h"
#include "ui/dialogs/frmEditTrackEntry.h"
#include "ui/grid/GridOptions.h"
#include "ui/main/PlaybackController.h"
#include "ui/main/frmMain.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace tunegrid;

namespace {

using Badges = QMap<int, QString>; // cell -> the places its badge shows

// Members are initialised in declaration order. The settings file and the fakes therefore exist
// before app stores their addresses, and model, window and controller are taken from app only
// after it is built. Moving app above them would hand it dangling pointers.
struct Fixture {
    TempSettings ini;
    FakeMediaEngine media;
    FakeCellDialogs dialogs;
    FakeGridPrompter prompter;
    Application app;
    Model& model = app.model();
    frmMain* const window = &app.window();
    PlaybackController* const controller = &app.playback();

    // With no contents the settings file starts empty. The window is shown here, so every test
    // starts with it on screen before any cell is pressed.
    explicit Fixture(const QByteArray& contents = {})
        : ini(contents), app({.settingsPath = ini.path(),
                              .media = &media,
                              .prompter = &prompter,
                              .dialogs = &dialogs}) {
        window->show();
    }
    // The press lands at (2, 2), just inside the cell's top-left corner. Modifiers default to
    // none, so a plain click needs only the cell and button.
    void press(int cell, Qt::MouseButton button, Qt::KeyboardModifiers mods = {}) {
        QTest::mousePress(window->cell(cell), button, mods, QPoint(2, 2));
    }
    // A cell counts as highlighted only when its Window palette colour is exactly pure red. Any
    // other shade reads as not highlighted.
    bool highlighted(int cell) const {
        return window->cell(cell)->palette().color(QPalette::Window) == QColor(255, 0, 0);
    }
    QString iniText() const { return QString::fromUtf8(ini.read()); }
    // Counts the recorded media commands that countOf matches with "open ". Tests compare the
    // count before and after a press to tell whether a track was opened.
    int opens() const { return media.countOf(QStringLiteral("open ")); }
    // The cells of the page that show a badge, with its text.
    Badges badges() const {
        // Only cells with a non-empty badge are kept, so an empty map means no waiting track is on
        // the page. QMap keeps the cells in key order for the comparisons.
        Badges shown;
        for (int k = 0; k < window->cellCount(); ++k)
            if (!window->cellBadge(k).isEmpty())
                shown.insert(k, window->cellBadge(k));
        return shown;
    }
};

// Files that exist, so that the recording service opens them.

// Tracks 0, 1 and 12 hold zero.mp3, one.mp3 and twelve.mp3.
QByteArray threeTracks() {
    return ("[Track Description]\nNumber#0=Zero\nNumber#1=One\nNumber#12=Twelve\n"
            "[Track Location]\nNumber#0=" +
            standInMusic("zero.mp3") + "\nNumber#1=" + standInMusic("one.mp3") + "\nNumber#12=" +
            standInMusic("twelve.mp3") + "\n[File Description]\nBoundry Limit=12\n")
        .toUtf8();
}

} // namespace

class TestCellActions : public QObject {
    Q_OBJECT

private:
private Q_SLOTS:
    // Every test that opens a track relies on this folder, so a bad folder fails the run before
    // any test starts.
    void initTestCase() { QVERIFY(standInMusicFolder().isValid()); }

    // Each name is passed as the failure message, so a failure says which item was disabled.
    void cueMenuItemsAreEnabled() {
        Fixture f;
        for (const char* name : {"mnuCue", "mnuDeleteCue", "mnuStopPlaying"})
            QVERIFY2(f.window->menuAction(QLatin1String(name))->isEnabled(), name);
    }

    // Each row gives a mouse button, a modifier mask, whether a track is already playing, and the
    // expected action. The rows pin these rules: Ctrl with left, or middle, always deletes,
    // whatever Shift and Alt add. Right edits even with Ctrl. Shift+left plays and Alt+left
    // queues. Plain left plays when idle and queues when playing.
    void buttonsAndKeys_data() {
        QTest::addColumn<int>("button");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("playing");
        QTest::addColumn<QString>("action");
        // Modifiers and buttons are kept as plain ints so they can be OR-ed into one int column
        // and cast back in the test.
        const int none = 0, shift = Qt::ShiftModifier, ctrl = Qt::ControlModifier,
                  alt = Qt::AltModifier;
        const int left = Qt::LeftButton, right = Qt::RightButton, middle = Qt::MiddleButton;
        QTest::newRow("left, idle") << left << none << false << "play";
        QTest::newRow("left, playing") << left << none << true << "queue";
        QTest::newRow("shift+left plays") << left << shift << false << "play";
        QTest::newRow("alt+left queues") << left << alt << true << "queue";
        QTest::newRow("ctrl+left deletes") << left << ctrl << false << "delete";
        QTest::newRow("ctrl+shift+left deletes") << left << (ctrl | shift) << true << "delete";
        QTest::newRow("ctrl+alt+left deletes") << left << (ctrl | alt) << false << "delete";
        QTest::newRow("right edits") << right << none << false << "edit";
        QTest::newRow("ctrl+right edits") << right << ctrl << true << "edit";
        QTest::newRow("middle deletes") << middle << none << false << "delete";
        QTest::newRow("shift+alt+middle deletes") << middle << (shift | alt) << true << "delete";
        // Qt::BackButton has no action of its own, so it checks that a press still moves the
        // highlight.
        QTest::newRow("back button: highlight only")
            << int(Qt::BackButton) << none << false << "none";
    }
    void buttonsAndKeys() {
        QFETCH(int, button);
        QFETCH(int, modifiers);
        QFETCH(bool, playing);
        QFETCH(QString, action);
        Fixture f(threeTracks());
        // In the idle rows the fake already reports Playing, yet plain left still plays. The
        // choice therefore follows whether a cell was started, not the media mode alone. In the
        // playing rows, pressing cell 0 starts Zero first.
        f.media.modeNow = MediaMode::Playing;
        if (playing)
            f.press(0, Qt::LeftButton);
        // Taken after cell 0 may have been opened, so only the press on cell 1 is counted.
        const int opensBefore = f.opens();
        f.press(1, Qt::MouseButton(button), Qt::KeyboardModifiers(modifiers));

        // This holds for every row, including delete, edit and the Back button.
        QVERIFY(f.highlighted(1)); // every button moves the highlight
        QVERIFY(!f.highlighted(0));
        // The highlight and SelectedCell move together to cell 1.
        QCOMPARE(f.model.Grid.SelectedCell, qint16(1));
        QCOMPARE(f.dialogs.deleteTexts.size(), action == "delete" ? 1 : 0);
        QCOMPARE(f.dialogs.editedEntries.size(), action == "edit" ? 1 : 0);
        QCOMPARE(f.opens() - opensBefore, action == "play" ? 1 : 0);
        QCOMPARE(f.window->cueList()->count(), action == "queue" ? 1 : 0);
        if (action == "play") {
            QCOMPARE(f.model.Grid.PlayingCell, qint16(1));
            QCOMPARE(f.window->ampCaption(), QString("One"));
            QVERIFY(f.window->pollTimer().isActive());
        }
        if (action == "queue") {
            QCOMPARE(f.window->cueList()->item(0)->text(), QString("One"));
            QCOMPARE(f.model.Cue.first().Number, qint16(1));
            // Queuing One leaves Zero playing, so the amp caption still names Zero.
            QCOMPARE(f.window->ampCaption(), QString("Zero")); // never interrupted
        }
    }

    // The moment between the end of a track and the start of the next: nothing plays, tracks
    // wait. A click then, by mouse or from the track-code window, queues behind them.
    void clickWhileTracksWaitQueues_data() {
        QTest::addColumn<bool>("trackCode");
        QTest::newRow("mouse") << false;
        QTest::newRow("track-code window") << true;
    }
    // Zero plays and One waits. The fake then reports Stopped before any poll tick has noticed, so
    // the click lands in the gap between tracks. The track-code path calls lblTrackName_MouseDown
    // directly with cell 12. Either way Twelve must join the queue, not start playing.
    void clickWhileTracksWaitQueues() {
        QFETCH(bool, trackCode);
        Fixture f(threeTracks());
        f.press(0, Qt::LeftButton);           // plays Zero
        f.press(1, Qt::LeftButton);           // queues One
        f.media.modeNow = MediaMode::Stopped; // Zero has ended; no tick has seen it yet
        if (trackCode)
            f.controller->cellActions().lblTrackName_MouseDown(12, mouse::kLeft, 0);
        else
            f.press(12, Qt::LeftButton);

        // No second open, PlayingCell still 0 and two waiting entries prove the click queued
        // instead of playing.
        QCOMPARE(f.opens(), 1);
        QCOMPARE(f.model.Grid.PlayingCell, qint16(0));
        QCOMPARE(f.window->cueList()->count(), 2);
        QCOMPARE(f.window->cueList()->item(1)->text(), QString("Twelve"));
        QVERIFY(f.highlighted(12));
        QStringList played;
        // After each tick the mode is set back to Stopped, so the next tick also sees a track end.
        // The two ticks play One, then Twelve, in queue order.
        for (int i = 0; i < 2; ++i) {
            f.controller->cuePlayer().pollTick(); // sees the end, starts the next queued track
            played << f.window->ampCaption();
            f.media.modeNow = MediaMode::Stopped;
        }
        QCOMPARE(played, (QStringList{"One", "Twelve"}));
        QCOMPARE(f.model.Grid.PlayingCell, qint16(12));
    }

    // Every cell of the page whose track waits in the queue shows its places, through every
    // command that changes the queue or the page.
    void queuedCellsShowTheirPlaces() {
        // The playing track is not a place in the queue, so starting Zero shows no badge.
        Fixture f(threeTracks());
        f.press(0, Qt::LeftButton); // plays Zero: playing is no place in the queue
        QCOMPARE(f.badges(), Badges{});
        // The queue becomes One, Twelve, One, Zero. A cell lists all its 1-based places, so cell 1
        // shows "1, 3", cell 12 shows "2" and cell 0 shows "4".
        f.press(1, Qt::LeftButton);
        f.press(12, Qt::LeftButton);
        f.press(1, Qt::LeftButton);
        f.press(0, Qt::LeftButton);
        QCOMPARE(f.badges(), (Badges{{1, "1, 3"}, {12, "2"}, {0, "4"}}));

        // StopPlaying starts the first waiting entry, One, and removes it. That leaves Twelve,
        // One, Zero, which renumbers to 12:"1", 1:"2", 0:"3".
        f.controller->StopPlaying(); // One starts
        QCOMPARE(f.window->ampCaption(), QString("One"));
        QCOMPARE(f.badges(), (Badges{{12, "1"}, {1, "2"}, {0, "3"}}));

        // After scrolling right the page starts at track 10, so cell 2 holds track 12 with place
        // 1. Tracks 0 and 1 are off the page and show nothing.
        f.window->ScrollPage(PageNavigator::ScrollRight); // tracks 10 to 39
        QCOMPARE(f.badges(), (Badges{{2, "1"}}));
        f.window->ScrollPage(PageNavigator::ScrollLeft);
        QCOMPARE(f.badges(), (Badges{{12, "1"}, {1, "2"}, {0, "3"}}));

        // The rebuild makes the cells anew, but the badges must be drawn again with the same
        // places.
        f.window->toggleAmpGraphic(); // a rebuild: every cell but the first made anew
        QCOMPARE(f.badges(), (Badges{{12, "1"}, {1, "2"}, {0, "3"}}));
        // Ten rows give a 30-cell page, so there are 3 columns. Four rows give 4 × 3 = 12 cells,
        // tracks 0 to 11, so track 12's badge leaves the page. Going back to 10 rows brings it
        // back.
        f.prompter.answers << QStringLiteral("4"); // 4 rows: the page ends at track 11
        f.window->ConfigureGrid(gridoptions::kRowsPrompt);
        QCOMPARE(f.model.Grid.Rows, quint8(4));
        QCOMPARE(f.badges(), (Badges{{1, "2"}, {0, "3"}}));
        f.prompter.answers << QStringLiteral("10");
        f.window->ConfigureGrid(gridoptions::kRowsPrompt);
        QCOMPARE(f.badges(), (Badges{{12, "1"}, {1, "2"}, {0, "3"}}));

        // The tick sees One's end and starts Twelve. The waiting One and Zero renumber to 1:"1"
        // and 0:"2".
        f.media.modeNow = MediaMode::Stopped; // One ends, Twelve starts
        f.controller->cuePlayer().pollTick();
        QCOMPARE(f.badges(), (Badges{{1, "1"}, {0, "2"}}));

        // Clearing the cue removes every badge but does not stop the track already playing.
        f.window->menuAction("mnuDeleteCue")->trigger();
        QCOMPARE(f.badges(), Badges{});
        QCOMPARE(f.window->ampCaption(), QString("Twelve")); // the playing track goes on
    }

    // The turning disc only marks the playing cell: a click on the part of a neighbour that it
    // covers reaches that neighbour, through the window as a user's click does.
    void clickOnTheDiscReachesTheCellBeneath() {
        // The click below goes through the window handle at window coordinates, so the window must
        // be exposed and laid out first.
        Fixture f(threeTracks());
        QVERIFY(QTest::qWaitForWindowExposed(f.window));
        f.press(0, Qt::LeftButton);
        // Frame 0 of the disc is shown over the playing cell 0. The two checks that follow confirm
        // it covers the centre of cell 1.
        f.window->showCdFrame(0);
        const QLabel* neighbour = f.window->cell(1);
        const QWidget* disc = f.window->cdPicture(0);
        QVERIFY(disc->isVisible());
        QVERIFY(disc->geometry().contains(neighbour->geometry().center()));
        // Cell 1's centre is mapped into window coordinates. The click has to pass the disc and
        // reach cell 1, queuing One while Zero keeps playing.
        QTest::mouseClick(f.window->windowHandle(), Qt::LeftButton, {},
                          neighbour->mapTo(f.window, neighbour->rect().center()));
        QVERIFY(f.highlighted(1));
        QCOMPARE(f.window->cueList()->count(), 1);
        QCOMPARE(f.window->cueList()->item(0)->text(), QString("One"));
        QCOMPARE(f.model.Grid.PlayingCell, qint16(0));
    }

    void highlightOffThePageResetsNoCell() {
        Fixture f(threeTracks());
        // One scroll step moves the page by 10 tracks, so the selection index drops from 0 to -10,
        // off the page.
        f.window->ScrollPage(1); // SelectedCell 0 -> -10
        QCOMPARE(f.model.Grid.SelectedCell, qint16(-10));
        // All 30 cells are checked, so a stale selection at -10 must not leave any other cell red.
        f.press(5, Qt::BackButton);
        QVERIFY(f.highlighted(5));
        for (int k = 0; k < 30; ++k)
            QCOMPARE(f.highlighted(k), k == 5);
    }

    // The prompt joins "Delete" with the cell's text. Empty cell 5 shows "Tunegrid", so its prompt
    // reads "DeleteTunegrid".
    void deleteConfirmation_data() {
        QTest::addColumn<int>("cell");
        QTest::addColumn<bool>("yes");
        QTest::addColumn<QString>("text");
        QTest::newRow("track, Yes") << 1 << true << "DeleteOne";
        QTest::newRow("track, No") << 1 << false << "DeleteOne";
        QTest::newRow("no track, Yes") << 5 << true << "DeleteTunegrid";
    }
    void deleteConfirmation() {
        QFETCH(int, cell);
        QFETCH(bool, yes);
        QFETCH(QString, text);
        Fixture f(threeTracks());
        // The fake answers with the row's choice whatever the prompt text is.
        f.dialogs.deleteAnswer = [yes](const QString&) { return yes; };
        const QString before = f.iniText();
        f.press(cell, Qt::MiddleButton);
        QCOMPARE(f.dialogs.deleteTexts, QStringList{text});
        // A No answer leaves the settings file unchanged byte for byte, and the cell text and
        // model location are untouched.
        if (!yes) {
            QCOMPARE(f.iniText(), before);
            QCOMPARE(f.window->cell(cell)->text(), QString("One"));
            QCOMPARE(f.model.Tracks.at(cell).Location, standInMusic("one.mp3"));
            return;
        }
        QCOMPARE(f.window->cell(cell)->text(), QString("Tunegrid"));
        QCOMPARE(f.model.Tracks.at(cell), TrackEntry{});
        // A Yes answer writes the key with an empty value under both Track Description and Track
        // Location, so the line appears twice. For cell 5 this happens even though it had no
        // entry.
        const QString key = QStringLiteral("Number#%1=\n").arg(cell);
        QCOMPARE(f.iniText().count(key), 2); // written empty in both sections
    }

    // Both boxes are built with no parent. No is the default button, so pressing Enter answers No.
    // The replace box puts the count into its text, here 3.
    void deleteBoxLooksRight() {
        const auto box = makeDeleteBox(nullptr, QStringLiteral("DeleteOne"));
        QCOMPARE(box->text(), QString("DeleteOne"));
        QCOMPARE(box->windowTitle(), QString("Tunegrid"));
        QCOMPARE(box->icon(), QMessageBox::Question);
        QCOMPARE(box->standardButtons(), QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        QCOMPARE(box->defaultButton(), box->button(QMessageBox::No));
        const auto replace = makeReplaceBox(nullptr, 3);
        QCOMPARE(replace->text(), QString("Replace 3 track entries?"));
        QCOMPARE(replace->standardButtons(),
                 QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        QCOMPARE(replace->defaultButton(), replace->button(QMessageBox::No));
    }

    // The queue holds One and Zero. Cell 1 is then deleted and cell 0 is edited to "New". The
    // waiting entries must still play One from one.mp3 and then Zero from zero.mp3, opened under
    // the blankFreePath form of each location. This shows the queue keeps its own copies of each
    // entry.
    void deletedAndEditedQueuedCopiesPlayAsQueued() {
        Fixture f(threeTracks());
        f.press(0, Qt::LeftButton); // plays Zero
        f.press(1, Qt::LeftButton); // queues One
        f.press(0, Qt::LeftButton); // queues Zero again
        f.dialogs.deleteAnswer = [](const QString&) { return true; };
        f.press(1, Qt::MiddleButton);
        f.dialogs.editor = [](TrackEntryTarget& t) {
            t.storeEntry("New", standInMusic("new.mp3"), {});
        };
        f.press(0, Qt::RightButton);
        QCOMPARE(f.window->cell(0)->text(), QString("New"));
        f.controller->StopPlaying();
        QCOMPARE(f.window->ampCaption(), QString("One"));
        QCOMPARE(f.media.openUri, blankFreePath(standInMusic("one.mp3")));
        f.controller->StopPlaying();
        QCOMPARE(f.window->ampCaption(), QString("Zero"));
        QCOMPARE(f.media.openUri, blankFreePath(standInMusic("zero.mp3")));
        QCOMPARE(f.model.Grid.PlayingCell, qint16(0));
    }

    // After one scroll step cell 2 holds track 12 (2 + 10). The editor is given Twelve's entry,
    // and Store must write track 12 in the model, the cell and both settings sections.
    void storeOnAScrolledCellWritesItsTrack() {
        Fixture f(threeTracks());
        f.window->ScrollPage(1);
        f.dialogs.editor = [](TrackEntryTarget& t) { t.storeEntry("Desc", "/m/loc.mp3", {}); };
        f.press(2, Qt::RightButton);
        QCOMPARE(f.dialogs.editedEntries.size(), 1);
        QCOMPARE(f.dialogs.editedEntries[0].Description, QString("Twelve"));
        QCOMPARE(f.model.Tracks.at(12).Description, QString("Desc"));
        QCOMPARE(f.window->cell(2)->text(), QString("Desc"));
        const QString ini = f.iniText();
        QVERIFY(ini.contains("Number#12=Desc"));
        QVERIFY(ini.contains("Number#12=/m/loc.mp3"));
    }

    // The cue timer runs for 10000 ms. Showing the list places it at the top-left, as wide as the
    // client area and within 1 pixel of a third of its height. The timer runs only while the list
    // is shown.
    void cueListShowsOverTheGridAndHides() {
        Fixture f(threeTracks());
        QListWidget* list = f.window->cueList();
        QAction* view = f.window->menuAction("mnuCue");
        QCOMPARE(f.controller->cueSheetTimer().interval(), 10000);

        view->trigger();
        QVERIFY(!list->isHidden());
        QCOMPARE(list->pos(), QPoint(0, 0));
        QCOMPARE(list->width(), f.window->clientArea()->width());
        QVERIFY(qAbs(list->height() - f.window->clientArea()->height() / 3.0) <= 1);
        QVERIFY(f.controller->cueSheetTimer().isActive());
        view->trigger(); // twice: hidden again
        QVERIFY(list->isHidden());
        QVERIFY(!f.controller->cueSheetTimer().isActive());

        // Left alone it hides itself when its timer runs out (here made short).
        view->trigger();
        // The interval is shortened to 20 ms and the timer restarted, so QTRY_VERIFY sees the list
        // hide itself within its timeout.
        f.controller->cueSheetTimer().setInterval(20);
        f.controller->cueSheetTimer().start();
        QTRY_VERIFY(list->isHidden());
        QVERIFY(!f.controller->cueSheetTimer().isActive());

        view->trigger();
        // A press inside the list's viewport hides it.
        QTest::mousePress(list->viewport(), Qt::LeftButton);
        QVERIFY(list->isHidden());

        view->trigger();
        // Losing focus because a popup menu opens keeps the list shown. Losing focus for any other
        // reason, here a mouse click, hides it.
        QFocusEvent menuOpens(QEvent::FocusOut, Qt::PopupFocusReason);
        QApplication::sendEvent(list, &menuOpens);
        QVERIFY(!list->isHidden());
        QFocusEvent lost(QEvent::FocusOut, Qt::MouseFocusReason);
        QApplication::sendEvent(list, &lost);
        QVERIFY(list->isHidden());
    }

    // Clearing the cue while the list is shown empties the list widget but leaves it visible. The
    // model's cue still holds one entry afterwards.
    void clearCueKeepsTheListShown() {
        Fixture f(threeTracks());
        f.press(0, Qt::LeftButton);
        f.press(1, Qt::LeftButton);
        f.window->menuAction("mnuCue")->trigger();
        f.window->menuAction("mnuDeleteCue")->trigger();
        QCOMPARE(f.window->cueList()->count(), 0);
        QVERIFY(!f.window->cueList()->isHidden());
        QCOMPARE(f.model.Cue.size(), 1);
    }

    // The first stop advances to the waiting One and empties the list. The second, with nothing
    // waiting, clears the caption, stops polling and closes the media.
    void stopPlayingMenu() {
        Fixture f(threeTracks());
        f.press(0, Qt::LeftButton);
        f.press(1, Qt::LeftButton);
        f.window->menuAction("mnuStopPlaying")->trigger();
        QCOMPARE(f.window->ampCaption(), QString("One"));
        QCOMPARE(f.window->cueList()->count(), 0);
        f.window->menuAction("mnuStopPlaying")->trigger();
        QCOMPARE(f.window->ampCaption(), QString());
        QVERIFY(!f.window->pollTimer().isActive());
        QVERIFY(!f.media.isOpen());
    }

    // Closing the window ends the program through its shutdown: the channel the program plays on
    // is stopped and closed after the settings are written, and nothing is left to poll.
    void closingTheWindowSilencesTheProgram() {
        Fixture f(threeTracks());
        f.press(0, Qt::LeftButton);
        f.press(1, Qt::LeftButton); // queued
        QVERIFY(f.media.isOpen());
        QSignalSpy ended(&f.app, &Application::ended);
        bool savedFirst = false;
        // onCall sees each media command as it is sent. At the stop command it records whether the
        // settings file already holds Rows=10, which proves the settings were written before the
        // channel stopped.
        f.media.onCall = [&](const QString& c) {
            if (c == QStringLiteral("stop mp3play"))
                savedFirst = f.iniText().contains(QStringLiteral("Rows=10"));
        };
        f.window->close();
        QCOMPARE(ended.size(), 1);
        QVERIFY(savedFirst);
        QVERIFY(!f.media.isOpen());
        QVERIFY(!f.window->pollTimer().isActive());
        // Stop and then close all must be the last two commands sent.
        QCOMPARE(f.media.calls.mid(f.media.calls.size() - 2),
                 (QStringList{"stop mp3play", "close all"}));
        f.media.modeNow = MediaMode::Stopped;
        // One is still waiting, but after shutdown a late tick must not open it, so the open count
        // stays at 1.
        f.controller->cuePlayer().pollTick(); // a tick already queued: the next track stays put
        QCOMPARE(f.opens(), 1);
    }

    // The real editor, shown modally: a queued track starts while it is open, and Store then
    // writes the cell that was right-clicked.
    void queueAdvancesWhileTheEditorIsOpen() {
        // These stubs return no file and show nothing, so the real editor opens no further window
        // during the test.
        struct NoPrompts : EditorPrompts {
            std::optional<QString> chooseMusicFile(QWidget*) override { return std::nullopt; }
            void needLocation(QWidget*) override {}
            void refuse(QWidget*, const QString&) override {}
        } prompts;
        TempSettings ini(threeTracks());
        FakeMediaEngine media;
        // The Application is built by hand because no .dialogs are given, unlike in Fixture, and
        // editorPrompts is passed instead. This lets the real frmEditTrackEntry run.
        Application app({.settingsPath = ini.path(), .media = &media, .editorPrompts = &prompts});
        Model& model = app.model();
        frmMain& window = app.window();
        window.show();
        QWidget* owner = &window;

        QTest::mousePress(window.cell(0), Qt::LeftButton);
        QTest::mousePress(window.cell(1), Qt::LeftButton); // queued
        bool sawAdvance = false;
        // The right-press below blocks in the modal editor's event loop. This zero-delay callback
        // therefore runs while the editor is open. It checks the editor's owner and the location
        // of the clicked track.
        QTimer::singleShot(0, &window, [&] {
            auto* editor = qobject_cast<frmEditTrackEntry*>(QApplication::activeModalWidget());
            QVERIFY(editor);
            QCOMPARE(editor->parentWidget(), owner);
            QCOMPARE(editor->locationBox()->text(), standInMusic("one.mp3"));
            // QTRY_COMPARE keeps events flowing, so the poll timer fires behind the modal editor
            // and starts the waiting One. sawAdvance records that the list emptied and cell 1
            // became the playing cell.
            media.modeNow = MediaMode::Stopped; // the playing track ends
            QTRY_COMPARE(window.ampCaption(), QString("One"));
            sawAdvance = window.cueList()->count() == 0 && model.Grid.PlayingCell == 1;
            editor->descriptionBox()->setText("Edited");
            editor->locationBox()->setText("/m/edited.mp3");
            // Store closes the editor, which lets the right-press return.
            editor->storeButton()->click();
        });
        QTest::mousePress(window.cell(1), Qt::RightButton); // returns when the editor closes
        // Store wrote cell 1, the cell that was right-clicked, to the model, the cell text and the
        // settings file, even though the playing track changed meanwhile.
        QVERIFY(sawAdvance);
        QCOMPARE(model.Tracks.at(1).Description, QString("Edited"));
        QCOMPARE(window.cell(1)->text(), QString("Edited"));
        QVERIFY(ini.read().contains("Number#1=/m/edited.mp3"));
    }
};

// QTEST_MAIN supplies main with a QApplication. The moc include is needed because the Q_OBJECT
// class is declared in this .cpp file.
QTEST_MAIN(TestCellActions)
#include "tst_cellactions.moc"
