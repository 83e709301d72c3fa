// The main window's keyboard on a real window, offscreen, over a recording media service: the
// column letters and the track-code window, paging, Escape, pause and the volume keys, where the
// window opens, and keys left alone while a modal window is open.
#include "ActiveApplication.h"
#include "PlaceholderTracks.h"

#include "app/Application.h"
#include "playback/BlankFreePath.h"
#include "playback/Volume.h"
#include "ui/main/MainWindowKeys.h"
#include "ui/main/PlaybackController.h"
#include "ui/main/frmMain.h"
#include "ui/main/frmTrackLED.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QTest>

#include <cmath>

using namespace tunegrid;

namespace {

// Tracks 4, 26 and 29 of a 10 x 3 grid hold files; `extra` adds grid options.
QByteArray tracks(const QByteArray& extra = {}) {
    return placeholderTable({4, 26, 29}, 29, extra);
}

struct Fixture : ActiveApplication {
    // Builds the whole application over the given table. Tests that need their own grid size or
    // starting volume pass tracks(extra), and the same three placeholder tracks stay in the table.
    explicit Fixture(const QByteArray& contents = tracks()) : ActiveApplication(contents) {}
    // This is re-read at each use rather than kept, because the tests expect it to become null
    // once the window closes; ledGone waits for exactly that.
    frmTrackLED* led() const { return keys->trackCodeWindow(); }
    // Types into the open track-code window, Enter and Escape included.
    void type(const QString& text) {
        // QVERIFY here returns only from type, not from the calling test, so a failed check still
        // lets the caller's next lines run against a null window.
        QVERIFY(led());
        for (QChar c : text) {
            // Return and Escape go as named keys. Every other character goes through keyClicks one
            // at a time, so non-digit letters also reach the window as text and can be checked for
            // being ignored.
            if (c == u'\r')
                QTest::keyClick(led(), Qt::Key_Return);
            else if (c == u'\x1b')
                QTest::keyClick(led(), Qt::Key_Escape);
            else
                QTest::keyClicks(led(), QString(c));
        }
    }
    // Polls for up to 2000 ms while processing events. It returns false if the window is still
    // open, which fails the caller's QVERIFY.
    bool ledGone() const {
        return QTest::qWaitFor([this] { return !led(); }, 2000);
    }
};

} // namespace

class TestKeyControl : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Every case opens placeholder files from this folder, so an invalid folder stops the run
    // before any window is built.
    void initTestCase() { QVERIFY(placeholderFolder().isValid()); }

    // With the default three columns, only A, B and C are column letters; D lies past the grid.
    // Shift and Ctrl still open the window with the upper-case letter, but Alt does not.
    void columnLettersOpen_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("code"); // empty: the window does not open
        QTest::newRow("A") << int(Qt::Key_A) << 0 << "A";
        QTest::newRow("B") << int(Qt::Key_B) << 0 << "B";
        QTest::newRow("C") << int(Qt::Key_C) << 0 << "C";
        QTest::newRow("D") << int(Qt::Key_D) << 0 << "";
        QTest::newRow("Shift+C") << int(Qt::Key_C) << int(Qt::ShiftModifier) << "C";
        QTest::newRow("Ctrl+C") << int(Qt::Key_C) << int(Qt::ControlModifier) << "C";
        QTest::newRow("Alt+C") << int(Qt::Key_C) << int(Qt::AltModifier) << "";
    }
    void columnLettersOpen() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, code);
        Fixture f;
        f.key(Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        if (code.isEmpty()) {
            QVERIFY(!f.led());
            return;
        }
        QVERIFY(f.led());
        QVERIFY(f.led()->isVisible());
        QVERIFY(f.led()->isModal());
        // Being the active modal widget is what routes the digits typed next to the track-code
        // window instead of the main window.
        QCOMPARE(QApplication::activeModalWidget(), f.led());
        QCOMPARE(f.led()->codeText(), code);
        f.type("\x1b");
        QVERIFY(f.ledGone());
    }

    // The expected cells show the mapping column index * 10 + row - 1. For example, C then 10
    // gives 2 * 10 + 9 = 29, C then 07 gives 26, and A then xq5z keeps only 5 and gives 4. In the
    // 65541 row, 65541 - 65536 = 5, so a 16-bit wrap would land on row 5; nothing must play.
    void enteredCodes_data() {
        QTest::addColumn<int>("letter");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("cell"); // -1: nothing plays
        QTest::newRow("C 1 0: bottom-right cell") << int(Qt::Key_C) << "10\r" << 29;
        QTest::newRow("B 1 1: row 10 of 10") << int(Qt::Key_B) << "11\r" << -1;
        QTest::newRow("A alone") << int(Qt::Key_A) << "\r" << -1;
        QTest::newRow("A 0") << int(Qt::Key_A) << "0\r" << -1;
        QTest::newRow("C 0 7: leading zero") << int(Qt::Key_C) << "07\r" << 26;
        QTest::newRow("letters ignored") << int(Qt::Key_A) << "xq5z\r" << 4;
        QTest::newRow("40-digit row") << int(Qt::Key_A) << QString(40, u'1') + "\r" << -1;
        QTest::newRow("65541 is not row 5") << int(Qt::Key_A) << "65541\r" << -1;
        QTest::newRow("A 5 Escape") << int(Qt::Key_A) << "5\x1b" << -1;
    }
    void enteredCodes() {
        QFETCH(int, letter);
        QFETCH(QString, typed);
        QFETCH(int, cell);
        Fixture f;
        f.key(Qt::Key(letter));
        f.type(typed);
        QVERIFY(f.ledGone()); // closed whether or not the code named a cell
        if (cell < 0) {
            QCOMPARE(f.opens(), 0);
            // When no track plays, the selection stays where the fixture left it, at cell 0.
            QCOMPARE(f.model.Grid.SelectedCell, qint16(0));
            return;
        }
        QCOMPARE(f.opens(), 1);
        // The media service is expected to receive the track's path in the form blankFreePath
        // gives, not the raw placeholder path.
        QCOMPARE(f.media.openUri, blankFreePath(placeholderTrack(cell)));
        QCOMPARE(f.model.Grid.SelectedCell, qint16(cell));
        QCOMPARE(f.model.Grid.PlayingCell, qint16(cell));
        QCOMPARE(f.window->ampCaption(), QStringLiteral("Track %1").arg(cell));
    }

    // The x and y are dropped from the display, but the leading zero is kept, so the window reads
    // B07 rather than B7.
    void typedDigitsShow() {
        Fixture f;
        f.key(Qt::Key_B);
        f.type("x0y7");
        QCOMPARE(f.led()->codeText(), QString("B07"));
        f.type("\x1b");
        QVERIFY(f.ledGone());
        f.key(Qt::Key_C); // the next letter starts a new code
        QCOMPARE(f.led()->codeText(), QString("C"));
        f.type("\x1b");
    }

    // C10 starts track 29. A5 typed afterwards does not open a second file; it puts track 4 on the
    // cue list and moves the selection to it.
    void codeWhilePlayingQueues() {
        Fixture f;
        f.key(Qt::Key_C);
        f.type("10\r");
        QVERIFY(f.ledGone());
        f.key(Qt::Key_A);
        f.type("5\r");
        QVERIFY(f.ledGone());
        QCOMPARE(f.opens(), 1); // the playing track goes on
        QCOMPARE(f.window->cueList()->count(), 1);
        QCOMPARE(f.model.Cue.first().Number, qint16(4));
        QCOMPARE(f.model.Grid.SelectedCell, qint16(4));
    }

    void codeOnALaterPage() {
        Fixture f;
        f.key(Qt::Key_PageUp); // tracks 10 to 39: track 29 is cell 19
        f.key(Qt::Key_B);
        f.type("10\r");
        QVERIFY(f.ledGone());
        QCOMPARE(f.media.openUri, blankFreePath(placeholderTrack(29)));
        // The selection is relative to the page: the page starts at track 10 after one Page Up, so
        // track 29 is 29 - 10 = 19. That is B10, or 1 * 10 + 9.
        QCOMPARE(f.model.Grid.SelectedCell, qint16(19));
    }

    // column is the page's first column. Page Up and keypad 6 move one forward; Page Down and
    // keypad 4 move one back, stopping at 0. Home, End and keypad 2 all return to 0. Arrow keys
    // with the keypad flag, and a plain digit 2, leave the page alone.
    void paging_data() {
        QTest::addColumn<int>("startColumn");
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("keypad");
        QTest::addColumn<int>("column");
        QTest::newRow("Page Up") << 0 << int(Qt::Key_PageUp) << false << 1;
        QTest::newRow("keypad 6") << 0 << int(Qt::Key_6) << true << 1;
        QTest::newRow("Page Down") << 2 << int(Qt::Key_PageDown) << false << 1;
        QTest::newRow("keypad 4") << 2 << int(Qt::Key_4) << true << 1;
        QTest::newRow("Page Down at the first column") << 0 << int(Qt::Key_PageDown) << false << 0;
        QTest::newRow("Home") << 3 << int(Qt::Key_Home) << false << 0;
        QTest::newRow("End") << 3 << int(Qt::Key_End) << false << 0;
        QTest::newRow("keypad 2") << 3 << int(Qt::Key_2) << true << 0;
        QTest::newRow("keypad 2, Num Lock off") << 3 << int(Qt::Key_Down) << true << 3;
        QTest::newRow("keypad 6, Num Lock off") << 3 << int(Qt::Key_Right) << true << 3;
        QTest::newRow("digit 2") << 3 << int(Qt::Key_2) << false << 3;
    }
    void paging() {
        QFETCH(int, startColumn);
        QFETCH(int, key);
        QFETCH(bool, keypad);
        QFETCH(int, column);
        Fixture f;
        // Each ScrollPage(1) moves one column forward, so the case starts on column startColumn.
        // For Home, that means three calls to reach column 3.
        for (int i = 0; i < startColumn; ++i)
            f.window->ScrollPage(1);
        f.key(Qt::Key(key), keypad ? Qt::KeypadModifier : Qt::NoModifier);
        QCOMPARE(f.model.Grid.CurrentColumn, qint16(column));
        // The title shows 30 tracks from the first column. For column 1 it reads Tracks 11 To40,
        // since 1 * 10 + 1 = 11 and 1 * 10 + 30 = 40.
        QCOMPARE(
            f.window->windowTitle(),
            QStringLiteral("Tunegrid: Tracks %1 To%2").arg(column * 10 + 1).arg(column * 10 + 30));
    }

    void escapeStopsWithTheCueListFocused() {
        Fixture f;
        // The first click on an idle player opens track 29. The second click, made while it plays,
        // only queues track 4, so exactly one open is counted before Escape.
        f.controller->cellActions().lblTrackName_MouseDown(29, mouse::kLeft, 0); // plays 29
        f.controller->cellActions().lblTrackName_MouseDown(4, mouse::kLeft, 0);  // queues 4
        f.window->menuAction(QStringLiteral("mnuCue"))->trigger();
        QListWidget* list = f.window->cueList();
        QVERIFY(list->isVisible());
        list->setFocus(Qt::OtherFocusReason);
        // The focus change arrives through events, so this waits for it rather than comparing at
        // once.
        QTRY_COMPARE(QApplication::focusWidget(), list);
        QCOMPARE(f.opens(), 1);
        // Escape still reaches the main window's keys while the cue list has focus. It ends the
        // current track and opens the first queued one, emptying the list.
        f.key(Qt::Key_Escape);
        QCOMPARE(f.opens(), 2);
        QCOMPARE(f.media.openUri, blankFreePath(placeholderTrack(4))); // the queued track follows
        QCOMPARE(list->count(), 0);
        f.key(Qt::Key_Escape);
        QVERIFY(!f.media.isOpen()); // the queue was empty: playback stops
    }

    void placement_data() {
        QTest::addColumn<QPoint>("at");
        QTest::newRow("top left") << QPoint(0, 0);
        QTest::newRow("middle") << QPoint(230, 170);
        QTest::newRow("lower left") << QPoint(40, 420);
    }
    void placement() {
        QFETCH(QPoint, at);
        Fixture f;
        f.window->move(at);
        // The window's frame must report the new position before B is pressed, because the
        // track-code window is placed from it.
        QTRY_COMPARE(f.window->frameGeometry().topLeft(), at);
        f.key(Qt::Key_B);
        QVERIFY(f.led());
        QCOMPARE(f.led()->frameGeometry().topRight(), f.window->frameGeometry().topRight());
        const double dpiX = f.led()->logicalDpiX(), dpiY = f.led()->logicalDpiY();
        // The sizes are in twips at 1440 per inch. At 96 dpi the window is 1545 * 96 / 1440 = 103
        // by 540 * 96 / 1440 = 36 pixels, and the label sits 45 * 96 / 1440 = 3 pixels from the
        // left.
        QCOMPARE(f.led()->size(),
                 QSize(int(std::lround(1545 * dpiX / 1440)), int(std::lround(540 * dpiY / 1440))));
        QVERIFY(f.led()->windowFlags().testFlag(Qt::FramelessWindowHint));
        QCOMPARE(f.led()->palette().color(QPalette::Window), QColor(Qt::black));
        QLabel* label = f.led()->label();
        QCOMPARE(label->palette().color(QPalette::WindowText), QColor(0, 255, 0));
        QVERIFY(label->font().bold());
        QCOMPARE(label->font().pointSizeF(), 24.0);
        QCOMPARE(label->pos(), QPoint(int(std::lround(45 * dpiX / 1440)), 0));
        f.type("\x1b");
        QVERIFY(f.ledGone());
    }

    // Modal windows take the keys themselves; the main window's keys do nothing meanwhile.
    void keysLeftAloneWhileModal() {
        Fixture f;
        f.key(Qt::Key_A);
        QVERIFY(f.led());
        // These keys are sent straight to the main window while the track-code window is modal.
        // Neither the page nor the code may change.
        QTest::keyClick(f.window, Qt::Key_PageUp);
        QTest::keyClick(f.window, Qt::Key_B);
        QCOMPARE(f.model.Grid.CurrentColumn, qint16(0));
        QCOMPARE(f.led()->codeText(), QString("A"));
        f.type("\x1b");
        QVERIFY(f.ledGone());

        // The second half checks the same thing for an unrelated application-modal box. The column
        // letter C must not open a track-code window behind it.
        QMessageBox box(QMessageBox::Information, "Tunegrid", "modal", QMessageBox::Ok, f.window);
        box.setWindowModality(Qt::ApplicationModal);
        box.show();
        QTRY_COMPARE(QApplication::activeModalWidget(), &box);
        QTest::keyClick(f.window, Qt::Key_PageUp);
        QTest::keyClick(f.window, Qt::Key_C);
        QCOMPARE(f.model.Grid.CurrentColumn, qint16(0));
        QVERIFY(!f.led());
    }

    // The program can end (SIGTERM) while a code is being typed: the window goes with its owner.
    void endsWithTheTrackCodeWindowOpen() {
        // A QPointer turns null when its object is destroyed. Leaving the scope after ShutDown
        // must take the open track-code window with the fixture.
        QPointer<frmTrackLED> led;
        {
            Fixture f;
            f.key(Qt::Key_C);
            f.type("1");
            led = f.led();
            QVERIFY(led);
            f.window->ShutDown();
        }
        QVERIFY(!led);
    }

    // Space pauses and resumes, `+` and `-` (either keyboard) turn the knob a notch, on a grid of
    // few columns; on one wide enough that the key is a column code the column has it.
    void transportKeys_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("columns");
        QTest::addColumn<QString>("action"); // "pause", "volume N" or "open <code text>"
        const int none = 0, shift = Qt::ShiftModifier, pad = Qt::KeypadModifier;
        // Three columns leave every key below free for pause and volume. With 125 columns, each
        // key whose code falls among the column codes opens the track-code window instead.
        const int few = 3, wide = 125;
        const struct {
            const char* name;
            Qt::Key key;
            int modifiers;
            const char* action;
            int code;
        } keys[] = {{"Space", Qt::Key_Space, none, "pause", 32},
                    {"main +", Qt::Key_Plus, shift, "volume 55", 187},
                    {"main =", Qt::Key_Equal, none, "volume 55", 187},
                    {"main -", Qt::Key_Minus, none, "volume 45", 189},
                    {"keypad +", Qt::Key_Plus, pad, "volume 55", 107},
                    {"keypad -", Qt::Key_Minus, pad, "volume 45", 109}};
        for (const auto& k : keys) {
            QTest::addRow("%s, %d columns", k.name, few)
                << int(k.key) << k.modifiers << few << QString(k.action);
            // The expected code text is the upper-cased character with the key's code. Space (code
            // 32) is left out of this, so it pauses at either width.
            const QString wideAction =
                k.code == 32 ? QString(k.action) : "open " + QString(QChar(k.code)).toUpper();
            QTest::addRow("%s, %d columns", k.name, wide)
                << int(k.key) << k.modifiers << wide << wideAction;
        }
    }
    void transportKeys() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(int, columns);
        QFETCH(QString, action);
        // Rows=2 keeps the grid small, and Volume=50 fixes the start: one notch up expects 55 and
        // one notch down 45, a step of 5.
        Fixture f(tracks("[Grid Options]\nRows=2\nColumns=" + QByteArray::number(columns) +
                         "\n[Playback Options]\nVolume=50\n"));
        QCOMPARE(int(f.model.Grid.Columns), columns);
        // Track 4 is started first so that pause and volume act on something playing.
        f.controller->cellActions().lblTrackName_MouseDown(4, mouse::kLeft, 0);
        QCOMPARE(f.opens(), 1);
        f.key(Qt::Key(key), Qt::KeyboardModifiers(modifiers));

        const bool opened = action.startsWith("open ");
        QCOMPARE(bool(f.led()), opened);
        if (opened) {
            QCOMPARE(f.led()->codeText(), action.mid(5));
            f.type("\x1b");
            QVERIFY(f.ledGone());
        }
        QCOMPARE(f.controller->transport().isPaused(), action == "pause");
        QCOMPARE(f.media.modeNow, action == "pause" ? MediaMode::Paused : MediaMode::Playing);
        const int volume = action.startsWith("volume ") ? action.mid(7).toInt() : 50;
        QCOMPARE(f.controller->transport().volume(), volume);
        // The last gain handed to the media service must match the knob, converted by volumeGain,
        // not only the transport's stored volume.
        QCOMPARE(f.media.gains.last(), volumeGain(volume));
    }

    // The track-code window takes the keys typed into it: Space, `+` and `-` are no digits, and
    // neither pause nor turn the knob.
    void trackCodeWindowKeepsTheTransportKeys() {
        Fixture f(tracks("[Playback Options]\nVolume=50\n"));
        f.controller->cellActions().lblTrackName_MouseDown(29, mouse::kLeft, 0);
        f.key(Qt::Key_A);
        QVERIFY(f.led());
        QTest::keyClick(f.led(), Qt::Key_Space);
        QTest::keyClick(f.led(), Qt::Key_Plus, Qt::KeypadModifier);
        QTest::keyClick(f.led(), Qt::Key_Minus);
        f.type("5");
        QCOMPARE(f.led()->codeText(), QString("A5"));
        QCOMPARE(f.controller->transport().volume(), 50);
        QVERIFY(!f.controller->transport().isPaused());
        f.type("\r");
        QVERIFY(f.ledGone());
        QCOMPARE(f.window->cueList()->count(), 1); // A5 queued behind the playing track
        f.key(Qt::Key_Space);                      // the window's keys act again
        QVERIFY(f.controller->transport().isPaused());
    }

    // More than 26 columns: the key codes after "Z" name columns too.
    void wideGrid() {
        // Forty columns take column codes past Z. With Rows=2, each column holds two cells.
        Fixture f(tracks("[Grid Options]\nRows=2\nColumns=40\n"));
        QCOMPARE(f.model.Grid.Columns, quint8(40));
        f.key(Qt::Key_Super_L); // code 91: "["
        QVERIFY(f.led());
        QCOMPARE(f.led()->codeText(), QString("["));
        f.type("2\r");
        QVERIFY(f.ledGone());
        // Column index 26, row 2 gives 26 * 2 + 2 - 1 = 53.
        QCOMPARE(f.model.Grid.SelectedCell, qint16(53)); // row 1 of page column 26
        f.key(Qt::Key_2, Qt::KeypadModifier); // code 98 is a column letter before it pages
        QVERIFY(f.led());
        QCOMPARE(f.led()->codeText(), QString("B"));
        f.type("\x1b");
        QVERIFY(f.ledGone());
    }
};

// QTEST_MAIN here constructs a full QApplication, which the real windows and modal boxes in these
// cases need.
QTEST_MAIN(TestKeyControl)
#include "tst_keycontrol.moc"
