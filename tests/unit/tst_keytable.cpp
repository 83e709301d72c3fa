// The key table against the keys' handlers: every line of it, pressed in the place it names,
// does what the line says (the main window's key handler over a recording target, the track
// code, and the find box, cue list, pre-listen and editor of the whole program, offscreen); the
// track code takes no key the table leaves out; the names the list shows; and Options >
// Keyboard Shortcuts..., whose window lists the table.
#include "EditorStandIns.h"
#include "FakeCellDialogs.h"
#include "FakeMediaEngine.h"
#include "FakeOutputDevices.h"
#include "RecordingKeyTarget.h"
#include "StandInMusic.h"
#include "TempSettings.h"

#include "app/Application.h"
#include "playback/BlankFreePath.h"
#include "ui/dialogs/frmEditTrackEntry.h"
#include "ui/dialogs/frmShortcuts.h"
#include "ui/grid/CellActions.h"
#include "ui/grid/KeyCodes.h"
#include "ui/grid/KeyControl.h"
#include "ui/grid/KeyTable.h"
#include "ui/grid/PreListenControl.h"
#include "ui/grid/TrackCode.h"
#include "ui/main/FindBox.h"
#include "ui/main/MainMenu.h"
#include "ui/main/MainWindowKeys.h"
#include "ui/main/PlaybackController.h"
#include "ui/main/frmMain.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <memory>

using namespace tunegrid;

namespace {

// Two tracks that "halo" finds (cells 4 and 26 of the 10 x 3 grid), a pre-listen output set.
QByteArray settings() {
    return "[Track Description]\nNumber#4=Halo\nNumber#26=Halo Again\n[Track Location]\nNumber#4=" +
           standInMusic("halo.mp3").toUtf8() + "\nNumber#26=" + standInMusic("halo2.mp3").toUtf8() +
           "\n[File Description]\nBoundry Limit=26\n[Playback Options]\nPreListenDevice=phones\n";
}

// A Qt key press that the key table's code stands for (the first Qt key with that code).
struct Press {
    Qt::Key key = Qt::Key_unknown;
    Qt::KeyboardModifiers modifiers;
};

// Finds a Qt key press that the key table's code stands for. It scans plain keys before keypad
// keys, and in each it scans Qt codes 0x20 to 0x11F and then the 256 codes from Qt::Key_Escape,
// where Qt's special keys begin. It returns the first code for which virtualKeyCode matches, so a
// plain key wins over its keypad twin. The table's shift bits turn into Shift and Control
// modifiers.
Press pressOf(int keyCode, int shift) {
    const auto held = [shift](bool keypad) {
        Qt::KeyboardModifiers m;
        if (keypad)
            m |= Qt::KeypadModifier;
        if (shift & vk::kShift)
            m |= Qt::ShiftModifier;
        if (shift & vk::kCtrl)
            m |= Qt::ControlModifier;
        return m;
    };
    for (bool keypad : {false, true}) {
        for (int first : {0x20, int(Qt::Key_Escape)}) {
            for (int q = first; q < first + 0x100; ++q)
                if (virtualKeyCode(q, keypad) == keyCode)
                    return {Qt::Key(q), held(keypad)};
        }
    }
    // No Qt key maps to the code: the press keeps Qt::Key_unknown, which everyLineActs checks for.
    return {};
}

// The whole program with its window active and a pre-listen output.
struct Fixture {
    TempSettings ini;
    FakeMediaEngine media;
    FakeCellDialogs dialogs{FakeCellDialogs::NothingAsked};
    Application app;
    frmMain* const window = &app.window();
    PreListenControl& preListen = app.preListen();
    NotedEditorPrompts prompts;
    DiscardingEntryTarget target;

    // The settings go into a temporary file, and the program is built over the fake media engine,
    // dialogs and output devices; each call of the device factory makes a fresh FakeOutputDevices.
    // The window is shown and must become active, because the key clicks below go to the focused
    // widget.
    Fixture()
        : ini(settings()),
          app({.settingsPath = ini.path(),
               .media = &media,
               .dialogs = &dialogs,
               .outputDevices = [] { return std::make_unique<FakeOutputDevices>(); }}) {
        window->show();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
    }
    // Members are initialised in declaration order, not where they sit among the methods, so this
    // reference is bound after app exists.
    MainWindowKeys& keys = app.keys();
    FindBox* box() const { return keys.findBox(); }
    QTreeWidget* found() const { return box()->resultList(); }
    // Gives -1 when the result list has no current item.
    int foundRow() const { return found()->indexOfTopLevelItem(found()->currentItem()); }
    // Counts what the fake media engine noted under "open ", that is, the times main playback
    // opened a file.
    int opens() const { return media.countOf(QStringLiteral("open ")); }
    // Presses the left mouse button on the cell that holds the given track, going through the cell
    // actions as a click on the grid would.
    void click(int track) {
        app.playback().cellActions().lblTrackName_MouseDown(app.model().Grid.cellOfTrack(track),
                                                            mouse::kLeft, 0);
    }
    // The find box, open on the two Halo tracks with the first chosen.
    void openFind() {
        // Opens the box from the menu and types into its query line. The settings hold exactly two
        // tracks described with "halo", so two results are expected, with the first one current.
        window->menu().mnuFindTrack->trigger();
        QTest::keyClicks(box()->queryLine(), QStringLiteral("halo"));
        QCOMPARE(found()->topLevelItemCount(), 2);
        QCOMPARE(foundRow(), 0);
    }
};

// Builds a 10-row grid with the given number of columns. The cast means the column count must fit
// in 0 to 255.
GridState grid(int columns) {
    GridState g;
    g.Rows = 10;
    g.Columns = quint8(columns);
    g.syncFirstTrack();
    return g;
}

// What the main window's handler is to set going for each of its lines.
QString mainWindowCall(KeyAction action, int keyCode) {
    switch (action) {
    case KeyAction::OpenTrackCode:
        return QStringLiteral("open %1").arg(keyCode);
    case KeyAction::StopPlaying:
        return QStringLiteral("stop");
    case KeyAction::ScrollLeft:
        return QStringLiteral("scroll 0");
    case KeyAction::ScrollRight:
        return QStringLiteral("scroll 1");
    case KeyAction::ScrollFullLeft:
        return QStringLiteral("scroll 2");
    case KeyAction::OpenFind:
        return QStringLiteral("find");
    case KeyAction::TogglePause:
        return QStringLiteral("pause");
    case KeyAction::VolumeUp:
        return QStringLiteral("volume 1");
    case KeyAction::VolumeDown:
        return QStringLiteral("volume -1");
    default:
        return QString();
    }
}

// Expands a line into its key codes. A range line (through not 0) gives every code from keys[0] to
// through, inclusive; for example 10 through 12 gives 10, 11 and 12. Other lines give their
// non-zero slots, so 0 marks an unused slot.
QList<int> keysOf(const KeyBinding& b) {
    QList<int> keys;
    if (b.through != 0) {
        for (int k = b.keys[0]; k <= b.through; ++k)
            keys << k;
        return keys;
    }
    for (int k : b.keys)
        if (k != 0)
            keys << k;
    return keys;
}

// What the shortcuts window shows: "heading | key | action" for each line of its list.
QStringList listedLines(const QTreeWidget& list) {
    QStringList lines;
    for (int i = 0; i < list.topLevelItemCount(); ++i) {
        const QTreeWidgetItem* group = list.topLevelItem(i);
        for (int j = 0; j < group->childCount(); ++j)
            lines << group->text(0) + " | " + group->child(j)->text(0) + " | " +
                         group->child(j)->text(1);
    }
    return lines;
}

} // namespace

class TestKeyTable : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QVERIFY(standInMusicFolder().isValid()); }

    // One row for every key of every line.
    void everyLineActs_data() {
        QTest::addColumn<int>("place");
        QTest::addColumn<int>("action");
        QTest::addColumn<int>("keyCode");
        QTest::addColumn<int>("shift");
        for (const KeyBinding& b : keyTable()) {
            for (int k : keysOf(b)) {
                // Row names hold the place, Shift and the key name; Ctrl is not part of the name.
                const QString name =
                    placeText(b.place) + ": " + (b.shift & vk::kShift ? "Shift+" : "") + keyName(k);
                QTest::newRow(qPrintable(name)) << int(b.place) << int(b.action) << k << b.shift;
            }
        }
    }
    // Presses each row in one of three ways. Main-window lines go through KeyControl over a
    // recording target, with no program built. Track-code lines go straight to a TrackCode. Every
    // other line builds the whole program and clicks the real Qt key into the widget that owns the
    // line.
    void everyLineActs() {
        QFETCH(int, place);
        QFETCH(int, action);
        QFETCH(int, keyCode);
        QFETCH(int, shift);
        const auto a = KeyAction(action);
        switch (KeyPlace(place)) {
        case KeyPlace::MainWindow: {
            // Few columns, so that no key but a letter names one; every letter, with 26.
            const GridState g = grid(a == KeyAction::OpenTrackCode ? 26 : 3);
            RecordingKeyTarget target;
            KeyControl keys(g, target);
            // KeyDown must report the key as taken, and the target must have noted that one call
            // and nothing else.
            QVERIFY(keys.KeyDown(keyCode, shift));
            QCOMPARE(target.actions, QStringList{mainWindowCall(a, keyCode)});
            return;
        }
        case KeyPlace::TrackCode: {
            // A track code started with the A column; its text begins as "A".
            TrackCode code(vk::kA);
            const TrackCode::Outcome outcome = code.KeyPress(keyCode);
            if (a == KeyAction::CodeDigit) {
                QCOMPARE(outcome, TrackCode::Outcome::Open);
                // A digit's key code is used as its character. For example, pressing the code for
                // 5 leaves the text "A5" and the code still open.
                QCOMPARE(code.text(), QStringLiteral("A") + QChar(keyCode));
            } else {
                // Enter gives Entered; every other track-code line is expected to cancel.
                QCOMPARE(outcome, a == KeyAction::CodeEnter ? TrackCode::Outcome::Entered
                                                            : TrackCode::Outcome::Cancelled);
            }
            return;
        }
        default:
            break;
        }
        const Press press = pressOf(keyCode, shift);
        QVERIFY(press.key != Qt::Key_unknown);
        // A fresh program for each row, so no row sees the windows or playback left by another.
        Fixture f;
        switch (a) {
        case KeyAction::FindChoose: {
            f.openFind();
            const bool up = keyCode == vk::kUp;
            // Up starts on the second result and must move to the first; any other choose key
            // starts on the first and must move to the second. A key that did nothing fails either
            // way.
            f.found()->setCurrentItem(f.found()->topLevelItem(up ? 1 : 0));
            QTest::keyClick(f.box()->queryLine(), press.key, press.modifiers);
            QCOMPARE(f.foundRow(), up ? 0 : 1);
            break;
        }
        case KeyAction::FindPlay:
            f.openFind();
            QTest::keyClick(f.box()->queryLine(), press.key, press.modifiers);
            QVERIFY(!f.box()->isVisible());
            // Enter plays the current result, Halo, through main playback and closes the box; the
            // path is compared after blankFreePath, as the media engine receives it.
            QCOMPARE(f.media.openUri, blankFreePath(standInMusic("halo.mp3")));
            break;
        case KeyAction::FindPreListen:
            f.openFind();
            QTest::keyClick(f.box()->queryLine(), press.key, press.modifiers);
            QVERIFY(f.preListen.playingFrom(PreListenWindow::FindBox));
            QVERIFY(f.box()->isVisible());
            QCOMPARE(f.opens(), 0);
            break;
        case KeyAction::FindClose:
            f.openFind();
            QTest::keyClick(f.box()->queryLine(), press.key, press.modifiers);
            QVERIFY(!f.box()->isVisible());
            QCOMPARE(f.opens(), 0);
            break;
        case KeyAction::CuePreListen: {
            // Row 0 of the cue list is expected to hold Halo Again, the track queued behind the
            // playing Halo, as the path checked below shows.
            f.click(4);
            f.click(26); // queued behind Halo
            f.window->menuAction(QStringLiteral("mnuCue"))->trigger();
            QListWidget* list = f.window->cueList();
            QVERIFY(list->isVisible());
            list->setCurrentRow(0);
            QTest::keyClick(list, press.key, press.modifiers);
            QVERIFY(f.preListen.playingFrom(PreListenWindow::CueList));
            QCOMPARE(f.media.preListens.last().first, blankFreePath(standInMusic("halo2.mp3")));
            break;
        }
        case KeyAction::PreListenBack:
        case KeyAction::PreListenForward:
        case KeyAction::PreListenStop: {
            // Started in the find box: there the key moves or stops it, and the box stays.
            f.openFind();
            // Shift+Return is the find box's pre-listen line, so this starts a pre-listen before
            // the key under test is pressed.
            QTest::keyClick(f.box()->queryLine(), Qt::Key_Return, Qt::ShiftModifier);
            QVERIFY(f.preListen.playingFrom(PreListenWindow::FindBox));
            // The fake reports 30 s into the pre-listen. Back must restart it at 20000 ms and
            // Forward at 40000 ms, a ten-second step either way.
            f.media.preListenPositionNow = 30000;
            QTest::keyClick(f.box()->queryLine(), press.key, press.modifiers);
            QVERIFY(f.box()->isVisible());
            if (a == KeyAction::PreListenStop) {
                QVERIFY(!f.preListen.playing());
                QCOMPARE(f.media.preListenStops, 1);
                break;
            }
            QVERIFY(f.preListen.playing());
            // Two pre-listens were started: the one from Shift+Return and the restart at the new
            // position.
            QCOMPARE(f.media.preListens.size(), 2);
            const qint64 to = a == KeyAction::PreListenBack ? 20000 : 40000;
            QVERIFY(f.media.preListens.last().second.startMs == std::optional<qint64>(to));
            break;
        }
        case KeyAction::EditorPressButton: {
            // An editor over the main window, writing to a target that drops entries, loaded with
            // track 4.
            frmEditTrackEntry editor(f.window, f.target, f.prompts);
            editor.setEntry(f.app.model().Tracks.at(4));
            editor.show();
            editor.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&editor));
            editor.cancelButton()->setFocus();
            // A focus change can land after setFocus returns, so the comparison is retried until
            // Cancel has focus.
            QTRY_COMPARE(QApplication::focusWidget(), editor.cancelButton());
            QTest::keyClick(editor.cancelButton(), press.key, press.modifiers);
            QVERIFY(!editor.isVisible());
            QCOMPARE(editor.result(), int(QDialog::Rejected));
            break;
        }
        default:
            // An action the switch does not know fails here, so a new line in the table fails
            // until this test learns to press it.
            QFAIL("a line of the table that this test does not know how to press");
        }
    }

    // The track-code window's handler takes no character the table leaves out.
    void trackCodeTakesOnlyListedKeys() {
        // Tries every character from 1 to 127 on a fresh code. A key counts as acted on if the
        // outcome is not Open or the text is no longer "A". That must be true exactly when the
        // table has a TrackCode line for the character with no held keys.
        for (int c = 1; c < 128; ++c) {
            TrackCode code(vk::kA);
            const bool acted =
                code.KeyPress(c) != TrackCode::Outcome::Open || code.text() != QStringLiteral("A");
            QVERIFY2(acted == (findKey(KeyPlace::TrackCode, c, 0) != nullptr),
                     qPrintable(QStringLiteral("character %1").arg(c)));
        }
    }

    // Shift+Enter of the find box is its own line; plain Enter finds the other.
    void findKeyTakesHeldKeys_data() {
        QTest::addColumn<int>("place");
        QTest::addColumn<int>("keyCode");
        QTest::addColumn<int>("shift");
        QTest::addColumn<int>("action"); // -1: none
        // Each row gives a place, a key and the held keys, and the action findKey must return; -1
        // means findKey must find no line. Held keys must match the line's own: plain Enter in the
        // cue list finds nothing, while Ctrl+Shift+Enter finds its pre-listen line.
        const int find = int(KeyPlace::FindBox), cue = int(KeyPlace::CueList);
        QTest::newRow("find box, Enter") << find << vk::kEnter << 0 << int(KeyAction::FindPlay);
        QTest::newRow("find box, Shift+Enter")
            << find << vk::kEnter << vk::kShift << int(KeyAction::FindPreListen);
        QTest::newRow("cue list, Enter") << cue << vk::kEnter << 0 << -1;
        QTest::newRow("cue list, Ctrl+Shift+Enter")
            << cue << vk::kEnter << (vk::kShift | vk::kCtrl) << int(KeyAction::CuePreListen);
        QTest::newRow("main window, column letter")
            << int(KeyPlace::MainWindow) << vk::kA << 0 << -1;
    }
    void findKeyTakesHeldKeys() {
        QFETCH(int, place);
        QFETCH(int, keyCode);
        QFETCH(int, shift);
        QFETCH(int, action);
        const KeyBinding* b = findKey(KeyPlace(place), keyCode, shift);
        QCOMPARE(b ? int(b->action) : -1, action);
    }

    void keysAsUsersReadThem_data() {
        QTest::addColumn<int>("action");
        QTest::addColumn<QString>("keys");
        QTest::newRow("column letters") << int(KeyAction::OpenTrackCode) << "A, B, C\u2026";
        QTest::newRow("Space") << int(KeyAction::TogglePause) << "Space";
        QTest::newRow("find") << int(KeyAction::OpenFind) << "F3, /, Keypad /";
        QTest::newRow("scroll left") << int(KeyAction::ScrollLeft) << "Page Down, Keypad 4";
        QTest::newRow("scroll full left")
            << int(KeyAction::ScrollFullLeft) << "Home, End, Keypad 2";
        QTest::newRow("volume down") << int(KeyAction::VolumeDown) << "-, Keypad -";
        QTest::newRow("Shift+Enter") << int(KeyAction::FindPreListen) << "Shift+Enter";
        QTest::newRow("digits") << int(KeyAction::CodeDigit) << "0 to 9";
    }
    // Each line bearing the row's action must show exactly the given text. The letter range shows
    // its first three letters and an ellipsis, and the digits show "0 to 9".
    void keysAsUsersReadThem() {
        QFETCH(int, action);
        QFETCH(QString, keys);
        for (const KeyBinding& b : keyTable())
            if (int(b.action) == action)
                QCOMPARE(keysText(b), keys);
    }

    // No line shows a bare key code where a name belongs.
    void everyKeyHasAName() {
        // keyName falling back to the decimal code counts as a missing name; codes '0' to '9' are
        // let through.
        for (const KeyBinding& b : keyTable())
            for (int k : keysOf(b))
                QVERIFY2((k >= '0' && k <= '9') || keyName(k) != QString::number(k),
                         qPrintable(QStringLiteral("key code %1").arg(k)));
    }

    // The last item of Options opens the list, modally, built from the table, and its Close
    // closes it.
    void menuItemOpensTheList() {
        // Triggering the menu item is expected to block until the modal list closes. So a 10 ms
        // timer waits for a frmShortcuts to become the active modal widget, records what it shows,
        // and clicks its Close. After 20 s with no such window, whatever modal widget is active is
        // closed instead.
        Fixture f;
        const MainMenu& m = f.window->menu();
        QCOMPARE(m.mnuOptions->menu()->actions().last(), m.mnuKeyboardShortcuts);
        QCOMPARE(m.mnuKeyboardShortcuts->text(), QStringLiteral("&Keyboard Shortcuts..."));
        QVERIFY(m.mnuKeyboardShortcuts->isEnabled());

        struct Seen {
            bool open = false;
            bool modal = false;
            QString title, listName, noteText, noteName, closeName;
            QStringList headers, lines;
        } seen;
        QElapsedTimer since;
        since.start();
        QTimer poll;
        poll.setInterval(10);
        connect(&poll, &QTimer::timeout, &poll, [&] {
            auto* w = qobject_cast<frmShortcuts*>(QApplication::activeModalWidget());
            if (!w || !w->isVisible()) {
                if (since.elapsed() > 20000 && QApplication::activeModalWidget())
                    QApplication::activeModalWidget()->close(); // never hang the run
                return;
            }
            poll.stop();
            seen.open = true;
            seen.modal = w->isModal();
            seen.title = w->windowTitle();
            seen.listName = w->list()->accessibleName();
            seen.noteText = w->note()->text();
            seen.noteName = w->note()->accessibleName();
            seen.closeName = w->closeButton()->accessibleName();
            const QTreeWidgetItem* header = w->list()->headerItem();
            seen.headers = QStringList{header->text(0), header->text(1)};
            seen.lines = listedLines(*w->list());
            w->closeButton()->click();
        });
        poll.start();
        // The checks below expect trigger to return only once the window has gone, with the poll
        // having seen it and pressed Close.
        m.mnuKeyboardShortcuts->trigger();
        QVERIFY(seen.open);
        QVERIFY(!QApplication::activeModalWidget());
        QVERIFY(seen.modal);
        QCOMPARE(seen.title, QStringLiteral("Keyboard Shortcuts"));
        QCOMPARE(seen.headers, (QStringList{"Key", "Action"}));
        QCOMPARE(seen.listName, QStringLiteral("Keyboard shortcuts"));
        QCOMPARE(seen.closeName, QStringLiteral("Close"));
        // The note's accessible name must be its full text.
        QCOMPARE(seen.noteName, seen.noteText);
        QVERIFY(seen.noteText.contains(QStringLiteral("track code")));
        QVERIFY(seen.noteText.contains(QStringLiteral("more than 26 columns")));

        // Rebuilds each line from the table, in table order, as "place | keys | what it does"; the
        // window must list the same lines in the same order.
        QStringList table;
        for (const KeyBinding& b : keyTable())
            table << placeText(b.place) + " | " + keysText(b) + " | " + QString::fromUtf8(b.does);
        QCOMPARE(seen.lines, table);
        const QString main = placeText(KeyPlace::MainWindow) + " | ";
        QVERIFY(seen.lines.contains(main + "Space | " +
                                    "Pauses the playing track, or resumes the paused one"));
        QVERIFY(seen.lines.contains(main + "F3, /, Keypad / | Opens the find box"));
    }
};

QTEST_MAIN(TestKeyTable)
#include "tst_keytable.moc"
