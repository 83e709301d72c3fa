// Finding a track on a real main window, offscreen, over a recording media service: the keys and
// the menu item that open the find box, the keys it keeps to itself, its list, and Enter, which
// pages the grid to the found cell and plays or queues the track as a click on it would.
#include "ActiveApplication.h"

#include "app/Application.h"
#include "playback/BlankFreePath.h"
#include "ui/main/FindBox.h"
#include "ui/main/MainWindowKeys.h"
#include "ui/main/PlaybackController.h"
#include "ui/main/frmMain.h"
#include "ui/main/frmTrackLED.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QTest>
#include <QTreeWidget>

using namespace tunegrid;

namespace {

QTemporaryDir gMusic;

struct Track {
    int number;
    const char* description;
    const char* file;
};
// Two on the first page of a 10 x 3 grid, two further on.
const Track kTracks[] = {{4, "Halo", "pop/halo.mp3"},
                         {26, "Ace of Spades", "rock/ace.mp3"},
                         {75, "Far Away", "far/away.mp3"},
                         {300, "Halo Again", "far/halo 2.mp3"}};

QString music(const char* file) {
    const QString path = gMusic.filePath(QLatin1String(file));
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    if (!f.exists() && f.open(QIODevice::WriteOnly))
        f.write("x");
    return path;
}

QByteArray tracks(const QByteArray& extra = {}) {
    QByteArray descriptions = "[Track Description]\n", locations = "[Track Location]\n";
    for (const Track& t : kTracks) {
        const QByteArray key = "Number#" + QByteArray::number(t.number) + "=";
        descriptions += key + t.description + "\n";
        locations += key + music(t.file).toUtf8() + "\n";
    }
    return descriptions + locations + "[File Description]\nBoundry Limit=300\n" + extra;
}

struct Fixture : ActiveApplication {
    explicit Fixture(const QByteArray& contents = tracks()) : ActiveApplication(contents) {}
    FindBox* box() const { return keys->findBox(); }
    bool boxOpen() const { return box() && box()->isVisible(); }
    // Opens the box with F3 and types `query` into it.
    void find(const QString& query) {
        key(Qt::Key_F3);
        QVERIFY(boxOpen());
        QTest::keyClicks(box()->queryLine(), query);
    }
    QStringList lines() const {
        QStringList found;
        const QTreeWidget* list = box()->resultList();
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* item = list->topLevelItem(i);
            found << item->text(0) + "|" + item->text(1) + "|" + item->text(2);
        }
        return found;
    }
};

} // namespace

class TestFindTrack : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QVERIFY(gMusic.isValid()); }

    // F3 and "/" open the box unless they are a column code of the grid as it stands.
    void openingKeys_data() {
        QTest::addColumn<QByteArray>("grid");
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("opens");
        QTest::addColumn<QString>("code");
        QTest::newRow("F3") << QByteArray() << int(Qt::Key_F3) << true << "";
        QTest::newRow("slash") << QByteArray() << int(Qt::Key_Slash) << true << "";
        QTest::newRow("Ctrl+F does not") << QByteArray() << int(Qt::Key_F) << false << "";
        QTest::newRow("F3 with 50 columns is a column code")
            << QByteArray("[Grid Options]\nRows=2\nColumns=50\n") << int(Qt::Key_F3) << false
            << "r";
    }
    void openingKeys() {
        QFETCH(QByteArray, grid);
        QFETCH(int, key);
        QFETCH(bool, opens);
        QFETCH(QString, code);
        Fixture f(tracks(grid));
        f.key(Qt::Key(key), key == Qt::Key_F ? Qt::ControlModifier : Qt::NoModifier);
        QCOMPARE(f.boxOpen(), opens);
        if (opens)
            QCOMPARE(QApplication::focusWidget(), f.box()->queryLine());
        QCOMPARE(f.keys->trackCodeWindow() != nullptr, !code.isEmpty());
        if (!code.isEmpty()) {
            QCOMPARE(f.keys->trackCodeWindow()->codeText(), code.toUpper());
            QTest::keyClick(f.keys->trackCodeWindow(), Qt::Key_Escape);
        }
    }

    // The items added since follow it, in the order they came.
    void itemOfTheOptionsMenu() {
        Fixture f;
        const MainMenu& m = f.window->menu();
        QAction* item = m.mnuFindTrack;
        QCOMPARE(item->text(), QString("&Find Track..."));
        const QList<QAction*> items = m.mnuOptions->menu()->actions();
        QCOMPARE(items.mid(items.indexOf(item)),
                 (QList<QAction*>{item, m.mnuOutputDevice->menuAction(), m.mnuStopAfter,
                                  m.mnuAsRunFolder, m.mnuKeyboardShortcuts}));
        QCOMPARE(m.mnuStopAfter->text(), QString("S&top After Current Track"));
        QCOMPARE(m.mnuAsRunFolder->text(), QString("Open As-Run &Log Folder"));
        item->trigger();
        QVERIFY(f.boxOpen());
    }

    // Letters typed into the box are the query: no track-code window opens, and Escape closes
    // the box without stopping the playing track.
    void theBoxKeepsItsKeys() {
        Fixture f;
        f.key(Qt::Key_A);
        QTest::keyClicks(f.keys->trackCodeWindow(), "5\r"); // plays Halo
        QTRY_VERIFY(!f.keys->trackCodeWindow());
        const int stops = f.media.countOf(QStringLiteral("stop"));
        f.find("abc");
        QVERIFY(!f.keys->trackCodeWindow());
        QCOMPARE(f.box()->queryLine()->text(), QString("abc"));
        QTest::keyClick(f.box()->queryLine(), Qt::Key_Escape);
        QVERIFY(!f.boxOpen());
        QCOMPARE(f.media.countOf(QStringLiteral("stop")), stops);
        f.key(Qt::Key_B); // the window's keys act again
        QVERIFY(f.keys->trackCodeWindow());
        QTest::keyClick(f.keys->trackCodeWindow(), Qt::Key_Escape);
    }

    // Space, `+` and `-` typed into the box are part of the query: they neither pause the
    // playing track nor turn the knob; once the box is closed they do.
    void theBoxKeepsTheTransportKeys() {
        Fixture f(tracks("[Playback Options]\nVolume=50\n"));
        f.key(Qt::Key_A);
        QTest::keyClicks(f.keys->trackCodeWindow(), "5\r"); // plays Halo
        QTRY_VERIFY(!f.keys->trackCodeWindow());
        f.find("halo");
        QLineEdit* line = f.box()->queryLine();
        QTest::keyClick(line, Qt::Key_Space);
        QTest::keyClick(line, Qt::Key_Plus, Qt::KeypadModifier);
        QTest::keyClick(line, Qt::Key_Minus);
        QTest::keyClick(line, Qt::Key_Plus, Qt::ShiftModifier);
        QCOMPARE(line->text(), QString("halo +-+"));
        Transport& transport = f.controller->transport();
        QCOMPARE(transport.volume(), 50);
        QVERIFY(!transport.isPaused());
        QTest::keyClick(line, Qt::Key_Escape);
        QVERIFY(!f.boxOpen());
        f.key(Qt::Key_Minus);
        QCOMPARE(transport.volume(), 45);
        f.key(Qt::Key_Space);
        QVERIFY(transport.isPaused());
    }

    void theList_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("lines");
        const QString pop = gMusic.filePath("pop"), far = gMusic.filePath("far");
        QTest::newRow("two matches, table order")
            << "HALO" << QStringList{"A5|Halo|" + pop, "AE1|Halo Again|" + far};
        QTest::newRow("words in any order") << "away far" << QStringList{"H6|Far Away|" + far};
        QTest::newRow("file name")
            << "ace.mp3" << QStringList{"C7|Ace of Spades|" + gMusic.filePath("rock")};
        QTest::newRow("no match") << "zzz" << QStringList{};
    }
    void theList() {
        QFETCH(QString, query);
        QFETCH(QStringList, lines);
        Fixture f;
        f.find(query);
        QCOMPARE(f.lines(), lines);
    }

    // Enter plays the chosen track while nothing plays and queues it while something does; the
    // grid pages so that its cell is on the page and highlighted.
    void enterPlaysOrQueues_data() {
        QTest::addColumn<bool>("playing");
        QTest::addColumn<QString>("query");
        QTest::addColumn<int>("downs");
        QTest::addColumn<int>("track");
        QTest::addColumn<QString>("title");
        QTest::newRow("idle, on the page")
            << false << "spades" << 0 << 26 << "Tunegrid: Tracks 1 To30";
        QTest::newRow("idle, a later page")
            << false << "far away" << 0 << 75 << "Tunegrid: Tracks 71 To100";
        QTest::newRow("playing: queued")
            << true << "far away" << 0 << 75 << "Tunegrid: Tracks 71 To100";
        QTest::newRow("Down chooses the second")
            << false << "halo" << 1 << 300 << "Tunegrid: Tracks 301 To330";
        QTest::newRow("Down stops at the last")
            << false << "halo" << 3 << 300 << "Tunegrid: Tracks 301 To330";
    }
    void enterPlaysOrQueues() {
        QFETCH(bool, playing);
        QFETCH(QString, query);
        QFETCH(int, downs);
        QFETCH(int, track);
        QFETCH(QString, title);
        Fixture f;
        if (playing) {
            f.key(Qt::Key_A);
            QTest::keyClicks(f.keys->trackCodeWindow(), "5\r");
            QTRY_VERIFY(!f.keys->trackCodeWindow());
        }
        const int opensBefore = f.opens();
        f.find(query);
        for (int i = 0; i < downs; ++i)
            QTest::keyClick(f.box()->queryLine(), Qt::Key_Down);
        QTest::keyClick(f.box()->queryLine(), Qt::Key_Return);
        QVERIFY(!f.boxOpen());
        QCOMPARE(f.window->windowTitle(), title);
        const int cell = track - f.model.Grid.FirstTrack;
        QCOMPARE(int(f.model.Grid.SelectedCell), cell);
        QCOMPARE(f.window->cell(cell)->palette().color(QPalette::Window), QColor(255, 0, 0));
        const QString location = f.model.Tracks.at(track).Location;
        if (playing) {
            QCOMPARE(f.opens(), opensBefore); // the playing track goes on
            QCOMPARE(f.model.Cue.first().Number, qint16(track));
        } else {
            QCOMPARE(f.opens(), opensBefore + 1);
            QCOMPARE(f.media.openUri, blankFreePath(location));
        }
    }
};

QTEST_MAIN(TestFindTrack)
#include "tst_findtrack.moc"
