// Trims on their way to the media service: given before every open and every hand-over, carried
// by the queued copies, written and cleared with their entries; and the editor's Listen, which
// plays a window of a file without touching the show.
#include "FakeCellDialogs.h"
#include "FakeCueView.h"
#include "FakeGridPrompter.h"
#include "FakeMediaEngine.h"
#include "FakeMediaProbe.h"
#include "StandInMusic.h"
#include "TempSettings.h"

#include "app/Application.h"
#include "core/TrimText.h"
#include "playback/BlankFreePath.h"
#include "playback/CuePlayer.h"
#include "playback/MediaChannel.h"
#include "ui/dialogs/frmEditTrackEntry.h"
#include "ui/main/PlaybackController.h"
#include "ui/main/frmMain.h"

#include <QApplication>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

using namespace tunegrid;

namespace {

// Notes, at each open and each file named as the next, the trim the service holds for that file
// at that moment: "open a.mp3 1000,5000", "next b.mp3 whole", or "never" when none was given.
class TrimWatch : public FakeMediaEngine {
public:
    QStringList seen;

    void setTrim(const QString& fileUri, const TrackTrim& trim) override {
        FakeMediaEngine::setTrim(fileUri, trim);
        held_.insert(fileUri, trim);
    }
    int open(const QString& alias, const QString& fileUri, const QString& localPath) override {
        seen << QStringLiteral("open ") + held(fileUri);
        return FakeMediaEngine::open(alias, fileUri, localPath);
    }
    void prepareNext(const QString& fileUri) override {
        if (!fileUri.isEmpty())
            seen << QStringLiteral("next ") + held(fileUri);
        FakeMediaEngine::prepareNext(fileUri);
    }

private:
    QString held(const QString& uri) const {
        const QString name = QUrl(uri).fileName();
        if (!held_.contains(uri))
            return name + QStringLiteral(" never");
        const TrackTrim trim = held_.value(uri);
        return name + u' ' + (trim.isEmpty() ? QStringLiteral("whole") : trimToSettings(trim));
    }
    QHash<QString, TrackTrim> held_;
};

struct CueFixture {
    Model model;
    TrimWatch service;
    FakeCueView view;
    MediaChannel channel{service, view, model.Grid};
    CuePlayer cue{model, channel, view};

    CueFixture() {
        channel.setEndListener([this] { cue.trackEnded(); });
    }
    void setTrack(int t, const char* file, TrackTrim trim = {}) {
        extendTracksTo(model.Tracks, t);
        model.Tracks[t] = TrackEntry{QLatin1String(file), standInMusic(file), 0, trim};
    }
};

// The whole program over a recording service; tracks 0 and 1 hold zero.mp3 and one.mp3, track 0
// trimmed.
struct AppFixture {
    TempSettings ini;
    FakeMediaEngine media;
    FakeCellDialogs dialogs;
    FakeGridPrompter prompter;
    Application app;
    Model& model = app.model();
    frmMain& window = app.window();
    TrimListener& listener = app.playback().trimListener();

    AppFixture()
        : ini(("[Track Description]\nNumber#0=Zero\nNumber#1=One\n[Track Location]\nNumber#0=" +
               standInMusic("zero.mp3") + "\nNumber#1=" + standInMusic("one.mp3") +
               "\n[File Description]\nBoundry Limit=1\n[Track Trims]\nNumber#0=1000,9000\n")
                  .toUtf8()),
          app({.settingsPath = ini.path(),
               .media = &media,
               .prompter = &prompter,
               .dialogs = &dialogs}) {
        window.show();
    }
    void press(int cell, Qt::MouseButton button, Qt::KeyboardModifiers mods = {}) {
        QTest::mousePress(window.cell(cell), button, mods, QPoint(2, 2));
    }
    void tick() { app.playback().cuePlayer().pollTick(); }
    QString iniText() const { return QString::fromUtf8(ini.read()); }
    QPair<QString, TrackTrim> lastTrim() const {
        return media.trims.isEmpty() ? QPair<QString, TrackTrim>() : media.trims.last();
    }
};

} // namespace

class TestTrimPlayback : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QVERIFY(standInMusicFolder().isValid()); }

    // The real editor over the program's own parts: Listen plays through the program's channel,
    // the length comes from the look into the file that drops use, and closing stops the Listen.
    void theEditorsListenAndStoreOverTheProgram() {
        struct Prompts : EditorPrompts {
            QStringList refusals;
            std::optional<QString> chooseMusicFile(QWidget*) override { return std::nullopt; }
            void needLocation(QWidget*) override {}
            void refuse(QWidget*, const QString& why) override { refusals << why; }
        } prompts;
        TempSettings ini(("[Track Description]\nNumber#0=Zero\n[Track Location]\nNumber#0=" +
                          standInMusic("zero.mp3") + "\n")
                             .toUtf8());
        FakeMediaEngine media;
        FakeMediaProbe::Tags tags;
        tags[standInMusic("zero.mp3")].lengthMs = 60000;
        Application app({.settingsPath = ini.path(),
                         .media = &media,
                         .editorPrompts = &prompts,
                         .probes = FakeMediaProbe::probes(tags)});
        app.window().show();
        const QString zero = blankFreePath(standInMusic("zero.mp3"));
        bool listened = false;
        QTimer::singleShot(0, &app.window(), [&] {
            auto* editor = qobject_cast<frmEditTrackEntry*>(QApplication::activeModalWidget());
            QVERIFY(editor);
            editor->trimEndBox()->setText("1:00.5");
            editor->listenEndButton()->click();
            QCOMPARE(prompts.refusals.size(), 1); // past the file's 1:00.0
            editor->trimStartBox()->setText("0:05");
            editor->trimEndBox()->setText("0:30");
            editor->listenEndButton()->click();
            listened = media.isOpen() && media.openUri == zero && !media.trims.isEmpty() &&
                       media.trims.last() == qMakePair(zero, TrackTrim{26000, 30000});
            editor->storeButton()->click();
        });
        QTest::mousePress(app.window().cell(0), Qt::RightButton); // returns when the editor closes
        QVERIFY(listened);
        QCOMPARE(prompts.refusals.size(), 1);
        QVERIFY(!media.isOpen());
        QVERIFY(!app.window().pollTimer().isActive());
        QCOMPARE(app.model().Tracks.at(0).Trim, (TrackTrim{5000, 30000}));
        QVERIFY(ini.read().contains("[Track Trims]\nNumber#0=5000,30000\n"));
    }

    // One file in three entries, trimmed two ways and not at all: each open and each hand-over
    // finds the trim of its own entry, an empty one too.
    void eachOpenAndHandOverFindsItsEntrysTrim() {
        CueFixture f;
        f.setTrack(0, "a.mp3", {1000, 5000});
        f.setTrack(1, "b.mp3");
        f.setTrack(2, "a.mp3", {2000, std::nullopt});
        f.setTrack(3, "a.mp3");
        f.cue.PlayCell(0);
        f.cue.Append(1);
        f.cue.Append(2);
        f.cue.Append(3);
        for (int end = 0; end < 3; ++end)
            f.service.endTrackAndTell();
        QCOMPARE(f.service.seen,
                 (QStringList{"open a.mp3 1000,5000", "next b.mp3 whole", "next b.mp3 whole",
                              "next b.mp3 whole", "open b.mp3 whole", "next a.mp3 2000,",
                              "open a.mp3 2000,", "next a.mp3 whole", "open a.mp3 whole"}));
    }

    // The queue holds the trim as it was at the click; a later edit reaches the table only.
    void queuedCopyKeepsTheTrimOfTheClick() {
        CueFixture f;
        f.setTrack(0, "a.mp3");
        f.setTrack(1, "b.mp3", {3000, 4000});
        f.cue.PlayCell(0);
        f.cue.Append(1);
        QCOMPARE(f.model.Cue.first().Trim, (TrackTrim{3000, 4000}));
        f.model.Tracks[1].Trim = {};
        f.service.endTrackAndTell();
        QCOMPARE(f.service.seen.last(), QString("open b.mp3 3000,4000"));
    }

    // The trim is given for the form of the path the open uses; a file that is not there gets
    // none (its open fails all the same).
    void trimGivenForTheOpensForm() {
        CueFixture f;
        f.channel.SetTrim(standInMusic("a b.mp3"), {1, 2});
        f.channel.SetTrim(standInMusicFolder().filePath("missing.mp3"), {1, 2});
        f.channel.SetTrim(QString(), {1, 2});
        QCOMPARE(f.service.trims, (QList<QPair<QString, TrackTrim>>{
                                      {blankFreePath(standInMusic("a b.mp3")), {1, 2}}}));
    }

    // Store writes the trim with the entry; a delete takes it away with the file.
    void storedAndDeletedWithTheEntry() {
        AppFixture f;
        QCOMPARE(f.model.Tracks[0].Trim, (TrackTrim{1000, 9000}));
        f.dialogs.editor = [](TrackEntryTarget& t) {
            t.storeEntry("One", standInMusic("one.mp3"), {std::nullopt, 65000});
        };
        f.press(1, Qt::RightButton);
        QVERIFY2(f.iniText().contains("[Track Trims]\nNumber#0=1000,9000\nNumber#1=,65000\n"),
                 qPrintable(f.iniText()));
        f.dialogs.deleteAnswer = [](const QString&) { return true; };
        f.press(0, Qt::MiddleButton);
        QCOMPARE(f.model.Tracks[0].Trim, TrackTrim{});
        QVERIFY2(f.iniText().contains("[Track Trims]\nNumber#1=,65000\n"), qPrintable(f.iniText()));
    }

    // A Listen from the editor plays its window and nothing of the show moves: not the playing
    // cell, the caption, the CD or the queue; its end starts nothing. Closed, the channel is
    // free, and the next click plays the cell with the cell's own trim.
    void listenLeavesTheShowAlone() {
        AppFixture f;
        f.model.Grid.PlayingCell = 1;
        const QString zero = blankFreePath(standInMusic("zero.mp3"));
        f.dialogs.editor = [&](TrackEntryTarget&) {
            QVERIFY(f.listener.canListen());
            QVERIFY(f.listener.listen(standInMusic("zero.mp3"), {30000, 34000}));
            QCOMPARE(f.lastTrim(), qMakePair(zero, TrackTrim{30000, 34000}));
            QCOMPARE(f.media.openUri, zero);
            QCOMPARE(f.media.countOf("play "), 1);
            const quint8 frame = f.model.Grid.CdFrame;
            f.tick();
            QCOMPARE(f.model.Grid.CdFrame, frame);
            const int opens = f.media.countOf("open ");
            f.media.endTrackAndTell();
            f.tick();
            QCOMPARE(f.media.countOf("open "), opens);
            QVERIFY(f.listener.canListen()); // again, while the editor is open
        };
        f.press(0, Qt::RightButton);
        QCOMPARE(f.dialogs.editedEntries.size(), 1);
        QCOMPARE(f.model.Grid.PlayingCell, qint16(1));
        QCOMPARE(f.window.ampCaption(), QString());
        QCOMPARE(f.model.Cue.size(), 1);

        // The editor closes (the fake stands for it here).
        f.listener.stopListening();
        QVERIFY(!f.window.pollTimer().isActive());
        QVERIFY(!f.media.isOpen());
        f.media.modeNow = MediaMode::Playing;
        f.press(0, Qt::LeftButton);
        QCOMPARE(f.lastTrim(), qMakePair(zero, TrackTrim{1000, 9000}));
        QCOMPARE(f.window.ampCaption(), QString("Zero"));
        QCOMPARE(f.model.Grid.PlayingCell, qint16(0));
    }

    // A second Listen stops the first before it opens; stopping twice does no harm.
    void anotherListenStopsTheFirst() {
        AppFixture f;
        QVERIFY(f.listener.listen(standInMusic("zero.mp3"), {0, 4000}));
        f.media.calls.clear();
        QVERIFY(f.listener.listen(standInMusic("one.mp3"), {5000, 9000}));
        QCOMPARE(f.media.calls.mid(0, 3),
                 (QStringList{"stop mp3play", "close all",
                              "open mp3play " + blankFreePath(standInMusic("one.mp3"))}));
        QCOMPARE(f.lastTrim().second, (TrackTrim{5000, 9000}));
        f.listener.stopListening();
        f.media.calls.clear();
        f.listener.stopListening();
        QVERIFY(f.media.calls.isEmpty());
    }

    // Only while nothing of the show sounds or waits; the refusal changes nothing.
    void refusedWhileTheShowHasTheChannel_data() {
        QTest::addColumn<QString>("state");
        QTest::newRow("a track plays") << "plays";
        QTest::newRow("a track is paused") << "paused";
        QTest::newRow("a track waits, the last one just ended") << "waits";
    }
    void refusedWhileTheShowHasTheChannel() {
        QFETCH(QString, state);
        AppFixture f;
        f.press(0, Qt::LeftButton);
        if (state == "paused")
            QVERIFY(f.app.playback().transport().pause());
        if (state == "waits") {
            f.press(1, Qt::LeftButton);
            f.media.modeNow = MediaMode::Stopped;
        }
        const QStringList calls = f.media.calls.filter(QRegularExpression("^(open|stop|close)"));
        const int trims = int(f.media.trims.size());
        QVERIFY(!f.listener.canListen());
        QVERIFY(!f.listener.listen(standInMusic("one.mp3"), {0, 4000}));
        f.listener.stopListening(); // the editor closing: the show's track is not the Listen's
        QCOMPARE(f.media.calls.filter(QRegularExpression("^(open|stop|close)")), calls);
        QCOMPARE(f.media.trims.size(), trims);
    }
};

QTEST_MAIN(TestTrimPlayback)
#include "tst_trimplayback.moc"
