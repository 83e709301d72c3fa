// The main window shell, offscreen: start-up, layout on the widgets, the Options menu with its
// prompts, paging through the buttons, shutdown and the termination signals.
#include "FakeGridPrompter.h"
#include "FakeMediaEngine.h"
#include "LoneMainWindow.h"
#include "TempSettings.h"

#include "app/TerminationSignals.h"
#include "core/Twips.h"
#include "playback/MediaChannel.h"
#include "ui/common/PictureBox.h"
#include "ui/dialogs/GridPrompter.h"
#include "ui/main/AmpFrame.h"
#include "ui/main/frmMain.h"

#include <QAction>
#include <QApplication>
#include <QInputDialog>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <csignal>

using namespace tunegrid;

namespace {

// Reads the Window role of the widget's palette; the tests expect a cell's highlight to show here,
// so a highlight drawn any other way would read as unchanged.
QColor background(const QWidget* w) {
    return w->palette().color(QPalette::Window);
}

// The colour the tests expect on the selected cell; kGrey is the one they expect on every other
// cell.
const QColor kLightRed(255, 0, 0);
const QColor kGrey(192, 192, 192);

// A fresh program: a settings file in a temporary folder, the model, the window and the media
// channel it is the view of.
struct Program {
    // Declared first so it is built before settings, which takes its path, and destroyed last,
    // since members are constructed in declaration order and destroyed in reverse.
    TempSettings temp;
    Model model;
    // The window reads and writes this same file, which value() later parses as raw text.
    Settings settings{temp.path()};
    FakeMediaEngine media;
    FakeGridPrompter prompter;
    // Created in start() rather than in the constructor, so a test can seed the settings file
    // before the window reads it.
    std::unique_ptr<frmMain> window;
    // Declared after window, so it is destroyed before the window it was built on.
    std::unique_ptr<MediaChannel> channel;

    // An empty ini leaves the temporary file unwritten, so the window starts from its own
    // defaults.
    explicit Program(const QByteArray& ini = {}) {
        if (!ini.isEmpty())
            temp.write(ini);
    }
    frmMain& start() {
        // The stop callback captures this and reads channel only when it is called; channel is
        // still null until the next statement, so frmMain must not call it during its own
        // construction.
        window =
            std::make_unique<frmMain>(model, settings, prompter, [this] { channel->StopAll(); });
        // The channel is given the finished window and the model's Grid, which is why it can only
        // be made after the window.
        channel = std::make_unique<MediaChannel>(media, *window, model.Grid);
        return *window;
    }
    // Scans the raw file for the first line starting with 'key=' and ignores sections, so a key
    // present in two sections yields the first one. For 'Rows=10', the key length is 4, mid(5)
    // leaves '10'. A missing key gives '<absent>', which the tests treat as never being a real
    // value.
    QString value(const QString& key) const {
        for (const QByteArray& line : temp.read().split('\n'))
            if (line.startsWith(key.toUtf8() + '='))
                return QString::fromUtf8(line.mid(key.size() + 1)).trimmed();
        return QStringLiteral("<absent>");
    }
};

} // namespace

class TestMainWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // With no settings file the window should open on 10 rows by 3 columns: tracks 1 to 30 in the
    // title, the track table extended to index 29, cell 0 highlighted and every other cell grey
    // with the default caption. The LED timer should run while the 200 ms poll timer waits, and
    // the cue should be ready with one entry.
    void startUpShowsTheFirstPage() {
        Program p;
        frmMain& w = p.start();
        QCOMPARE(w.windowTitle(), QStringLiteral("Tunegrid: Tracks 1 To30"));
        QCOMPARE(w.cellCount(), 30);
        QCOMPARE(lastIndex(p.model.Tracks), 29);
        QCOMPARE(background(w.cell(0)), kLightRed);
        for (int k = 1; k < 30; ++k) {
            QCOMPARE(background(w.cell(k)), kGrey);
            QCOMPARE(w.cell(k)->text(), QStringLiteral("Tunegrid"));
        }
        QCOMPARE(w.rowLabelCount(), 10);
        QCOMPARE(w.columnLabelCount(), 3);
        QVERIFY(w.menu().mnuAmpGraphic->isChecked());
        QVERIFY(w.ledTimer().isActive());
        QVERIFY(!w.pollTimer().isActive());
        QCOMPARE(w.pollTimer().interval(), 200);
        QVERIFY(p.model.CueReady);
        QCOMPARE(p.model.Cue.size(), 1);
        QVERIFY(!w.isRebuilding());
    }

    // One row per menu item: its object name, its exact caption, and whether it starts enabled.
    // Captions are compared verbatim, trailing spaces included, so any change to the padding fails
    // here.
    void menuBar_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("view cue") << "mnuCue"
                                  << "&View Cue  " << false;
        QTest::newRow("clear cue") << "mnuDeleteCue"
                                   << "&Clear Cue  " << false;
        QTest::newRow("options") << "mnuOptions"
                                 << "&Options  " << true;
        QTest::newRow("amp graphic") << "mnuAmpGraphic"
                                     << "&Amp Graphic" << true;
        QTest::newRow("rows") << "mnuConfigure0"
                              << "&Rows" << true;
        QTest::newRow("columns") << "mnuConfigure1"
                                 << "&Columns" << true;
        QTest::newRow("help") << "mnuHelp"
                              << "&Help  " << true;
        QTest::newRow("instructions") << "mnuInstructions"
                                      << "&Instructions" << true;
        QTest::newRow("about") << "mnuAbout"
                               << "&About" << true;
        QTest::newRow("exit") << "mnuExit"
                              << "&Exit  " << true;
    }
    // Looks each action up by object name; a null action fails at QVERIFY before its caption is
    // read.
    void menuBar() {
        QFETCH(QString, name);
        Program p;
        frmMain& w = p.start();
        QAction* a = w.menuAction(name);
        QVERIFY(a);
        QTEST(a->text(), "caption");
        QTEST(a->isEnabled(), "enabled");
    }

    // The Help items open their windows modally over the main window.
    void helpItemsOpenTheirWindows_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("title");
        QTest::newRow("instructions") << "mnuInstructions"
                                      << "How To Use 'Tunegrid'";
        QTest::newRow("about") << "mnuAbout"
                               << "About 'Tunegrid'";
    }
    // The window is shown and exposed first, so the Help window opens over a visible parent.
    void helpItemsOpenTheirWindows() {
        QFETCH(QString, name);
        QFETCH(QString, title);
        Program p;
        frmMain& w = p.start();
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QString seen;
        // Armed before trigger(), because the modal call blocks. After 200 ms it records the title
        // of whatever modal widget is active and closes it, which lets trigger() return. If
        // nothing modal appears, seen stays empty and the compare fails.
        QTimer::singleShot(200, [&seen] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                seen = modal->windowTitle();
                modal->close();
            }
        });
        w.menuAction(name)->trigger();
        QCOMPARE(seen, title);
    }

    // Reads the top-level menu bar actions in their order. The Stop Playing caption begins with
    // fixed text followed by blanks whose count depends on the client width, and the item starts
    // disabled.
    void menuBarOrderAndStopPlayingBlanks() {
        Program p;
        frmMain& w = p.start();
        QStringList order;
        for (QAction* a : w.menuBar()->actions())
            order << a->objectName();
        QCOMPARE(order, (QStringList{"mnuCue", "mnuDeleteCue", "mnuStopPlaying", "mnuOptions",
                                     "mnuHelp", "mnuExit"}));
        const QString stop = w.menu().mnuStopPlaying->text();
        QVERIFY(stop.startsWith(QStringLiteral("&Stop Playing")));
        QVERIFY(!w.menu().mnuStopPlaying->isEnabled());
        // A wider window asks for more blanks.
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.resize(w.width() + 300, w.height());
        // QTRY_VERIFY keeps processing events until the resize reaches the client area; 417 pixels
        // is the 6255-twip design width at 96 dpi (6255 / 15).
        QTRY_VERIFY(w.clientArea()->width() > 417);
        QVERIFY(w.menu().mnuStopPlaying->text().size() > stop.size());
    }

    // Cells are numbered down each column. Cell k+1 sits directly below k unless k ends a column,
    // and cell k+rows sits directly to its right. Since QRect's bottom() and right() are
    // inclusive, adjoining cells must satisfy bottom()+1 == top() and right()+1 == left(), with no
    // gap and no overlap.
    void layoutOnTheWidgets() {
        Program p;
        frmMain& w = p.start();
        const double dpi = w.logicalDpiX();
        QWidget* client = w.clientArea();
        // The client width is the design width in twips, converted at the window's logical dpi and
        // rounded.
        QCOMPARE(client->width(), qRound(twipsToPixels(6255, dpi)));
        const int rows = 10;
        for (int k = 0; k < 30; ++k) {
            const QRect c = w.cell(k)->geometry();
            QVERIFY(w.cell(k)->isVisibleTo(&w));
            if (k % rows != rows - 1) // the cell below adjoins
                QCOMPARE(w.cell(k + 1)->geometry().top(), c.bottom() + 1);
            if (k + rows < 30) // the cell to the right adjoins
                QCOMPARE(w.cell(k + rows)->geometry().left(), c.right() + 1);
        }
        // Each row label must end exactly where the first column's cell in that row begins, and
        // share its top edge.
        for (int i = 0; i < rows; ++i) {
            QCOMPARE(w.rowLabel(i)->geometry().right() + 1, w.cell(i)->geometry().left());
            QCOMPARE(w.rowLabel(i)->geometry().top(), w.cell(i)->geometry().top());
        }
        // Each column label must share its column's left edge and end exactly on top of that
        // column's first cell, j * rows.
        for (int j = 0; j < 3; ++j) {
            QCOMPARE(w.columnLabel(j)->geometry().left(), w.cell(j * rows)->geometry().left());
            QCOMPARE(w.columnLabel(j)->geometry().bottom() + 1, w.cell(j * rows)->geometry().top());
        }
        // The LED bar holds 25 LEDs, 1/26 of its width apart, and lies below the grid.
        AmpFrame* bar = w.ledBar();
        QVERIFY(bar->isVisibleTo(&w));
        // The LEDs are expected vertically centred in the bar.
        QCOMPARE(int(bar->ledPositions().size()), 25);
        QCOMPARE(bar->ledPositions()[0].y(), bar->height() / 2);
        QVERIFY2(bar->geometry().top() > w.cell(rows - 1)->geometry().bottom(),
                 qPrintable(QStringLiteral("bar %1, cell %2, client %3x%4")
                                .arg(bar->geometry().top())
                                .arg(w.cell(rows - 1)->geometry().bottom())
                                .arg(client->width())
                                .arg(client->height())));
        // The amplifier picture must sit directly under the LED bar, the right scroll button must
        // reach the client's last pixel, and the left button's height must equal the bar's top, so
        // the buttons run from the top of the client down to the bar.
        QCOMPARE(w.ampPicture()->geometry().top(), bar->geometry().bottom() + 1);
        QCOMPARE(w.scrollButton(1)->geometry().right(), client->width() - 1);
        QCOMPARE(w.scrollButton(0)->height(), bar->geometry().top());
    }

    // Sibling widgets appear in children() from bottom to top of the stacking order, so a higher
    // index means drawn above. The spinner pictures must cover the cells, the amplifier picture
    // and the row labels, yet stay under the scroll buttons, the LED bar and the cue list.
    void stackingOrder() {
        Program p;
        frmMain& w = p.start();
        const QObjectList children = w.clientArea()->children();
        const auto at = [&](QObject* o) { return children.indexOf(o); };
        for (int i = 0; i < GridState::kCdFrames; ++i) {
            QVERIFY(at(w.cdPicture(i)) > at(w.cell(29)));
            QVERIFY(at(w.cdPicture(i)) > at(w.ampPicture()));
            QVERIFY(at(w.cdPicture(i)) > at(w.rowLabel(9)));
            QVERIFY(at(w.cdPicture(i)) < at(w.scrollButton(0)));
            QVERIFY(at(w.cdPicture(i)) < at(w.ledBar()));
            QVERIFY(at(w.cdPicture(i)) < at(w.cueList()));
        }
    }

    // Amp Graphic=0 in the settings file should hide the bar and the picture, keep the LED timer
    // stopped, give the scroll buttons the full client height and leave the menu item unchecked.
    void ampGraphicOffGivesFullHeightButtons() {
        Program p("[Grid Options]\nAmp Graphic=0\n");
        frmMain& w = p.start();
        QVERIFY(!w.ledBar()->isVisibleTo(&w));
        QVERIFY(!w.ampPicture()->isVisibleTo(&w));
        QVERIFY(!w.ledTimer().isActive());
        QCOMPARE(w.scrollButton(0)->height(), w.clientArea()->height());
        QVERIFY(!w.menu().mnuAmpGraphic->isChecked());
    }

    // Every row caption except the first has a space after each digit, so 10 becomes '1 0 '.
    // Columns run A to Z, and the 26-column case keeps only 2 rows.
    void labelCaptions_data() {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("columns");
        QTest::addColumn<QStringList>("rowCaptions");
        QTest::addColumn<QStringList>("columnCaptions");
        QStringList letters;
        for (char c = 'A'; c <= 'Z'; ++c)
            letters << QString(QChar(c));
        QTest::newRow("12 rows") << 12 << 3 << QStringList{"1",  "2 ", "3 ", "4 ",   "5 ",   "6 ",
                                                           "7 ", "8 ", "9 ", "1 0 ", "1 1 ", "1 2 "}
                                 << QStringList{"A", "B", "C"};
        QTest::newRow("26 columns") << 2 << 26 << QStringList{"1", "2 "} << letters;
    }
    // Writes Rows and Columns into [Grid Options], then checks every label text and that the cell
    // count is their product.
    void labelCaptions() {
        QFETCH(int, rows);
        QFETCH(int, columns);
        QFETCH(QStringList, rowCaptions);
        QFETCH(QStringList, columnCaptions);
        Program p(QStringLiteral("[Grid Options]\nRows=%1\nColumns=%2\n")
                      .arg(rows)
                      .arg(columns)
                      .toUtf8());
        frmMain& w = p.start();
        QStringList rowTexts, columnTexts;
        for (int i = 0; i < w.rowLabelCount(); ++i)
            rowTexts << w.rowLabel(i)->text();
        for (int j = 0; j < w.columnLabelCount(); ++j)
            columnTexts << w.columnLabel(j)->text();
        QCOMPARE(rowTexts, rowCaptions);
        QCOMPARE(columnTexts, columnCaptions);
        QCOMPARE(w.cellCount(), rows * columns);
    }

    // A row number of several digits stands one digit per line; every digit must show, at the
    // design size and after the window grows or shrinks.
    void rowNumbersShowEveryDigit_data() {
        // scale multiplies the window height: 1.6 with 12 rows makes the window grow, and 0.85
        // with 10 rows makes it shrink.
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("columns");
        QTest::addColumn<double>("scale");
        QTest::newRow("10 rows") << 10 << 3 << 1.0;
        QTest::newRow("12 rows, taller window") << 12 << 3 << 1.6;
        QTest::newRow("10 rows, shorter window") << 10 << 3 << 0.85;
    }
    void rowNumbersShowEveryDigit() {
        QFETCH(int, rows);
        QFETCH(int, columns);
        QFETCH(double, scale);
        Program p(QStringLiteral("[Grid Options]\nRows=%1\nColumns=%2\n")
                      .arg(rows)
                      .arg(columns)
                      .toUtf8());
        frmMain& w = p.start();
        // processEvents lets the resize and its relayout happen before any label geometry is read.
        w.resize(w.width(), int(w.height() * scale));
        QCoreApplication::processEvents();
        for (int i = 0; i < w.rowLabelCount(); ++i) {
            const QLabel* label = w.rowLabel(i);
            const QRect room = label->contentsRect();
            // Measures the caption word-wrapped into the label's own contents width, using the
            // label's alignment. The box it needs must fit inside the contents rect in both
            // directions, or a digit would be clipped.
            const QRect need =
                QFontMetrics(label->font())
                    .boundingRect(QRect(QPoint(), room.size()),
                                  Qt::TextWordWrap | label->alignment(), label->text());
            QVERIFY2(need.height() <= room.height() && need.width() <= room.width(),
                     qPrintable(QStringLiteral("row label %1 \"%2\" needs %3x%4 in %5x%6")
                                    .arg(i)
                                    .arg(label->text())
                                    .arg(need.width())
                                    .arg(need.height())
                                    .arg(room.width())
                                    .arg(room.height())));
            QVERIFY(label->wordWrap());
        }
        // A single digit keeps the design size.
        QCOMPARE(w.rowLabel(0)->font().pointSizeF(), 9.75);
    }

    // ScrollPage(-1) redraws the current page, so the highlight moves to SelectedCell 25. Button 1
    // pages right by one column of 10 cells, giving tracks 11 to 40 and moving the selection from
    // 25 to 15. After a second right, button 2 returns to column 0 and the selection to 25. Button
    // 0 at column 0 leaves the page where it is.
    void scrollButtonsPage() {
        Program p;
        frmMain& w = p.start();
        p.model.Grid.SelectedCell = 25;
        w.ScrollPage(-1);
        QTest::mouseClick(w.scrollButton(1), Qt::LeftButton);
        QCOMPARE(w.windowTitle(), QStringLiteral("Tunegrid: Tracks 11 To40"));
        // The selection is a cell number relative to the page, so moving one column right
        // subtracts one column's 10 cells.
        QCOMPARE(int(p.model.Grid.SelectedCell), 15);
        QCOMPARE(background(w.cell(15)), kLightRed);
        QCOMPARE(background(w.cell(25)), kGrey);
        QCOMPARE(lastIndex(p.model.Tracks), 39);
        QTest::mouseClick(w.scrollButton(1), Qt::LeftButton);
        QTest::mouseClick(w.scrollButton(2), Qt::LeftButton);
        QCOMPARE(w.windowTitle(), QStringLiteral("Tunegrid: Tracks 1 To30"));
        QCOMPARE(int(p.model.Grid.SelectedCell), 25);
        QTest::mouseClick(w.scrollButton(0), Qt::LeftButton);
        QCOMPARE(int(p.model.Grid.CurrentColumn), 0);
        QCOMPARE(background(w.cell(25)), kLightRed);
    }

    // When the playing cell is on the page, every spinner frame should be centred on that cell to
    // within 2 pixels.
    void spinnerPlaces() {
        Program p;
        frmMain& w = p.start();
        const auto centre = [&](int i) { return w.cdPicture(i)->geometry().center(); };
        p.model.Grid.PlayingCell = 14;
        w.PlaceSpinner();
        for (int i = 0; i < GridState::kCdFrames; ++i)
            QVERIFY((centre(i) - w.cell(14)->geometry().center()).manhattanLength() <= 2);
        // Off the page to the left and at the page size: onto the amplifier's top edge.
        for (int off : {-3, 30}) {
            // -3 lies before the page and 30 is one past its last cell (29), so both count as off
            // the page.
            p.model.Grid.PlayingCell = qint16(off);
            w.PlaceSpinner();
            QCOMPARE(w.cdPicture(2)->geometry().top(), w.ampPicture()->geometry().top());
            QVERIFY(qAbs(centre(2).x() - w.clientArea()->width() / 2) <= 1);
        }
        // Without the amplifier: across the window at the fallback cell's row (cell 28).
        w.toggleAmpGraphic();
        p.model.Grid.PlayingCell = 40;
        w.PlaceSpinner();
        QVERIFY(qAbs(centre(3).y() - w.cell(28)->geometry().center().y()) <= 1);
        QVERIFY(qAbs(centre(3).x() - w.clientArea()->width() / 2) <= 1);
    }

    // A press, not a click: the signal is expected on mouse down, carrying the cell index, the
    // button and the modifiers as its three arguments.
    void cellMouseDownIsReported() {
        Program p;
        frmMain& w = p.start();
        QSignalSpy spy(&w, &frmMain::cellMouseDown);
        QTest::mousePress(w.cell(7), Qt::RightButton, Qt::ControlModifier);
        QCOMPARE(spy.size(), 1);
        QCOMPARE(spy[0][0].toInt(), 7);
        QCOMPARE(spy[0][1].value<Qt::MouseButton>(), Qt::RightButton);
        QCOMPARE(spy[0][2].value<Qt::KeyboardModifiers>(),
                 Qt::KeyboardModifiers(Qt::ControlModifier));
    }

    // From phase 0, one tick should light a group of five LEDs, including LEDs 1 and 21 (every
    // fifth LED from 1), and advance the stored phase to 1.
    void ledTickLightsOneGroup() {
        Program p;
        frmMain& w = p.start();
        p.model.Grid.LedPhase = 0;
        w.ledTick();
        QCOMPARE(w.chaser().litCount(), 5);
        QVERIFY(w.chaser().isLit(1) && w.chaser().isLit(21));
        QCOMPARE(int(p.model.Grid.LedPhase), 1);
    }

    // --- the Options menu
    void promptAnswers_data() {
        // The grid starts at 4 rows by 5 columns. Zero, non-numeric and cancelled row answers fall
        // back to 10, and a cancelled column answer falls back to 3. Columns above 26 become 26, a
        // number followed by text keeps the number, and halves round to even (7.5 gives 8, 6.5
        // gives 6). 60 rows by 5 columns is refused, so 4 rows stay and one refusal is recorded.
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("refusals");
        QTest::newRow("rows 0") << 0 << "0" << 10 << 5 << 0;
        QTest::newRow("rows abc") << 0 << "abc" << 10 << 5 << 0;
        QTest::newRow("rows cancelled") << 0 << "" << 10 << 5 << 0;
        QTest::newRow("columns cancelled") << 1 << "" << 4 << 3 << 0;
        QTest::newRow("columns 40") << 1 << "40" << 4 << 26 << 0;
        QTest::newRow("rows 12 rows") << 0 << "12 rows" << 12 << 5 << 0;
        QTest::newRow("rows 7.5") << 0 << "7.5" << 8 << 5 << 0;
        QTest::newRow("rows 6.5") << 0 << "6.5" << 6 << 5 << 0;
        QTest::newRow("rows 60 refused") << 0 << "60" << 4 << 5 << 1;
    }
    // whileOpen runs while the fake prompt is showing. At that moment the window is expected to
    // have torn its grid down to a single cell and to report isRebuilding. Afterwards, the model,
    // the saved settings and the widgets must all agree on the resulting rows and columns.
    void promptAnswers() {
        QFETCH(int, index);
        QFETCH(QString, answer);
        Program p("[Grid Options]\nRows=4\nColumns=5\n");
        frmMain& w = p.start();
        p.prompter.answers << answer;
        int cellsWhilePrompting = -1;
        bool rebuildingWhilePrompting = false;
        p.prompter.whileOpen = [&] {
            cellsWhilePrompting = w.cellCount();
            rebuildingWhilePrompting = w.isRebuilding();
            w.PlaceSpinner(); // a poll tick meanwhile must find nothing to trip over
        };
        w.ConfigureGrid(index);

        QCOMPARE(p.prompter.prompts.size(), 1);
        QCOMPARE(p.prompter.prompts[0],
                 index == 0 ? QStringLiteral("How many Rows do you wish to have (1-255)")
                            : QStringLiteral("How many Columns do you wish to have (1-26)"));
        QCOMPARE(p.prompter.defaults[0], index == 0 ? QStringLiteral("4") : QStringLiteral("5"));
        // One cell while prompting, not zero, so code that reads cell 0 during the prompt still
        // finds a widget.
        QCOMPARE(cellsWhilePrompting, 1);
        QVERIFY(rebuildingWhilePrompting);
        QVERIFY(!w.isRebuilding());

        QFETCH(int, rows);
        QFETCH(int, columns);
        QTEST(int(p.prompter.refusals.size()), "refusals");
        QCOMPARE(int(p.model.Grid.Rows), rows);
        QCOMPARE(int(p.model.Grid.Columns), columns);
        QCOMPARE(p.value("Rows"), QString::number(rows));
        QCOMPARE(p.value("Columns"), QString::number(columns));
        QCOMPARE(w.cellCount(), rows * columns);
        QCOMPARE(w.rowLabelCount(), rows);
        QCOMPARE(w.columnLabelCount(), columns);
        QVERIFY(w.cell(rows * columns - 1)->isVisibleTo(&w));
    }

    // The prompt's expected position: the window's position converted to twips and rounded, plus
    // 600 twips across and 90 down, converted back to pixels. At 96 dpi, (300, 200) becomes 4500
    // and 3000 twips, then 5100 and 3090, then 340 and 206 pixels.
    void promptIsPlacedOffTheWindowsCorner() {
        Program p;
        frmMain& w = p.start();
        w.move(300, 200);
        w.ConfigureGrid(0);
        QCOMPARE(p.prompter.positions.size(), 1);
        QVERIFY(p.prompter.positions[0].has_value());
        const double dx = w.logicalDpiX();
        const double dy = w.logicalDpiY();
        const QPoint expected(
            qRound(twipsToPixels(std::round(pixelsToTwips(w.pos().x(), dx)) + 600, dx)),
            qRound(twipsToPixels(std::round(pixelsToTwips(w.pos().y(), dy)) + 90, dy)));
        QCOMPARE(*p.prompter.positions[0], expected);

        // An edge beyond 16-bit twips: the prompt is centred on the window instead.
        w.move(int(twipsToPixels(33000, dx)), 10);
        w.ConfigureGrid(1);
        QVERIFY(!p.prompter.positions[1].has_value());
    }

    // With real dialogs, ConfigureGrid blocks inside each dialog's own event loop. The answers
    // therefore come from zero-delay timers queued beforehand. The first reads the input dialog
    // and accepts 100. That queues a second timer, which accepts the warning that follows.
    void realDialogsArePositionedAndTitled() {
        TempSettings temp;
        DialogPrompter prompter; // the real dialogs
        LoneMainWindow lone(temp.path(), prompter);
        frmMain& w = lone.window;
        Model& model = lone.model;
        w.move(150, 100);
        QString label, title;
        QPoint at;
        // A QVERIFY inside the lambda records a failure and returns from the lambda only, so the
        // dialog is left open rather than the test stopping.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
            QVERIFY(box);
            label = box->labelText();
            title = box->windowTitle();
            at = box->pos();
            box->setTextValue(QStringLiteral("100"));
            box->accept();
            // 100 rows by 3 columns is refused with a warning box.
            QTimer::singleShot(0, [&] {
                auto* warning = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                QVERIFY(warning);
                QCOMPARE(warning->icon(), QMessageBox::Warning);
                QCOMPARE(warning->windowTitle(), QStringLiteral("Tunegrid"));
                warning->accept();
            });
        });
        w.ConfigureGrid(0);
        QCOMPARE(label, QStringLiteral("How many Rows do you wish to have (1-255)"));
        QCOMPARE(title, QStringLiteral("Tunegrid"));
        QCOMPARE(at, w.pos() + QPoint(40, 6)); // 600 and 90 twips at 96 dots per inch
        // The refused answer leaves the default 10 rows and the 30-cell grid untouched.
        QCOMPARE(int(model.Grid.Rows), 10);
        QCOMPARE(w.cellCount(), 30);
    }

    // Current Column=2 opens the window on tracks 21 to 50. Selection 3 and playing cell 4 are
    // set, then the grid is rebuilt with 5 rows while the poll timer runs.
    void rebuildKeepsHighlightAndCurrentColumn() {
        Program p("[Grid Options]\nCurrent Column=2\n");
        frmMain& w = p.start();
        QCOMPARE(w.windowTitle(), QStringLiteral("Tunegrid: Tracks 21 To50"));
        p.model.Grid.SelectedCell = 3;
        p.model.Grid.PlayingCell = 4;
        w.ScrollPage(-1);
        w.setPollTimerEnabled(true); // as if a track were playing
        p.prompter.answers << QStringLiteral("5");
        w.ConfigureGrid(0);
        // Playback goes on through a rebuild: no command reached the media service.
        QVERIFY(w.pollTimer().isActive());
        QVERIFY(p.media.calls.isEmpty());
        QCOMPARE(int(p.model.Grid.CurrentColumn), 2);
        QCOMPARE(int(p.model.Grid.FirstTrack), 10);
        // FirstTrack is CurrentColumn times the new row count, 2 × 5 = 10, and the page now holds
        // 15 tracks, so the title reads 11 to 25.
        QCOMPARE(w.windowTitle(), QStringLiteral("Tunegrid: Tracks 11 To25"));
        QCOMPARE(int(p.model.Grid.SelectedCell), 3);
        QCOMPARE(int(p.model.Grid.PlayingCell), 4);
        QCOMPARE(background(w.cell(3)), kLightRed);
        for (int k = 0; k < w.cellCount(); ++k)
            if (k != 3)
                QCOMPARE(background(w.cell(k)), kGrey);
        QCOMPARE(p.value("Current Column"), QStringLiteral("2"));
    }

    // Track 12 is seeded in the settings file. Shrinking to 5 rows must keep its caption on screen
    // and in the saved file.
    void rebuildKeepsTheTracks() {
        Program p("[File Description]\nBoundry Limit=12\n[Track Description]\nNumber#12=Twelve\n"
                  "[Track Location]\nNumber#12=/m/12.mp3\n");
        frmMain& w = p.start();
        QCOMPARE(w.cell(12)->text(), QStringLiteral("Twelve"));
        p.prompter.answers << QStringLiteral("5");
        w.ConfigureGrid(0);
        QCOMPARE(w.cell(12)->text(), QStringLiteral("Twelve"));
        // The table now ends at index 14, the last track of the new 15-cell page at column 0.
        QCOMPARE(lastIndex(p.model.Tracks), 14);
        QCOMPARE(p.value("Number#12"), QStringLiteral("Twelve"));
    }

    // Each trigger flips the setting, saving 0 and then 1, and hides and then shows the bar, the
    // picture and the LED timer. LedPhase set to 2 beforehand survives both toggles, and no prompt
    // opens.
    void ampGraphicToggledTwice() {
        Program p;
        frmMain& w = p.start();
        p.model.Grid.LedPhase = 2;
        w.menu().mnuAmpGraphic->trigger();
        QCOMPARE(p.value("Amp Graphic"), QStringLiteral("0"));
        QVERIFY(!p.model.Grid.AmpGraphic);
        QVERIFY(!w.menu().mnuAmpGraphic->isChecked());
        QVERIFY(!w.ledBar()->isVisibleTo(&w));
        QVERIFY(!w.ledTimer().isActive());
        w.menu().mnuAmpGraphic->trigger();
        QCOMPARE(p.value("Amp Graphic"), QStringLiteral("1"));
        QVERIFY(w.menu().mnuAmpGraphic->isChecked());
        QVERIFY(w.ledBar()->isVisibleTo(&w));
        QVERIFY(w.ampPicture()->isVisibleTo(&w));
        QVERIFY(w.ledTimer().isActive());
        QCOMPARE(int(p.model.Grid.LedPhase), 2); // the chase goes on where it stopped
        QCOMPARE(p.prompter.prompts.size(), 0);
    }

    // The expected pixels assume 96 dpi, 15 twips per pixel: 9000 wide gives 600, 7200 high gives
    // 480, left 1500 gives 100 and top 3000 gives 200. The client area should take the whole
    // 600-pixel width.
    void storedPlacementIsRestored() {
        Program p("[frmMain Options]\nHeight=7200\nLeft=1500\nTop=3000\nWidth=9000\n");
        frmMain& w = p.start();
        QCOMPARE(w.size(), QSize(600, 480));
        QCOMPARE(w.pos(), QPoint(100, 200));
        QCOMPARE(w.clientArea()->width(), 600);
    }

    // Negative, overflowing and unparsable stored values must still give a positive size no wider
    // than 16384 pixels, and a left edge no further than 16384. The unparsable Top should read as
    // 0.
    void absurdPlacementIsKeptInBounds() {
        Program p("[frmMain Options]\nHeight=-5\nLeft=1e30\nTop=abc\nWidth=1e300\n");
        frmMain& w = p.start();
        QVERIFY(w.width() > 0 && w.width() <= 16384);
        QVERIFY(w.height() > 0);
        QVERIFY(w.pos().x() <= 16384);
        QCOMPARE(w.pos().y(), 0);
    }

    // --- shutdown
    void shutDownSavesThenStops() {
        // onCall reads Boundry Limit at the moment the stop command arrives. Getting 29, the last
        // index of the 30-track table, shows the settings were written before playback was
        // stopped.
        Program p;
        frmMain& w = p.start();
        QString savedWhenStopped;
        p.media.onCall = [&](const QString& c) {
            if (c == QStringLiteral("stop mp3play"))
                savedWhenStopped = p.value("Boundry Limit");
        };
        w.ShutDown();
        // The media service must receive exactly the stop and close commands, in that order.
        QCOMPARE(savedWhenStopped, QStringLiteral("29"));
        QCOMPARE(p.media.calls, (QStringList{"stop mp3play", "close all"}));
        for (const char* key : {"Height", "Left", "Top", "Width"})
            QVERIFY2(p.value(QLatin1String(key)) != QStringLiteral("<absent>"), key);
        QCOMPARE(p.value("Width"),
                 QString::number(qRound(pixelsToTwips(w.width(), w.logicalDpiX()))));
        QCOMPARE(p.value("Rows"), QStringLiteral("10"));
        QCOMPARE(p.value("Columns"), QStringLiteral("3"));
        QCOMPARE(p.value("Current Column"), QStringLiteral("0"));
        QCOMPARE(p.value("Amp Graphic"), QStringLiteral("1"));
        // An empty string, not '<absent>': the key is written even though the track has no
        // description.
        QCOMPARE(p.value("Number#29"), QString());
        QVERIFY(!w.ledTimer().isActive());
        // A second request (closing after a signal) changes nothing more.
        w.ShutDown();
        QCOMPARE(p.media.calls.size(), 2);
    }

    // Exit should emit programEnded once, mark the window shut down, hide it, and leave the grid
    // settings saved.
    void exitClosesThroughShutDown() {
        Program p;
        frmMain& w = p.start();
        w.show();
        QSignalSpy ended(&w, &frmMain::programEnded);
        w.menu().mnuExit->trigger();
        QCOMPARE(ended.size(), 1);
        QVERIFY(w.hasShutDown());
        QVERIFY(!w.isVisible());
        QCOMPARE(p.value("Rows"), QStringLiteral("10"));
    }

    // Both signals the handler is expected to route through the event loop.
    void terminationSignalsReachTheEventLoop_data() {
        QTest::addColumn<int>("signalNumber");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
    }
    // isActive is checked first because raising SIGTERM or SIGINT without a handler installed
    // would end the test process by default. spy.wait runs the event loop for up to 2 s while the
    // signal turns into terminationRequested, carrying the signal number.
    void terminationSignalsReachTheEventLoop() {
        QFETCH(int, signalNumber);
        TerminationSignals signals;
        QVERIFY(signals.isActive());
        QSignalSpy spy(&signals, &TerminationSignals::terminationRequested);
        ::raise(signalNumber);
        QVERIFY(spy.wait(2000));
        QCOMPARE(spy[0][0].toInt(), signalNumber);
    }

    // ShutDown runs while the fake prompt is open with answer 5 queued. The rebuild should then be
    // dropped, so both the model and the saved Rows stay at 10.
    void shutDownWhilePromptingAbandonsTheRebuild() {
        Program p;
        frmMain& w = p.start();
        p.prompter.answers << QStringLiteral("5");
        p.prompter.whileOpen = [&] { w.ShutDown(); };
        w.ConfigureGrid(0);
        QCOMPARE(p.value("Rows"), QStringLiteral("10"));
        QCOMPARE(int(p.model.Grid.Rows), 10);
    }
};

// QTEST_MAIN creates a QApplication, which these tests need because they create widgets.
QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
