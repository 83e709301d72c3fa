// Pre-listen on the whole program, offscreen, over a recording engine and a sound server's list
// of outputs that the test sets: its keys in the find box, the track editor and the cue list
// (start with the entry's trim, jump, stop, close), what its commands say while it is off, its
// end by itself, and that the show goes on untouched meanwhile.
#include "EditorStandIns.h"
#include "FakeCellDialogs.h"
#include "FakeMediaEngine.h"
#include "FakeOutputDevices.h"
#include "StandInMusic.h"
#include "TempSettings.h"

#include "app/Application.h"
#include "playback/BlankFreePath.h"
#include "ui/common/PictureBox.h"
#include "ui/dialogs/frmEditTrackEntry.h"
#include "ui/grid/CellActions.h"
#include "ui/grid/KeyCodes.h"
#include "ui/main/FindBox.h"
#include "ui/main/MainWindowKeys.h"
#include "ui/main/NoteLine.h"
#include "ui/main/PlaybackController.h"
#include "ui/main/frmMain.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

using namespace tunegrid;

namespace {

// Halo (cell 4) is trimmed to 0:20..1:35; Ace (cell 26) is whole.
QByteArray settings(const QByteArray& playback) {
    return "[Track Description]\nNumber#4=Halo\nNumber#26=Ace of Spades\n"
           "[Track Location]\nNumber#4=" +
           standInMusic("halo.mp3").toUtf8() + "\nNumber#26=" + standInMusic("ace.mp3").toUtf8() +
           "\n[File Description]\nBoundry Limit=26\n[Track Trims]\nNumber#4=20000,95000\n"
           "[Playback Options]\n" +
           playback;
}
const QByteArray kPhonesSet = "PreListenDevice=phones\n";
const TrackTrim kHaloTrim{20000, 95000};

enum class Where { FindBox, Editor, CueList };

struct Fixture {
    TempSettings ini;
    FakeMediaEngine media;
    FakeCellDialogs dialogs{FakeCellDialogs::NothingAsked};
    FakeOutputDevices* devices = nullptr;
    Application app;
    frmMain* const window = &app.window();
    PreListenControl& preListen = app.preListen();
    MainWindowKeys* const keys = &app.keys();
    NotedEditorPrompts prompts;
    DiscardingEntryTarget target;
    std::unique_ptr<frmEditTrackEntry> editor;

    explicit Fixture(const QByteArray& playback = kPhonesSet)
        : ini(settings(playback)), app({.settingsPath = ini.path(),
                                        .media = &media,
                                        .dialogs = &dialogs,
                                        .outputDevices = [this] {
                                            auto d = std::make_unique<FakeOutputDevices>();
                                            devices = d.get();
                                            return d;
                                        }}) {
        window->show();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
    }
    void click(int track) {
        app.playback().cellActions().lblTrackName_MouseDown(app.model().Grid.cellOfTrack(track),
                                                            mouse::kLeft, 0);
    }
    FindBox* box() const { return keys->findBox(); }
    QListWidget* cueList() const { return window->cueList(); }
    QString note() const { return window->noteLine()->shown(); }

    // Opens `where` on Halo: the find box with Halo chosen, the editor on Halo's entry, the cue
    // list with Halo chosen (first queued behind the playing Ace, unless `queue` is false: it
    // is there already).
    void open(Where where, bool queue = true) {
        if (where != Where::Editor) {
            window->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(window));
        }
        switch (where) {
        case Where::FindBox:
            window->menu().mnuFindTrack->trigger();
            QTest::keyClicks(box()->queryLine(), QStringLiteral("halo"));
            QCOMPARE(box()->resultList()->currentItem()->text(1), QStringLiteral("Halo"));
            break;
        case Where::Editor:
            editor = std::make_unique<frmEditTrackEntry>(window, target, prompts);
            editor->setEntry(app.model().Tracks.at(4));
            editor->setTrimTools({nullptr, &app.playback().trimListener(), &preListen});
            editor->show();
            break;
        case Where::CueList:
            if (queue) {
                click(26);
                click(4);
            }
            window->menuAction(QStringLiteral("mnuCue"))->trigger();
            QVERIFY(cueList()->isVisible());
            cueList()->setCurrentRow(0);
            break;
        }
    }
    QWidget* keyTarget(Where where) const {
        switch (where) {
        case Where::FindBox:
            return box()->queryLine();
        case Where::Editor:
            return editor->focusWidget() ? editor->focusWidget() : editor.get();
        case Where::CueList:
            break;
        }
        return cueList();
    }
    void key(Where where, Qt::Key k) { QTest::keyClick(keyTarget(where), k); }
    // The window's pre-listen command: Shift+Enter, or the editor's Listen.
    void command(Where where) {
        if (where == Where::Editor)
            editor->listenLocationButton()->click();
        else
            QTest::keyClick(keyTarget(where), Qt::Key_Return, Qt::ShiftModifier);
    }
    void close(Where where) {
        switch (where) {
        case Where::FindBox:
            QTest::keyClick(box()->queryLine(), Qt::Key_Return);
            break;
        case Where::Editor:
            editor->cancelButton()->click();
            break;
        case Where::CueList:
            window->menuAction(QStringLiteral("mnuCue"))->trigger();
            break;
        }
    }
    bool isOpen(Where where) const {
        switch (where) {
        case Where::FindBox:
            return box()->isVisible();
        case Where::Editor:
            return editor->isVisible();
        case Where::CueList:
            break;
        }
        return cueList()->isVisible();
    }
    QList<TrackTrim> windows() const {
        QList<TrackTrim> list;
        for (const auto& [uri, window] : media.preListens) {
            if (uri != blankFreePath(standInMusic("halo.mp3")))
                return {};
            list << window;
        }
        return list;
    }
    // What the show did: the engine's calls that change what sounds (the poll's questions
    // aside), and everything it was given.
    QStringList showCalls() const {
        QStringList changes;
        for (const QString& call : media.calls)
            if (!call.startsWith(QLatin1String("mode ")) &&
                !call.startsWith(QLatin1String("position ")) &&
                !call.startsWith(QLatin1String("length ")))
                changes << call;
        return changes;
    }
};

const char* nameOf(Where where) {
    switch (where) {
    case Where::FindBox:
        return "find box";
    case Where::Editor:
        return "editor";
    case Where::CueList:
        break;
    }
    return "cue list";
}

constexpr Where kWindows[] = {Where::FindBox, Where::Editor, Where::CueList};

// One row for each window.
void windowRows() {
    QTest::addColumn<int>("where");
    for (Where w : kWindows)
        QTest::newRow(nameOf(w)) << int(w);
}

} // namespace

Q_DECLARE_METATYPE(QList<tunegrid::TrackTrim>)

class TestPreListen : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QVERIFY(standInMusicFolder().isValid()); }

    // The command starts at the entry's trim; Left and Right move it from where it is, within
    // the trim; past its end it stops.
    void jumps_data() {
        QTest::addColumn<int>("where");
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<QList<qint64>>("positions"); // where each key finds it
        QTest::addColumn<QList<TrackTrim>>("windows");
        QTest::addColumn<bool>("sounding");
        const TrackTrim from30{30000, 95000}, from33{33000, 95000}, from25{25000, 95000};
        for (Where w : kWindows) {
            const auto row = [w](const char* name) -> QTestData& {
                return QTest::addRow("%s: %s", nameOf(w), name) << int(w);
            };
            row("started") << QList<int>{} << QList<qint64>{} << QList<TrackTrim>{kHaloTrim}
                           << true;
            row("right") << QList<int>{Qt::Key_Right} << QList<qint64>{3000}
                         << QList<TrackTrim>{kHaloTrim, from33} << true;
            row("right, then left")
                << QList<int>{Qt::Key_Right, Qt::Key_Left} << QList<qint64>{0, 5000}
                << QList<TrackTrim>{kHaloTrim, from30, from25} << true;
            row("left: held at the trim start") << QList<int>{Qt::Key_Left} << QList<qint64>{3000}
                                                << QList<TrackTrim>{kHaloTrim, kHaloTrim} << true;
            row("right past the end stops") << QList<int>{Qt::Key_Right} << QList<qint64>{66000}
                                            << QList<TrackTrim>{kHaloTrim} << false;
        }
    }
    void jumps() {
        QFETCH(int, where);
        QFETCH(QList<int>, keys);
        QFETCH(QList<qint64>, positions);
        QFETCH(QList<TrackTrim>, windows);
        QFETCH(bool, sounding);
        const Where w = Where(where);
        Fixture f;
        f.open(w);
        f.command(w);
        for (qsizetype i = 0; i < keys.size(); ++i) {
            f.media.preListenPositionNow = positions.at(i);
            f.key(w, Qt::Key(keys.at(i)));
        }
        QCOMPARE(f.windows(), windows);
        QCOMPARE(f.media.preListenSounding, sounding);
        QCOMPARE(f.preListen.playing(), sounding);
        QVERIFY(f.isOpen(w));
    }

    // Escape stops it and leaves the window open; the next Escape does what it always did.
    void escape_data() { windowRows(); }
    void escape() {
        QFETCH(int, where);
        const Where w = Where(where);
        Fixture f;
        f.open(w);
        f.command(w);
        const int stops = f.media.countOf(QStringLiteral("stop "));
        f.key(w, Qt::Key_Escape);
        QCOMPARE(f.media.preListenStops, 1);
        QVERIFY(!f.preListen.playing());
        QVERIFY(f.isOpen(w));
        QCOMPARE(f.media.countOf(QStringLiteral("stop ")), stops);
        f.key(w, Qt::Key_Escape);
        QCOMPARE(f.media.preListenStops, 1);
        switch (w) {
        case Where::FindBox: // closes
            QVERIFY(!f.isOpen(w));
            break;
        case Where::Editor: // nothing
            QVERIFY(f.isOpen(w));
            break;
        case Where::CueList: // Stop Playing
            QVERIFY(f.media.countOf(QStringLiteral("stop ")) > stops);
            break;
        }
    }

    // The same command again stops it; closing the window stops it; while none sounds Left and
    // Right do what they always did.
    void againAndClosing_data() { windowRows(); }
    void againAndClosing() {
        QFETCH(int, where);
        const Where w = Where(where);
        Fixture f;
        f.open(w);
        f.command(w);
        QVERIFY(f.preListen.playingFrom(PreListenWindow(int(w) + 1)));
        f.command(w);
        QVERIFY(!f.preListen.playing());
        QCOMPARE(f.media.preListenStops, 1);
        QVERIFY(!f.media.preListenSounding);
        f.key(w, Qt::Key_Right);
        QCOMPARE(f.media.preListens.size(), 1);
        f.command(w);
        QCOMPARE(f.media.preListens.size(), 2);
        f.close(w);
        QVERIFY(!f.isOpen(w));
        QVERIFY(!f.preListen.playing());
        QVERIFY(!f.media.preListenSounding);
    }

    // Off, or its output away: the command says why and the engine hears nothing of it; the
    // editor's Listen is disabled with the reason as its tip.
    void whenOff_data() {
        QTest::addColumn<int>("where");
        QTest::addColumn<QByteArray>("playback");
        QTest::addColumn<QString>("outputs"); // empty: the list is not known
        QTest::addColumn<QString>("why");
        const QString off = QStringLiteral(
            "Pre-listen is off: choose a pre-listen output under Options, Output Device.");
        const QString away = QStringLiteral("The pre-listen output \"phones\" is not connected.");
        for (Where w : kWindows) {
            QTest::addRow("%s: none chosen", nameOf(w)) << int(w) << QByteArray() << "" << off;
            QTest::addRow("%s: not connected", nameOf(w)) << int(w) << kPhonesSet << "usb" << away;
        }
    }
    void whenOff() {
        QFETCH(int, where);
        QFETCH(QByteArray, playback);
        QFETCH(QString, outputs);
        QFETCH(QString, why);
        const Where w = Where(where);
        Fixture f(playback);
        if (!outputs.isEmpty())
            f.devices->set({{outputs, outputs}});
        f.open(w);
        const int opens = f.media.countOf(QStringLiteral("open "));
        if (w == Where::Editor) {
            QVERIFY(!f.editor->listenLocationButton()->isEnabled());
            QCOMPARE(f.editor->listenLocationButton()->toolTip(), why);
            QCOMPARE(f.editor->preListenLabel()->text(), why);
        } else {
            f.command(w);
            QCOMPARE(f.note(), why);
            QVERIFY(f.isOpen(w)); // Shift+Enter is not Enter
        }
        QCOMPARE(f.media.preListens.size(), 0);
        QCOMPARE(f.media.preListenStops, 0);
        QCOMPARE(f.media.countOf(QStringLiteral("open ")), opens);
    }

    // A pre-listen that runs out is noticed by the poll, which runs only while one sounds; the
    // window's keys are its own again.
    void runsOut() {
        Fixture f;
        QVERIFY(!f.preListen.pollTimer().isActive());
        f.open(Where::FindBox);
        f.command(Where::FindBox);
        QVERIFY(f.preListen.pollTimer().isActive());
        QCOMPARE(f.preListen.pollTimer().interval(), 200);
        f.media.preListenSounding = false;
        f.preListen.poll();
        QVERIFY(!f.preListen.playing());
        QVERIFY(!f.preListen.pollTimer().isActive());
        QLineEdit* query = f.box()->queryLine();
        query->setCursorPosition(4);
        f.key(Where::FindBox, Qt::Key_Left);
        QCOMPARE(query->cursorPosition(), 3);
        QCOMPARE(f.media.preListens.size(), 1);
        f.key(Where::FindBox, Qt::Key_Escape);
        QVERIFY(!f.isOpen(Where::FindBox));
    }

    // The cue sheet does not hide itself (which would stop it) under its own pre-listen; once
    // that is over, its time runs again.
    void cueSheetWaitsForItsPreListen() {
        Fixture f;
        f.open(Where::CueList);
        QTimer& sheet = f.app.playback().cueSheetTimer();
        QVERIFY(sheet.isActive());
        f.command(Where::CueList);
        QVERIFY(!sheet.isActive());
        f.media.preListenSounding = false;
        f.preListen.poll();
        QVERIFY(sheet.isActive());
        QVERIFY(f.isOpen(Where::CueList));
    }

    // With a pre-listen output, the trim points' Listen go there, whatever the show does; the
    // same Listen again stops it. Without one, or with it away, they play on the main output as
    // ever, only while nothing plays.
    void trimListen_data() {
        QTest::addColumn<QByteArray>("playback");
        QTest::addColumn<QString>("outputs"); // empty: the list is not known
        QTest::addColumn<bool>("preListened");
        QTest::newRow("pre-listen output set") << kPhonesSet << "" << true;
        QTest::newRow("pre-listen off") << QByteArray() << "" << false;
        QTest::newRow("pre-listen output away") << kPhonesSet << "usb" << false;
    }
    void trimListen() {
        QFETCH(QByteArray, playback);
        QFETCH(QString, outputs);
        QFETCH(bool, preListened);
        Fixture f(playback);
        if (!outputs.isEmpty())
            f.devices->set({{outputs, outputs}});
        f.open(Where::Editor);
        const int opens = f.media.countOf(QStringLiteral("open "));
        f.editor->listenStartButton()->click();
        QCOMPARE(f.prompts.refusals, QStringList());
        const QList<TrackTrim> heard{{20000, 20000 + kListenMs}};
        QCOMPARE(f.windows(), preListened ? heard : QList<TrackTrim>{});
        QCOMPARE(f.media.countOf(QStringLiteral("open ")), opens + (preListened ? 0 : 1));
        f.editor->listenStartButton()->click();
        QVERIFY(!f.preListen.playing());
        f.editor->cancelButton()->click();

        // While the show plays, only pre-listen can.
        f.click(26);
        f.open(Where::Editor);
        f.editor->listenStartButton()->click();
        QCOMPARE(f.prompts.refusals.size(), preListened ? 0 : 1);
        QCOMPARE(f.media.preListens.size(), preListened ? 2 : 0);
    }

    // Starting, moving and stopping pre-listen from every window while a track plays and two
    // wait: the show's engine calls, the queue and its badges, the playing cell and its CD, the
    // caption and the desktop's player controls stay as they were.
    void theShowGoesOnUntouched() {
        Fixture f;
        f.click(26);
        f.click(4);
        f.click(26);
        const auto cue = [&f] {
            QStringList list;
            for (const TrackEntry& e : f.app.model().Cue)
                list << e.Description + "|" + e.Location + "|" + QString::number(e.Number);
            return list;
        };
        const auto badges = [&f] {
            QStringList list;
            for (int k = 0; k < f.window->cellCount(); ++k)
                list << f.window->cellBadge(k);
            return list;
        };
        const auto mpris = [&f] {
            MprisControl& m = f.app.mprisControl();
            return QStringList{m.trackTitle(), m.trackUri(), QString::number(m.trackSerial()),
                               QString::number(m.isPlaying())};
        };
        const QStringList calls = f.showCalls(), queue = cue(), badgesBefore = badges(),
                          mprisBefore = mpris();
        const int playing = f.app.model().Grid.PlayingCell;
        // Where the CD's pictures stand (on the playing cell) and which of them shows.
        const auto cds = [&f] {
            QList<QRect> placed;
            for (int i = 0; i < GridState::kCdFrames; ++i) {
                const PictureBox* cd = f.window->cdPicture(i);
                placed << (cd->isHidden() ? QRect() : cd->geometry());
            }
            return placed;
        };
        const QList<QRect> cdsBefore = cds();
        QVERIFY(f.window->cell(playing)->geometry().contains(
            f.window->cdPicture(0)->geometry().center()));
        const QList<double> gains = f.media.gains;
        const int trackGains = f.media.trackGains.size(), trims = f.media.trims.size();
        const QStringList prepared = f.media.prepared;
        const QString caption = f.window->ampCaption();
        QCOMPARE(queue.size(), 3);
        QCOMPARE(mprisBefore.at(0), QStringLiteral("Ace of Spades"));

        for (Where w : kWindows) {
            f.open(w, false);
            f.command(w);
            f.media.preListenPositionNow = 1000;
            f.key(w, Qt::Key_Right);
            f.key(w, Qt::Key_Left);
            f.key(w, Qt::Key_Escape);
            f.command(w);
            // The find box's other way out, Enter, plays the track.
            if (w == Where::FindBox) {
                f.key(w, Qt::Key_Escape);
                f.key(w, Qt::Key_Escape);
            } else {
                f.close(w);
            }
            QVERIFY(!f.isOpen(w));
        }
        QCOMPARE(f.media.preListens.size(), 12);
        QVERIFY(!f.media.preListenSounding);
        QCOMPARE(f.showCalls(), calls);
        QCOMPARE(cue(), queue);
        QCOMPARE(badges(), badgesBefore);
        QCOMPARE(mpris(), mprisBefore);
        QCOMPARE(int(f.app.model().Grid.PlayingCell), playing);
        QCOMPARE(cds(), cdsBefore);
        QCOMPARE(f.window->ampCaption(), caption);
        QCOMPARE(f.media.outputDevices, QStringList());
        QCOMPARE(f.media.gains, gains);
        // Even Loudness gives each pre-listened file its gain; nothing else gets one.
        QStringList preListened;
        for (const auto& [uri, window] : f.media.preListens)
            preListened << uri;
        for (qsizetype i = trackGains; i < f.media.trackGains.size(); ++i)
            QVERIFY2(preListened.contains(f.media.trackGains.at(i).first),
                     qPrintable(f.media.trackGains.at(i).first));
        QCOMPARE(f.media.trims.size(), trims);
        QCOMPARE(f.media.prepared, prepared);
    }

    // The saved output missing at start: the note shows on the window while it is away.
    void noteOnTheWindow() {
        Fixture f(QByteArrayLiteral("OutputDevice=usb\n"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("\"usb\".*not connected"));
        f.devices->set({{QStringLiteral("phones"), QStringLiteral("Phones")}});
        QCOMPARE(f.note(), QStringLiteral("\"usb\" is not connected: playing on the system "
                                          "default."));
        f.devices->set({{QStringLiteral("usb"), QStringLiteral("USB Audio")}});
        QCOMPARE(f.note(), QString());
        QCOMPARE(f.media.outputDevices, (QStringList{"usb", "", "usb"}));
    }

    // The watch starts once the window shows; a choice is written to the file at once.
    void startedAfterShowAndSaved() {
        Fixture f;
        QVERIFY(!f.devices->started);
        f.app.start();
        QTRY_VERIFY(f.devices->started);
        f.devices->set({{QStringLiteral("usb"), QStringLiteral("USB Audio")}});
        f.app.routing().chooseOutput(QStringLiteral("usb"));
        QVERIFY(f.ini.read().contains("OutputDevice=usb\n"));
        QVERIFY(f.ini.read().contains("PreListenDevice=phones\n"));
    }
};

QTEST_MAIN(TestPreListen)
#include "tst_prelisten.moc"
