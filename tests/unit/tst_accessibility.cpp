// The grid as a screen reader meets it: what each cell is called and what state it is in, the
// cells' actions, the knob as a slider that can be set, the read-outs as text, the pictures as
// decoration; and that nothing is worked out or sent while no assistive technology listens.
#include "FakeCellDialogs.h"
#include "FakeMediaEngine.h"
#include "TempSettings.h"

#include "app/Application.h"
#include "ui/common/PictureBox.h"
#include "ui/grid/CellSpeech.h"
#include "ui/main/AccessibleWidgets.h"
#include "ui/main/AmpDials.h"
#include "ui/main/AmpDisplay.h"
#include "ui/main/AmpFrame.h"
#include "ui/main/CellLabel.h"

#include <QAccessible>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <utility>
#include <vector>

using namespace tunegrid;

// Lets the Sounding enum ride in a QTest data column and come back out through QFETCH in
// cellSpeech.
Q_DECLARE_METATYPE(tunegrid::Sounding)

namespace {

// Every change the program tells a listening screen reader of.
std::vector<std::pair<QObject*, QAccessible::Event>> heard;
// Counts the log entries that match both the object and the event type, so the tests can require
// an exact count and a repeated announcement shows up as 2.
int heardOf(QObject* object, QAccessible::Event type) {
    int n = 0;
    for (const auto& [o, t] : heard)
        n += o == object && t == type ? 1 : 0;
    return n;
}

// Listens as a screen reader would, until it goes.
struct Listener {
    // Empties the log before hooking in, so each test counts only what is sent while its own
    // Listener lives; every (object, event) pair handed to the callback is appended in arrival
    // order.
    Listener() {
        heard.clear();
        accessibility::hearInstead(
            [](QObject* o, QAccessible::Event change) { heard.emplace_back(o, change); });
    }
    // Passing an empty function unhooks the recorder, and the log is emptied so a later test never
    // sees events left from this one.
    ~Listener() {
        accessibility::hearInstead({});
        heard.clear();
    }
};

// Stops the run with the object's name when it has no accessible interface, instead of letting
// later calls go through a null pointer.
QAccessibleInterface* ai(QObject* o) {
    QAccessibleInterface* i = QAccessible::queryAccessibleInterface(o);
    if (!i)
        qFatal("no accessible interface for %s", qPrintable(o->objectName()));
    return i;
}

// The whole program over a recording media service, a 2 x 2 grid whose first two cells hold a
// file each.
struct Program {
    // Two rows by two columns gives four cells: cells 0 and 1 fill column A, and cells 2 and 3
    // fill column B.
    TempSettings ini{"[Grid Options]\nRows=2\nColumns=2\n"};
    FakeMediaEngine media;
    FakeCellDialogs dialogs;
    // Members are built in declaration order, so ini, media and dialogs must come before app,
    // whose constructor takes their path and addresses; display and window come after app because
    // both are built from it.
    Application app;
    AmpDisplay display;
    frmMain& window = app.window();

    Program()
        : app({.settingsPath = ini.path(),
               .media = &media,
               .dialogs = &dialogs,
               .ampReadouts = false}),
          display(app.window(), app.channel(), app.playback().transport()) {
        // Writes one byte to each file so the path exists on disk, then gives the model entry and
        // the cell caption the same text, "Song 1" and "Song 2".
        for (int k = 0; k < 2; ++k) {
            const QString path = ini.dirPath() + QStringLiteral("/song%1.mp3").arg(k);
            QFile f(path);
            if (!f.open(QIODevice::WriteOnly))
                qFatal("cannot write %s", qPrintable(path));
            f.write("x");
            f.close();
            // Grows the track list to at least two entries so Tracks[k] is a valid index. std::max
            // keeps a longer list whole, so a list of 4 stays at 4.
            app.model().Tracks.resize(std::max<qsizetype>(app.model().Tracks.size(), 2));
            app.model().Tracks[k] = TrackEntry{QStringLiteral("Song %1").arg(k + 1), path, 0, {}};
            window.setCellCaption(k, QStringLiteral("Song %1").arg(k + 1));
        }
        window.show();
    }
    // The static_cast relies on the window's cells being CellLabel widgets. A cell's state is read
    // from its accessible Description.
    CellLabel* cell(int k) { return static_cast<CellLabel*>(window.cell(k)); }
    QString state(int k) { return ai(cell(k))->text(QAccessible::Description); }
};

// Counts what the cells' voice is asked.
class CountingVoice : public CellVoice {
public:
    // Mutable so the const overrides can count. silentWithoutAListener expects both methods to
    // have been asked 0 times.
    mutable int asked = 0;
    QString cellName(int cell) const override {
        ++asked;
        return QStringLiteral("cell %1").arg(cell);
    }
    QString cellState(int) const override {
        ++asked;
        return QString();
    }
};

} // namespace

// Checks what a screen reader is told about the grid, its actions, the amplifier controls and the
// pictures, and checks that nothing is worked out or sent while no listener is active.
class TestAccessibility : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // --- What is said of a cell, from the table alone
    void cellSpeech_data() {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("currentColumn");
        // A "-" entry becomes a track that has a description but an empty path, so it counts as
        // having no file.
        QTest::addColumn<QStringList>("descriptions"); // by track; "-": no file
        QTest::addColumn<QList<int>>("queued");        // track numbers, in queue order
        QTest::addColumn<int>("playingCell");
        QTest::addColumn<Sounding>("sounding");
        QTest::addColumn<int>("cell");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("state");
        const QStringList two{QStringLiteral("One"), QStringLiteral("Two")};
        const QList<int> none;
        // Cells run down a column first: with 3 rows, cell 1 is column A, row 2, so "A2", followed
        // by the track's description.
        QTest::newRow("idle track") << 3 << 0 << two << none << 0 << Sounding::Idle << 1 << "A2 Two"
                                    << "";
        QTest::newRow("empty cell: its code alone")
            << 3 << 0 << two << none << 0 << Sounding::Idle << 2 << "A3"
            << "empty";
        // With 3 rows, cell 5 is column 5/3 = 1 (B) and row 5%3+1 = 3. It is named "B3" even
        // though the table holds only 2 tracks.
        QTest::newRow("past the table's end")
            << 3 << 0 << two << none << 0 << Sounding::Idle << 5 << "B3"
            << "empty";
        // A blank description adds nothing to the code, but the file still makes the cell
        // non-empty, so its state is "".
        QTest::newRow("a file without a description") << 3 << 0 << QStringList{QStringLiteral(" ")}
                                                      << none << 0 << Sounding::Idle << 0 << "A1"
                                                      << "";
        // Without a file the cell is spoken as empty and keeps only its code, whatever its
        // description says.
        QTest::newRow("no file, only a description") << 3 << 0 << QStringList{QStringLiteral("-")}
                                                     << none << 0 << Sounding::Idle << 0 << "A1"
                                                     << "empty";
        QTest::newRow("playing") << 3 << 0 << two << none << 1 << Sounding::Playing << 1 << "A2 Two"
                                 << "playing";
        QTest::newRow("paused") << 3 << 0 << two << none << 1 << Sounding::Paused << 1 << "A2 Two"
                                << "paused";
        // The playing cell says "playing" or "paused" only when something is actually sounding.
        QTest::newRow("the playing cell, nothing sounding")
            << 3 << 0 << two << none << 1 << Sounding::Idle << 1 << "A2 Two"
            << "";
        QTest::newRow("another cell plays")
            << 3 << 0 << two << none << 0 << Sounding::Playing << 1 << "A2 Two"
            << "";
        QTest::newRow("queued") << 3 << 0 << two << QList<int>{1} << 0 << Sounding::Playing << 1
                                << "A2 Two"
                                << "queued 1";
        // Queue places are counted from 1: track 1 sits at places 1 and 3 of {1, 0, 1}.
        QTest::newRow("queued twice")
            << 3 << 0 << two << QList<int>{1, 0, 1} << 0 << Sounding::Playing << 1 << "A2 Two"
            << "queued 1 and 3";
        // Every place is listed, with commas between them and "and" before the last.
        QTest::newRow("queued four times: every place, more than the badge shows")
            << 3 << 0 << two << QList<int>{1, 1, 1, 1} << 0 << Sounding::Idle << 1 << "A2 Two"
            << "queued 1, 2, 3 and 4";
        // Track 0 is both the playing cell and first in the queue; the two parts are joined with
        // ", ".
        QTest::newRow("playing and queued again")
            << 3 << 0 << two << QList<int>{0, 1} << 0 << Sounding::Playing << 0 << "A1 One"
            << "playing, queued 1";
        // Track 2 has no file, so it is not counted: track 1, second in the list, is spoken as
        // "queued 1".
        QTest::newRow("an empty entry in the queue takes no place")
            << 3 << 0 << (two + QStringList{QStringLiteral("-")}) << QList<int>{2, 1} << 0
            << Sounding::Playing << 1 << "A2 Two"
            << "queued 1";
        // With 3 rows and CurrentColumn 3, the first visible cell shows track 3×3 = 9, and its
        // code uses the table column D, not the on-screen column A.
        QStringList far(9, QStringLiteral("-"));
        far << QStringLiteral("Far");
        QTest::newRow("scrolled a column: the table's code")
            << 3 << 3 << far << none << 0 << Sounding::Idle << 0 << "D1 Far"
            << "";
        // With 2 rows and CurrentColumn 26, the first cell shows track 52, and the column after Z
        // is named "AA".
        QStringList wide(26 * 2, QStringLiteral("-"));
        wide << QStringLiteral("Wide");
        QTest::newRow("beyond Z") << 2 << 26 << wide << none << 0 << Sounding::Idle << 0
                                  << "AA1 Wide"
                                  << "";
        // A 3 × 2 page has cells 0 to 5, so cell 6 gets an empty name and an empty state.
        QTest::newRow("off the page") << 3 << 0 << two << none << 0 << Sounding::Idle << 6 << ""
                                      << "";
    }
    void cellSpeech() {
        QFETCH(int, rows);
        QFETCH(int, currentColumn);
        QFETCH(QStringList, descriptions);
        QFETCH(QList<int>, queued);
        QFETCH(int, playingCell);
        QFETCH(Sounding, sounding);
        QFETCH(int, cell);
        QFETCH(QString, name);
        QFETCH(QString, state);
        Model m;
        m.Grid.Rows = quint8(rows);
        m.Grid.Columns = 2;
        m.Grid.CurrentColumn = qint16(currentColumn);
        // Called after Rows and CurrentColumn are set; the scrolled rows above depend on the first
        // cell showing track CurrentColumn × Rows.
        m.Grid.syncFirstTrack();
        m.Grid.PlayingCell = qint16(playingCell);
        m.Tracks.clear();
        for (const QString& d : descriptions)
            m.Tracks.append(d == QLatin1String("-")
                                ? TrackEntry{QStringLiteral("Only words"), QString(), 0, {}}
                                : TrackEntry{d, QStringLiteral("/music/") + d, 0, {}});
        m.Cue.clear();
        // Each queue entry is a copy of its track with Number set to the track's index; the queue
        // positions are derived from these entries.
        for (const int track : queued) {
            TrackEntry e = m.Tracks.at(track);
            e.Number = qint16(track);
            m.Cue.append(e);
        }
        m.Cue.append(TrackEntry{}); // the spare slot
        QCOMPARE(cellspeech::name(m, cell), name);
        QCOMPARE(cellspeech::state(m, cell, sounding), state);
    }

    // --- The cells as buttons
    void cellIsAButtonThatPlaysAndQueues() {
        Program p;
        QAccessibleInterface* first = ai(p.cell(0));
        QCOMPARE(first->role(), QAccessible::Button);
        QCOMPARE(first->text(QAccessible::Name), QStringLiteral("A1 Song 1"));
        QCOMPARE(p.state(0), QString());
        // With two rows, cell 2 opens the second column, so it is "B1". It has no file, so its
        // name has no description.
        QCOMPARE(ai(p.cell(2))->text(QAccessible::Name), QStringLiteral("B1"));
        QCOMPARE(p.state(2), QStringLiteral("empty"));
        QAccessibleActionInterface* act = first->actionInterface();
        QVERIFY(act);
        QCOMPARE(act->actionNames(),
                 (QStringList{QAccessibleActionInterface::pressAction(), QStringLiteral("Edit"),
                              QStringLiteral("Delete")}));

        // The screen reader gets its answer before the click runs.
        act->doAction(QAccessibleActionInterface::pressAction());
        // The press is deferred, so right after doAction no file has been opened yet.
        QVERIFY(!p.media.isOpen());
        // QTRY_COMPARE runs the event loop until the deferred press has started cell 0.
        QTRY_COMPARE(p.state(0), QStringLiteral("playing"));
        QCOMPARE(p.app.model().Grid.PlayingCell, 0);

        // Pressing another cell while cell 0 plays puts it in the queue and leaves cell 0's state
        // unchanged.
        ai(p.cell(1))->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QTRY_COMPARE(p.state(1), QStringLiteral("queued 1"));
        QCOMPARE(p.state(0), QStringLiteral("playing"));

        // Pausing changes the spoken state at once, with no event loop needed.
        p.app.playback().transport().togglePause();
        QCOMPARE(p.state(0), QStringLiteral("paused"));
    }

    void cellActionsAreTheMouseButtons_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("edits");
        QTest::addColumn<int>("deletes");
        QTest::newRow("edit") << "Edit" << 1 << 0;
        QTest::newRow("delete") << "Delete" << 0 << 1;
        // An action name the cell does not know opens no dialog.
        QTest::newRow("unknown") << "Frobnicate" << 0 << 0;
    }
    void cellActionsAreTheMouseButtons() {
        QFETCH(QString, action);
        QFETCH(int, edits);
        QFETCH(int, deletes);
        Program p;
        ai(p.cell(1))->actionInterface()->doAction(action);
        // Right after doAction no dialog has been asked for; it runs only once the event loop
        // turns.
        QCOMPARE(p.dialogs.editedEntries.size() + p.dialogs.deleteTexts.size(), 0);
        // qWait(0) and processEvents let the deferred action run before the counts are checked.
        QTest::qWait(0);
        QCoreApplication::processEvents();
        QCOMPARE(p.dialogs.editedEntries.size(), edits);
        QCOMPARE(p.dialogs.deleteTexts.size(), deletes);
        if (edits)
            QCOMPARE(p.dialogs.editedEntries.at(0).Description, QStringLiteral("Song 2"));
        // Neither editing nor deleting may start playback.
        QVERIFY(!p.media.isOpen());
    }

    // --- The amplifier
    void knobIsASettableSlider_data() {
        QTest::addColumn<QVariant>("asked");
        QTest::addColumn<int>("volume");
        QTest::newRow("within range") << QVariant(40) << 40;
        // 40.6 rounds to 41 rather than being cut to 40.
        QTest::newRow("a fraction rounds") << QVariant(40.6) << 41;
        QTest::newRow("above the top") << QVariant(150) << 100;
        QTest::newRow("below the bottom") << QVariant(-5) << 0;
        // A value that is not a number, or a NaN, is ignored, so the 70 set below stays.
        QTest::newRow("not a number") << QVariant(QStringLiteral("loud")) << 70;
        QTest::newRow("NaN") << QVariant(std::numeric_limits<double>::quiet_NaN()) << 70;
    }
    void knobIsASettableSlider() {
        QFETCH(QVariant, asked);
        QFETCH(int, volume);
        Program p;
        // A known starting level, so a rejected value can be recognised when the level is still
        // 70.
        p.app.playback().transport().setVolume(70);
        QAccessibleInterface* knob = ai(p.display.knob());
        QCOMPARE(knob->role(), QAccessible::Slider);
        QCOMPARE(knob->text(QAccessible::Name), QStringLiteral("Volume"));
        QAccessibleValueInterface* value = knob->valueInterface();
        QVERIFY(value);
        QCOMPARE(value->currentValue().toInt(), 70);
        QCOMPARE(value->minimumValue().toInt(), 0);
        QCOMPARE(value->maximumValue().toInt(), 100);
        value->setCurrentValue(asked);
        QCoreApplication::processEvents();
        QCOMPARE(p.app.playback().transport().volume(), volume);
        QCOMPARE(value->currentValue().toInt(), volume);
        // The spoken value is the number followed by " %", for example "41 %".
        QCOMPARE(knob->text(QAccessible::Value), QStringLiteral("%1 %").arg(volume));
    }

    void readoutsAndPictures() {
        Program p;
        for (int side : {0, 1}) {
            QAccessibleInterface* meter = ai(p.display.meter(side));
            QCOMPARE(meter->role(), QAccessible::ProgressBar);
            QCOMPARE(meter->text(QAccessible::Name),
                     side == 0 ? QStringLiteral("Left level") : QStringLiteral("Right level"));
            // A deflection of 0.25 reads as 25 on the meter's accessible value.
            p.display.meter(side)->setDeflection(0.25);
            QCOMPARE(meter->valueInterface()->currentValue().toInt(), 25);
            // A screen reader reads the meters; it cannot move them.
            meter->valueInterface()->setCurrentValue(90);
            QCoreApplication::processEvents();
            QCOMPARE(p.display.meter(side)->deflection(), 0.25);
        }
        QAccessibleInterface* plate = ai(p.display.plate());
        QCOMPARE(plate->role(), QAccessible::StaticText);
        QCOMPARE(plate->text(QAccessible::Description), QStringLiteral("Time left"));
        // The plate's accessible name follows the text face. Switching to the Name face with an
        // empty string leaves an empty name.
        p.display.plate()->setFace(PlateFace::Text, QStringLiteral("-3:25"));
        QCOMPARE(plate->text(QAccessible::Name), QStringLiteral("-3:25"));
        p.display.plate()->setFace(PlateFace::Name, QString());
        QCOMPARE(plate->text(QAccessible::Name), QString());

        QAccessibleInterface* led = ai(p.window.ledBar());
        QCOMPARE(led->role(), QAccessible::StaticText);
        QCOMPARE(led->text(QAccessible::Description), QStringLiteral("Now playing"));
        // Playing cell 1 puts that track's description in the LED bar's name.
        p.app.playback().cuePlayer().PlayCell(1);
        QCOMPARE(led->text(QAccessible::Name), QStringLiteral("Song 2"));

        // The CD picture is a graphic with no name; the amplifier picture is a grouping named
        // "Amplifier".
        QAccessibleInterface* cd = ai(p.window.cdPicture(0));
        QCOMPARE(cd->role(), QAccessible::Graphic);
        QCOMPARE(cd->text(QAccessible::Name), QString());
        QAccessibleInterface* amp = ai(p.window.ampPicture());
        QCOMPARE(amp->role(), QAccessible::Grouping);
        QCOMPARE(amp->text(QAccessible::Name), QStringLiteral("Amplifier"));
        for (int i = 0; i < 3; ++i)
            QVERIFY(!ai(p.window.scrollButton(i))->text(QAccessible::Name).isEmpty());
        QCOMPARE(ai(p.window.cueList())->text(QAccessible::Name), QStringLiteral("Queue"));
    }

    // --- Listening costs nothing without a listener
    void silentWithoutAListener() {
        Program p;
        // With no Listener installed, neither Qt nor the program's hook reports an active
        // listener.
        QVERIFY(!QAccessible::isActive());
        QVERIFY(!accessibility::listening());
        CountingVoice voice;
        std::vector<CellLabel*> cells{p.cell(0), p.cell(1)};
        // No cell changes are worked out for anyone, so the voice is never asked for a name or a
        // state.
        accessibility::cellsChanged(cells, voice);
        QCOMPARE(voice.asked, 0);
        p.app.playback().cuePlayer().PlayCell(0);
        p.app.playback().transport().setVolume(30);
        p.display.plate()->setFace(PlateFace::Text, QStringLiteral("-1:00"));
        // No notification child is added to the LED bar; aListenerHearsEachChangeOnce finds
        // exactly one when a listener is present.
        QVERIFY(p.window.ledBar()->findChildren<QWidget*>().isEmpty());
        // Nothing was worked out to be told: the cells were never spoken of.
        p.window.speakCells();
        QCOMPARE(p.cell(0)->spokenName(), QString());
        QCOMPARE(p.cell(0)->spokenState(), QString());
    }

    void aListenerHearsEachChangeOnce() {
        Program p;
        Listener reader;
        // The first speakCells reports the starting state, and the log is then emptied so only
        // later changes are counted.
        p.window.speakCells(); // what the reader is first told
        heard.clear();

        ai(p.cell(0))->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QTRY_COMPARE(heardOf(p.cell(0), QAccessible::DescriptionChanged), 1);
        // Starting to play changes the cell's state, not its name, so only DescriptionChanged is
        // sent.
        QCOMPARE(heardOf(p.cell(0), QAccessible::NameChanged), 0);
        QCOMPARE(heardOf(p.cell(1), QAccessible::DescriptionChanged), 0);
        // Told once, not at every tick that finds it the same.
        p.window.speakCells();
        p.window.speakCells();
        QCOMPARE(heardOf(p.cell(0), QAccessible::DescriptionChanged), 1);

        // The track's start is announced, from a notification that appears.
        QCOMPARE(heardOf(p.window.ledBar(), QAccessible::NameChanged), 1);
        const auto notes = p.window.ledBar()->findChildren<QWidget*>();
        // Exactly one notification widget appears under the LED bar, carrying the "Now playing"
        // text.
        QCOMPARE(notes.size(), 1);
        QCOMPARE(ai(notes.at(0))->role(), QAccessible::Notification);
        QCOMPARE(ai(notes.at(0))->text(QAccessible::Name), QStringLiteral("Now playing: Song 1"));
        QVERIFY(heardOf(notes.at(0), QAccessible::ObjectShow) >= 1);

        ai(p.cell(1))->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QTRY_COMPARE(heardOf(p.cell(1), QAccessible::DescriptionChanged), 1);

        p.app.playback().transport().setVolume(33);
        // One volume change sends one ValueChanged on the knob.
        QCOMPARE(heardOf(p.display.knob(), QAccessible::ValueChanged), 1);

        // A caption changed by the editor is a new name.
        p.window.setCellCaption(1, QStringLiteral("Renamed"));
        // Both the caption and the model's description are changed before speakCells, and together
        // they produce a single NameChanged for cell 1.
        p.app.model().Tracks[1].Description = QStringLiteral("Renamed");
        p.window.speakCells();
        QCOMPARE(heardOf(p.cell(1), QAccessible::NameChanged), 1);
    }
};

// QTEST_MAIN builds the application and runs every slot. The moc include is needed because the
// Q_OBJECT class is defined in this .cpp file.
QTEST_MAIN(TestAccessibility)
#include "tst_accessibility.moc"
