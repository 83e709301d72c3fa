// The key handler's logic without widgets: which key does what in the main window, and which
// cell a typed track code names.
#include "RecordingKeyTarget.h"
#include "core/GridState.h"
#include "ui/grid/KeyCodes.h"
#include "ui/grid/KeyControl.h"
#include "ui/grid/TrackCode.h"
#include "ui/grid/TrackFinder.h"

#include <QTest>

using namespace tunegrid;

namespace {

// Builds a grid of the given size with its current column set, narrowing each value to its field's
// type; syncFirstTrack runs last so whatever it derives sees all three values.
GridState grid(int rows, int columns, int currentColumn = 0) {
    GridState g;
    g.Rows = quint8(rows);
    g.Columns = quint8(columns);
    g.CurrentColumn = qint16(currentColumn);
    g.syncFirstTrack();
    return g;
}

} // namespace

// Drives key translation, KeyControl's dispatch, cell naming and TrackCode's typing with plain
// numbers and a RecordingKeyTarget, so no window is needed.
class TestTrackCode : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Rows pin each Qt key, with or without the keypad flag, to a numeric code. Letters and main
    // digits keep their character's value, and keypad digits land at 96 plus the digit. With Num
    // Lock off, the keypad's Down and Home give 40 and 36. Backtab shares Tab's 9, = shares 187
    // with +, and _ shares 189 with -. Keypad +, - and / get 107, 109 and 111, and an unmapped key
    // gives 0.
    void keyCodes_data() {
        QTest::addColumn<int>("qtKey");
        QTest::addColumn<bool>("keypad");
        QTest::addColumn<int>("code");
        QTest::newRow("A") << int(Qt::Key_A) << false << 65;
        QTest::newRow("Z") << int(Qt::Key_Z) << false << 90;
        QTest::newRow("digit 2") << int(Qt::Key_2) << false << 50;
        QTest::newRow("keypad 2") << int(Qt::Key_2) << true << 98;
        QTest::newRow("keypad 4") << int(Qt::Key_4) << true << 100;
        QTest::newRow("keypad 6") << int(Qt::Key_6) << true << 102;
        QTest::newRow("keypad 2, Num Lock off") << int(Qt::Key_Down) << true << 40;
        QTest::newRow("keypad 7, Num Lock off") << int(Qt::Key_Home) << true << 36;
        QTest::newRow("Escape") << int(Qt::Key_Escape) << false << 27;
        QTest::newRow("Page Up") << int(Qt::Key_PageUp) << false << 33;
        QTest::newRow("Page Down") << int(Qt::Key_PageDown) << false << 34;
        QTest::newRow("End") << int(Qt::Key_End) << false << 35;
        QTest::newRow("Tab") << int(Qt::Key_Tab) << false << 9;
        QTest::newRow("Shift+Tab") << int(Qt::Key_Backtab) << false << 9;
        QTest::newRow("left Windows key") << int(Qt::Key_Super_L) << false << 91;
        QTest::newRow("keypad +") << int(Qt::Key_Plus) << true << 107;
        QTest::newRow("main +") << int(Qt::Key_Plus) << false << 187;
        QTest::newRow("keypad -") << int(Qt::Key_Minus) << true << 109;
        QTest::newRow("main -") << int(Qt::Key_Minus) << false << 189;
        QTest::newRow("main = (unshifted +)") << int(Qt::Key_Equal) << false << 187;
        QTest::newRow("main _ (shifted -)") << int(Qt::Key_Underscore) << false << 189;
        QTest::newRow("Space") << int(Qt::Key_Space) << false << 32;
        QTest::newRow("F12") << int(Qt::Key_F12) << false << 123;
        QTest::newRow("F3") << int(Qt::Key_F3) << false << 114;
        QTest::newRow("slash") << int(Qt::Key_Slash) << false << 191;
        QTest::newRow("keypad slash") << int(Qt::Key_Slash) << true << 111;
        QTest::newRow("unknown") << int(Qt::Key_VolumeUp) << false << 0;
    }
    void keyCodes() {
        QFETCH(int, qtKey);
        QFETCH(bool, keypad);
        QFETCH(int, code);
        QCOMPARE(virtualKeyCode(qtKey, keypad), code);
    }

    // Shift adds 1, and Ctrl and Alt together add 6; Meta and the keypad flag add nothing.
    void shiftBits() {
        QCOMPARE(shiftState(Qt::ShiftModifier | Qt::KeypadModifier), 1);
        QCOMPARE(shiftState(Qt::ControlModifier | Qt::AltModifier), 6);
        QCOMPARE(shiftState(Qt::MetaModifier), 0);
    }

    // Each action is what RecordingKeyTarget logged; an empty one means KeyDown declined the key.
    // Column codes run upward from 65, one per column, so with 3 columns the codes 65 to 67 open a
    // column and 68 does nothing.
    void mainWindowKeys_data() {
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("shift");
        QTest::addColumn<QString>("action");
        QTest::newRow("A") << 3 << 65 << 0 << "open 65";
        QTest::newRow("C") << 3 << 67 << 0 << "open 67";
        QTest::newRow("D beyond 3 columns") << 3 << 68 << 0 << "";
        // Shift or Ctrl leave a column key working; any state that includes Alt (4) drops it, both
        // here and for the other keys below.
        QTest::newRow("Shift+C") << 3 << 67 << 1 << "open 67";
        QTest::newRow("Ctrl+C") << 3 << 67 << 2 << "open 67";
        QTest::newRow("Alt+C") << 3 << 67 << 4 << "";
        QTest::newRow("Ctrl+Alt+C") << 3 << 67 << 6 << "";
        QTest::newRow("Escape") << 3 << 27 << 0 << "stop";
        QTest::newRow("Shift+Escape") << 3 << 27 << 1 << "stop";
        QTest::newRow("Alt+Escape") << 3 << 27 << 4 << "";
        // Page Down and keypad 4 scroll with 0, Page Up and keypad 6 with 1, and End, Home and
        // keypad 2 with 2; plain arrows do nothing.
        QTest::newRow("Page Down") << 3 << 34 << 0 << "scroll 0";
        QTest::newRow("keypad 4") << 3 << 100 << 0 << "scroll 0";
        QTest::newRow("Page Up") << 3 << 33 << 0 << "scroll 1";
        QTest::newRow("keypad 6") << 3 << 102 << 0 << "scroll 1";
        QTest::newRow("End") << 3 << 35 << 0 << "scroll 2";
        QTest::newRow("Home") << 3 << 36 << 0 << "scroll 2";
        QTest::newRow("keypad 2") << 3 << 98 << 0 << "scroll 2";
        QTest::newRow("Down") << 3 << 40 << 0 << "";
        QTest::newRow("Left") << 3 << 37 << 0 << "";
        QTest::newRow("Z with 26 columns") << 26 << 90 << 0 << "open 90";
        QTest::newRow("Windows key with 26 columns") << 26 << 91 << 0 << "";
        QTest::newRow("Windows key with 27 columns") << 27 << 91 << 0 << "open 91";
        // A column code wins over a scroll key. 40 columns reach 65 + 39 = 104, so keypad 2 (98)
        // and keypad 6 (102) open columns, while 105 falls outside.
        QTest::newRow("keypad 2 is a letter with 40 columns") << 40 << 98 << 0 << "open 98";
        QTest::newRow("keypad 6 is a letter with 40 columns") << 40 << 102 << 0 << "open 102";
        QTest::newRow("keypad 9 beyond 40 columns") << 40 << 105 << 0 << "";
        QTest::newRow("Page Up with 40 columns") << 40 << 33 << 0 << "scroll 1";
        // The find keys act only where they are no column code of the grid as it stands.
        QTest::newRow("F3") << 3 << 114 << 0 << "find";
        QTest::newRow("Shift+F3") << 3 << 114 << 1 << "find";
        QTest::newRow("Alt+F3") << 3 << 114 << 4 << "";
        QTest::newRow("slash") << 3 << 191 << 0 << "find";
        QTest::newRow("keypad slash") << 3 << 111 << 0 << "find";
        // 49 columns end at 113, one short of F3's 114, so F3 still finds; 50 columns end at 114,
        // and F3 opens the last column.
        QTest::newRow("F3 with 49 columns") << 49 << 114 << 0 << "find";
        QTest::newRow("F3 is a column code with 50 columns") << 50 << 114 << 0 << "open 114";
        QTest::newRow("keypad slash is a column code with 47 columns")
            << 47 << 111 << 0 << "open 111";
        QTest::newRow("slash with 126 columns") << 126 << 191 << 0 << "find";
        QTest::newRow("slash is a column code with 127 columns") << 127 << 191 << 0 << "open 191";
        // Ctrl is allowed on a column key, so Ctrl+F does nothing until the grid has a column F: 6
        // columns reach 70.
        QTest::newRow("Ctrl+F is no find key") << 3 << 70 << 2 << "";
        QTest::newRow("Ctrl+F is column F's code") << 6 << 70 << 2 << "open 70";
        // Pause and the volume keys, likewise: each on a grid of few columns, on the widest
        // grid where it is still free, and on the first where it names a column.
        QTest::newRow("Space") << 3 << 32 << 0 << "pause";
        QTest::newRow("Shift+Space") << 3 << 32 << 1 << "pause";
        QTest::newRow("Alt+Space") << 3 << 32 << 4 << "";
        // Space's 32 lies below the first column code, 65, so no width makes it a column.
        QTest::newRow("Space is no column code with 255 columns") << 255 << 32 << 0 << "pause";
        QTest::newRow("keypad +") << 3 << 107 << 0 << "volume 1";
        QTest::newRow("keypad + with 42 columns") << 42 << 107 << 0 << "volume 1";
        QTest::newRow("keypad + is a column code with 43 columns") << 43 << 107 << 0 << "open 107";
        QTest::newRow("keypad -") << 3 << 109 << 0 << "volume -1";
        QTest::newRow("keypad - with 44 columns") << 44 << 109 << 0 << "volume -1";
        QTest::newRow("keypad - is a column code with 45 columns") << 45 << 109 << 0 << "open 109";
        QTest::newRow("main +") << 3 << 187 << 0 << "volume 1";
        QTest::newRow("Shift+main + (+ on a US layout)") << 3 << 187 << 1 << "volume 1";
        QTest::newRow("Alt+main +") << 3 << 187 << 4 << "";
        QTest::newRow("main + with 122 columns") << 122 << 187 << 0 << "volume 1";
        QTest::newRow("main + is a column code with 123 columns") << 123 << 187 << 0 << "open 187";
        QTest::newRow("main -") << 3 << 189 << 0 << "volume -1";
        QTest::newRow("main - with 124 columns") << 124 << 189 << 0 << "volume -1";
        QTest::newRow("main - is a column code with 125 columns") << 125 << 189 << 0 << "open 189";
    }
    void mainWindowKeys() {
        QFETCH(int, columns);
        QFETCH(int, code);
        QFETCH(int, shift);
        QFETCH(QString, action);
        const GridState g = grid(columns > 26 ? 2 : 10, columns);
        RecordingKeyTarget target;
        KeyControl keys(g, target);
        // KeyDown's result must match whether an action was logged, and at most one action may be
        // logged.
        QCOMPARE(keys.KeyDown(code, shift), !action.isEmpty());
        QCOMPARE(target.actions, action.isEmpty() ? QStringList() : QStringList{action});
    }

    // The find list names a cell by its table column and row, as a code is typed.
    void cellCodes_data() {
        QTest::addColumn<int>("track");
        QTest::addColumn<int>("rows");
        QTest::addColumn<QString>("code");
        QTest::newRow("first") << 0 << 10 << "A1";
        QTest::newRow("bottom of A") << 9 << 10 << "A10";
        QTest::newRow("top of B") << 10 << 10 << "B1";
        QTest::newRow("Z") << 259 << 10 << "Z10";
        QTest::newRow("after Z") << 260 << 10 << "AA1";
        // Track 520 is column 52. Two-letter names start at 26, so 52 - 26 = 26 = 1 * 26 + 0,
        // which gives B then A.
        QTest::newRow("AZ then BA") << 52 * 10 << 10 << "BA1";
        QTest::newRow("one row") << 701 << 1 << "ZZ1";
        QTest::newRow("after ZZ") << 702 << 1 << "AAA1";
        QTest::newRow("last track") << 32767 << 255 << "DY128";
    }
    void cellCodes() {
        QFETCH(int, track);
        QFETCH(int, rows);
        QFETCH(QString, code);
        QCOMPARE(TrackFinder::cellCode(track, rows), code);
    }

    // A TrackCode starts from its key code's character, upper-cased (98 gives B, 91 stays [), and
    // keeps only the digits typed after it. It ends with Entered on a carriage return, and on
    // Escape it empties itself and reports Cancelled.
    void typing_data() {
        QTest::addColumn<int>("keyCode");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("outcome");
        const int open = int(TrackCode::Outcome::Open);
        const int entered = int(TrackCode::Outcome::Entered);
        const int cancelled = int(TrackCode::Outcome::Cancelled);
        QTest::newRow("letter alone") << 67 << ""
                                      << "C" << open;
        QTest::newRow("digits append") << 67 << "10"
                                       << "C10" << open;
        QTest::newRow("letters and signs ignored") << 65 << "x5-y.+ "
                                                   << "A5" << open;
        QTest::newRow("Enter") << 67 << "10\r"
                               << "C10" << entered;
        QTest::newRow("Escape clears") << 65 << "5\x1b"
                                       << "" << cancelled;
        QTest::newRow("wide-grid code opens upper case") << 98 << "1"
                                                         << "B1" << open;
        QTest::newRow("code 91") << 91 << ""
                                 << "[" << open;
    }
    void typing() {
        QFETCH(int, keyCode);
        QFETCH(QString, typed);
        QFETCH(QString, text);
        QFETCH(int, outcome);
        TrackCode code(keyCode);
        // Starts as Open, so typing nothing leaves the outcome Open.
        TrackCode::Outcome last = TrackCode::Outcome::Open;
        for (QChar c : typed)
            last = code.KeyPress(c.unicode());
        QCOMPARE(code.text(), text);
        QCOMPARE(int(last), outcome);
    }

    // The answer is the cell within the view: letter index * rows + row - 1. The track it plays is
    // the grid's first track plus that cell, and if that passes lastTrack the answer is -1. For
    // C10 on 10 rows: 2 * 10 + 9 = 29.
    void cellOfCode_data() {
        QTest::addColumn<int>("keyCode");
        QTest::addColumn<QString>("digits");
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("currentColumn");
        QTest::addColumn<int>("lastTrack");
        QTest::addColumn<int>("cell");
        QTest::newRow("C10: bottom-right cell") << 67 << "10" << 10 << 3 << 0 << 29 << 29;
        QTest::newRow("A1: first cell") << 65 << "1" << 10 << 3 << 0 << 29 << 0;
        // Rows are one-based and must exist: row 11 of 10, no digits and row 0 all give -1.
        QTest::newRow("B11: row 10 of 10") << 66 << "11" << 10 << 3 << 0 << 29 << -1;
        QTest::newRow("A: no digits") << 65 << "" << 10 << 3 << 0 << 29 << -1;
        QTest::newRow("A0: row 0") << 65 << "0" << 10 << 3 << 0 << 29 << -1;
        // Leading zeros are skipped however many there are: 07 is row 7, giving 2 * 10 + 6 = 26.
        QTest::newRow("C07: leading zero") << 67 << "07" << 10 << 3 << 0 << 29 << 26;
        QTest::newRow("many leading zeros")
            << 66 << QString(40, u'0') + "3" << 10 << 3 << 0 << 29 << 12;
        // Digit strings too long for any integer give -1 rather than a wrapped row.
        QTest::newRow("40 digits") << 65 << QString(40, u'1') << 10 << 3 << 0 << 29 << -1;
        QTest::newRow("32768") << 65 << "32768" << 10 << 3 << 0 << 29 << -1;
        // Each of these would come out as a valid row if cut to 16 or 32 bits.
        QTest::newRow("65537") << 65 << "65537" << 10 << 3 << 0 << 29 << -1;
        QTest::newRow("4294967297") << 65 << "4294967297" << 10 << 3 << 0 << 29 << -1;
        QTest::newRow("18446744073709551617")
            << 65 << "18446744073709551617" << 10 << 3 << 0 << 29 << -1;
        // With lastTrack 3, A5 is track 4 and is dropped, while A4 is track 3 and is kept.
        QTest::newRow("track past the table") << 65 << "5" << 10 << 3 << 0 << 3 << -1;
        QTest::newRow("last track of the table") << 65 << "4" << 10 << 3 << 0 << 3 << 3;
        // On column 4 the view starts at track 40, so B2 is cell 11 and track 51: within 69, but
        // past 50.
        QTest::newRow("later page") << 66 << "2" << 10 << 3 << 4 << 69 << 11;
        QTest::newRow("later page, past the table") << 66 << "2" << 10 << 3 << 4 << 50 << -1;
        QTest::newRow("[ is column 26") << 91 << "2" << 2 << 30 << 0 << 59 << 53;
        QTest::newRow("\\ is column 27, dropped") << 92 << "1" << 2 << 30 << 0 << 59 << -1;
        // Keypad 1's code 97 names column A, and row 2 of 2 gives cell 1.
        QTest::newRow("keypad 1 opens A") << 97 << "2" << 2 << 40 << 0 << 79 << 1;
        QTest::newRow("keypad 0 opens `, dropped") << 96 << "1" << 2 << 40 << 0 << 79 << -1;
    }
    void cellOfCode() {
        QFETCH(int, keyCode);
        QFETCH(QString, digits);
        QFETCH(int, rows);
        QFETCH(int, columns);
        QFETCH(int, currentColumn);
        QFETCH(int, lastTrack);
        QFETCH(int, cell);
        TrackCode code(keyCode);
        for (QChar c : digits)
            code.KeyPress(c.unicode());
        GridState g = grid(rows, columns, currentColumn);
        // Zeroed so that the check below proves cellToPlay sets FirstTrack back to currentColumn *
        // rows.
        g.FirstTrack = 0; // Enter names the view's first track again
        QCOMPARE(code.cellToPlay(g, lastTrack), cell);
        QCOMPARE(g.FirstTrack, qint16(currentColumn * rows));
    }
};

QTEST_GUILESS_MAIN(TestTrackCode)
#include "tst_trackcode.moc"
