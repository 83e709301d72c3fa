// The cue queue over a recording media service and window: appending, the advance at the end
// of a track, Stop Playing, Clear Cue and the cue list.
#include "CueFixture.h"

#include "core/Model.h"
#include "playback/BlankFreePath.h"
#include "playback/CuePlayer.h"
#include "playback/MediaChannel.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace tunegrid;

using Fixture = CueFixture;

class TestCuePlayer : public QObject {
    Q_OBJECT

private:
    CueFiles files_;
    const QString& a_ = files_.a;
    const QString& b_ = files_.b;
    const QString& c_ = files_.c;

private Q_SLOTS:
    void initTestCase() { QVERIFY(files_.valid()); }

    void trackEndsWithQueueEmpty() {
        Fixture f;
        f.setTrack(4, "A", a_);
        f.cue.PlayCell(4);
        QCOMPARE(f.model.Grid.PlayingCell, qint16(4));
        QCOMPARE(f.view.caption, QString("A"));
        QVERIFY(f.view.pollTimer);
        QCOMPARE(f.service.openUri, blankFreePath(a_));

        f.cue.pollTick(); // playing: the CD turns one picture
        QCOMPARE(f.model.Grid.CdFrame, quint8(1));
        QCOMPARE(f.view.shownFrames, QList<int>{1});
        QCOMPARE(f.view.hiddenFrames.last(), 0);

        f.endTrack();
        f.cue.pollTick();
        QVERIFY(!f.view.pollTimer);
        QCOMPARE(f.view.caption, QString());
        QCOMPARE(f.view.hiddenFrames.last(), 1);   // the picture shown last is hidden
        QCOMPARE(f.opens(), 1);                    // nothing follows
        QCOMPARE(f.model.Grid.CdFrame, quint8(1)); // never reset
    }

    void cdTurnsThroughSixPictures() {
        Fixture f;
        f.setTrack(0, "A", a_);
        f.cue.PlayCell(0);
        for (int i = 0; i < 7; ++i)
            f.cue.pollTick();
        QCOMPARE(f.view.shownFrames, (QList<int>{1, 2, 3, 4, 5, 0, 1}));
    }

    void stopPlaying_data() {
        QTest::addColumn<bool>("queued");
        QTest::newRow("queue empty") << false;
        QTest::newRow("entries queued") << true;
    }
    void stopPlaying() {
        QFETCH(bool, queued);
        Fixture f;
        f.setTrack(0, "A", a_);
        f.setTrack(1, "B", b_);
        f.setTrack(2, "C", c_);
        f.cue.PlayCell(0);
        if (queued) {
            f.cue.Append(1);
            f.cue.Append(2);
        }
        f.cue.StopPlaying();
        if (queued) {
            QCOMPARE(f.service.openUri, blankFreePath(b_));
            QCOMPARE(f.view.caption, QString("B"));
            QCOMPARE(f.view.lines, QStringList{"C"});
            QCOMPARE(f.model.Grid.PlayingCell, qint16(1));
            QVERIFY(f.view.pollTimer);
            QCOMPARE(f.cue.queuedCount(), 1);
        } else {
            QVERIFY(!f.service.isOpen());
            QCOMPARE(f.view.caption, QString());
            QVERIFY(!f.view.pollTimer);
            QCOMPARE(f.opens(), 1);
        }
    }

    // A stop fades the playing track first and acts once the fade has been heard, or at once
    // when something cuts the fade short; the next queued track starts either way.
    void stopFades_data() {
        QTest::addColumn<QString>("during");
        QTest::addColumn<bool>("queued");
        for (const char* during : {"heard", "heard at the poll", "second stop", "ends by itself",
                                   "paused", "never heard"}) {
            QTest::addRow("%s, queue empty", during) << QString(during) << false;
            QTest::addRow("%s, one queued", during) << QString(during) << true;
        }
    }
    void stopFades() {
        QFETCH(QString, during);
        QFETCH(bool, queued);
        Fixture f;
        f.service.fades = true;
        f.model.Playback.FadeOutMs = 800;
        f.setTrack(0, "A", a_);
        f.setTrack(1, "B", b_);
        f.cue.PlayCell(0);
        if (queued)
            f.cue.Append(1);
        f.cue.StopPlaying();
        QCOMPARE(f.service.countOf(QStringLiteral("fade mp3play 800")), 1);
        QVERIFY(f.view.fadeTimer);
        for (int i = 0; i < 10; ++i)
            f.cue.fadeTick();
        f.cue.pollTick();
        QCOMPARE(f.service.openUri, blankFreePath(a_)); // still fading
        QCOMPARE(f.view.caption, QString("A"));

        if (during == "heard") {
            f.service.fadeHeardNow = true;
            f.cue.fadeTick();
        } else if (during == "heard at the poll") {
            f.service.fadeHeardNow = true;
            f.cue.pollTick();
        } else if (during == "second stop") {
            f.cue.StopPlaying();
        } else if (during == "ends by itself") {
            f.endTrack();
            f.cue.pollTick();
        } else if (during == "paused") {
            f.service.modeNow = MediaMode::Paused;
            f.cue.fadeTick();
        } else {
            const int ticks = (800 + CuePlayer::kFadeGraceMs) / CuePlayer::kFadeTickMs;
            for (int i = 10; i < ticks; ++i)
                f.cue.fadeTick();
            QCOMPARE(f.service.openUri, blankFreePath(a_));
            f.cue.fadeTick();
        }
        QVERIFY(!f.view.fadeTimer);
        QVERIFY(!f.cue.isFading());
        QCOMPARE(f.service.countOf(QStringLiteral("fade ")), 1);
        if (queued) {
            QCOMPARE(f.service.openUri, blankFreePath(b_));
            QCOMPARE(f.view.caption, QString("B"));
            QCOMPARE(f.model.Grid.PlayingCell, qint16(1));
        } else {
            QVERIFY(!f.channel.IsPlaying());
            QCOMPARE(f.view.caption, QString());
            QVERIFY(!f.view.pollTimer);
        }
    }

    // A track that ends by itself under its fade, and a click on an idle player before the
    // fade's next tick: the new track is not the fade's to cut.
    void aClickAfterTheFadedTrackEndedIsNotCut() {
        Fixture f;
        f.service.fades = true;
        f.setTrack(0, "A", a_);
        f.setTrack(1, "B", b_);
        f.cue.PlayCell(0);
        f.cue.StopPlaying();
        f.endTrack();
        f.service.calls.clear();
        f.playingAgain();
        f.service.fadeHeardNow = true; // as the engine answers for a track not fading
        f.cue.PlayCell(1);
        QVERIFY(!f.cue.isFading());
        f.cue.fadeTick();
        f.cue.pollTick();
        QCOMPARE(f.service.openUri, blankFreePath(b_));
        QCOMPARE(f.service.countOf(QStringLiteral("stop ")), 1); // the one before the open
        QCOMPARE(f.view.caption, QString("B"));
    }

    // Without a fade length, or with nothing sounding to fade, a stop cuts at once.
    void stopCutsWithoutAFade_data() {
        QTest::addColumn<int>("fadeMs");
        QTest::addColumn<bool>("paused");
        QTest::newRow("no fade length") << 0 << false;
        QTest::newRow("paused track") << 800 << true;
    }
    void stopCutsWithoutAFade() {
        QFETCH(int, fadeMs);
        QFETCH(bool, paused);
        Fixture f;
        f.service.fades = true;
        f.model.Playback.FadeOutMs = fadeMs;
        f.setTrack(0, "A", a_);
        f.setTrack(1, "B", b_);
        f.cue.PlayCell(0);
        f.cue.Append(1);
        if (paused)
            QVERIFY(f.channel.PauseTrack());
        f.cue.StopPlaying();
        QCOMPARE(f.service.countOf(QStringLiteral("fade ")), 0);
        QVERIFY(!f.view.fadeTimer);
        QCOMPARE(f.service.openUri, blankFreePath(b_));
    }

    // Clear Cue leaves a fade alone: the stop still comes, and nothing follows it.
    void clearCueDuringAFade() {
        Fixture f;
        f.service.fades = true;
        f.setTrack(0, "A", a_);
        f.setTrack(1, "B", b_);
        f.cue.PlayCell(0);
        f.cue.Append(1);
        f.cue.StopPlaying();
        f.cue.ClearCue();
        QVERIFY(f.cue.isFading());
        QCOMPARE(f.service.openUri, blankFreePath(a_));
        f.service.fadeHeardNow = true;
        f.cue.fadeTick();
        QVERIFY(!f.service.isOpen());
        QCOMPARE(f.opens(), 1);
    }

    void clearCueDuringPlayback() {
        Fixture f;
        f.setTrack(0, "A", a_);
        f.setTrack(1, "B", b_);
        f.cue.PlayCell(0);
        f.cue.Append(1);
        f.cue.Append(1);
        f.cue.ClearCue();
        QCOMPARE(f.model.Cue, TrackList{TrackEntry{}});
        QVERIFY(f.view.lines.isEmpty());
        f.cue.pollTick(); // the current track goes on
        QCOMPARE(f.service.openUri, blankFreePath(a_));
        f.endTrack();
        f.cue.pollTick();
        QCOMPARE(f.opens(), 1);
        QCOMPARE(f.view.caption, QString());
    }

    void clearCueWhileListShown() {
        Fixture f;
        f.setTrack(0, "A", a_);
        f.cue.Append(0);
        f.cue.ViewCue();
        f.cue.ClearCue();
        QVERIFY(f.view.listVisible);
        QVERIFY(f.view.cueSheetTimer);
        QVERIFY(f.view.lines.isEmpty());
    }

    void sameCellQueuedThreeTimes() {
        Fixture f;
        f.setTrack(0, "A", a_);
        f.setTrack(3, "D", b_);
        f.cue.PlayCell(0);
        for (int i = 0; i < 3; ++i)
            f.cue.Append(3);
        QCOMPARE(f.view.lines, (QStringList{"D", "D", "D"}));
        QCOMPARE(f.cue.queuedCount(), 3);
        QCOMPARE(f.model.Cue.last(), TrackEntry{}); // the spare stays last
        for (int turn = 0; turn < 3; ++turn) {
            f.endTrack();
            f.cue.pollTick();
            f.playingAgain();
            QCOMPARE(f.service.openUri, blankFreePath(b_));
            QCOMPARE(f.view.lines.size(), 2 - turn);
        }
        QCOMPARE(f.opens(), 4);
        QCOMPARE(f.model.Cue, TrackList{TrackEntry{}});
    }

    void queuedCopyIsTakenAtTheClick_data() {
        QTest::addColumn<bool>("deleted");
        QTest::newRow("deleted afterwards") << true;
        QTest::newRow("edited afterwards") << false;
    }
    void queuedCopyIsTakenAtTheClick() {
        QFETCH(bool, deleted);
        Fixture f;
        f.setTrack(0, "A", a_);
        f.setTrack(5, "B", b_);
        f.cue.PlayCell(0);
        f.cue.Append(5);
        if (deleted)
            f.setTrack(5, QString(), QString());
        else
            f.setTrack(5, "changed", c_);
        f.endTrack();
        f.cue.pollTick();
        QCOMPARE(f.service.openUri, blankFreePath(b_));
        QCOMPARE(f.view.caption, QString("B"));
        QCOMPARE(f.model.Grid.PlayingCell, qint16(5));
    }

    void emptyEntriesAreDroppedWhileAnotherFollows() {
        Fixture f;
        f.setTrack(0, "A", a_);
        f.setTrack(2, "C", c_);
        f.cue.PlayCell(0);
        f.cue.Append(1); // an empty cell: an empty line
        f.cue.Append(1);
        f.cue.Append(2);
        f.cue.Append(1);
        QCOMPARE(f.view.lines, (QStringList{"", "", "C", ""}));
        f.endTrack();
        f.cue.pollTick();
        QCOMPARE(f.service.openUri, blankFreePath(c_));
        QCOMPARE(f.model.Grid.PlayingCell, qint16(2));
        QCOMPARE(f.view.lines, QStringList{""});
        QCOMPARE(f.opens(), 2);

        // The last one is taken all the same: nothing opens (its command string names no file,
        // and never reaches the engine) and the next tick finds it ended.
        f.playingAgain();
        f.endTrack();
        f.cue.pollTick();
        QCOMPARE(f.opens(), 2);
        QVERIFY(!f.service.isOpen());
        QVERIFY(f.view.lines.isEmpty());
        QCOMPARE(f.model.Grid.PlayingCell, qint16(1));
        f.cue.pollTick();
        QVERIFY(!f.view.pollTimer);
        QCOMPARE(f.opens(), 2);
    }

    void entryFromAnotherPage_data() {
        QTest::addColumn<int>("columnAtPlay");
        QTest::addColumn<int>("playingCell");
        QTest::newRow("same page") << 0 << 25;
        QTest::newRow("scrolled one column right: still on the page") << 1 << 15;
        QTest::newRow("scrolled three columns right: off the page") << 3 << -5;
    }
    void entryFromAnotherPage() {
        QFETCH(int, columnAtPlay);
        QFETCH(int, playingCell);
        Fixture f;
        f.setTrack(0, "A", a_);
        f.setTrack(25, "Z", b_);
        f.cue.PlayCell(0);
        f.cue.Append(25);
        f.model.Grid.CurrentColumn = qint16(columnAtPlay);
        const int placements = f.view.spinnerPlacements;
        f.endTrack();
        f.cue.pollTick();
        QCOMPARE(f.model.Grid.FirstTrack, qint16(columnAtPlay * 10));
        QCOMPARE(f.model.Grid.PlayingCell, qint16(playingCell));
        QCOMPARE(f.view.spinnerPlacements, placements + 1);
        QCOMPARE(f.model.Grid.isOnPage(playingCell), playingCell >= 0);
    }

    void viewCueTwice() {
        Fixture f;
        f.cue.ViewCue();
        QVERIFY(f.view.listVisible);
        QVERIFY(f.view.cueSheetTimer);
        f.cue.ViewCue();
        QVERIFY(!f.view.listVisible);
        QVERIFY(!f.view.cueSheetTimer);
        QCOMPARE(f.view.listShows, 1);
    }

    void tickWaitsWhileHeld() {
        Fixture f;
        f.setTrack(0, "A", a_);
        f.setTrack(1, "B", b_);
        f.cue.PlayCell(0);
        f.cue.Append(1);
        f.endTrack();
        f.view.held = true;
        const QList<int> hidden = f.view.hiddenFrames;
        f.cue.pollTick();
        QCOMPARE(f.opens(), 1);
        QCOMPARE(f.view.caption, QString("A"));
        QVERIFY(f.view.pollTimer);
        QCOMPARE(f.view.hiddenFrames, hidden);
        f.view.held = false;
        f.cue.pollTick();
        QCOMPARE(f.service.openUri, blankFreePath(b_));
    }

    // While the track is paused neither the tick nor a word of an end touches anything: the CD
    // keeps its picture, the caption and the queue stay. Once it plays on, the CD turns from
    // where it stopped and its end advances as ever.
    void pausedTrackIsLeftAlone_data() {
        QTest::addColumn<bool>("queued");
        QTest::newRow("queue empty") << false;
        QTest::newRow("one queued behind") << true;
    }
    void pausedTrackIsLeftAlone() {
        QFETCH(bool, queued);
        Fixture f;
        f.setTrack(0, "A", a_);
        f.setTrack(1, "B", b_);
        f.cue.PlayCell(0);
        if (queued)
            f.cue.Append(1);
        f.cue.pollTick();
        QVERIFY(f.channel.PauseTrack());
        const FakeCueView before = f.view;
        for (int i = 0; i < 3; ++i) {
            f.cue.pollTick();
            f.service.endListener();
        }
        QCOMPARE(f.view.shownFrames, before.shownFrames);
        QCOMPARE(f.view.hiddenFrames, before.hiddenFrames);
        QCOMPARE(f.view.captions, before.captions);
        QCOMPARE(f.view.lines, before.lines);
        QVERIFY(f.view.pollTimer);
        QCOMPARE(f.model.Grid.CdFrame, quint8(1));
        QCOMPARE(f.opens(), 1);
        QCOMPARE(f.cue.queuedCount(), queued ? 1 : 0);
        QVERIFY(f.channel.IsPaused());

        QVERIFY(f.channel.ResumeTrack());
        f.cue.pollTick();
        QCOMPARE(f.view.shownFrames.last(), 2);
        QCOMPARE(f.view.hiddenFrames.last(), 1);
        f.service.endTrackAndTell();
        QCOMPARE(f.opens(), queued ? 2 : 1);
        QCOMPARE(f.view.caption, queued ? QString("B") : QString());
        QCOMPARE(f.view.pollTimer, queued);
        QCOMPARE(f.cue.queuedCount(), 0);
    }

    // The service tells of the end at once; the end step runs then and only then, in the
    // tick's order, whichever of the tick and the service's word comes first.
    void endStepRunsOncePerEnd_data() {
        QTest::addColumn<bool>("queued");
        // t: a poll tick; e: the track ends and the service tells at once; x: it ends without a
        // word; n: the service tells again of an end it told before
        QTest::addColumn<QString>("sequence");
        QTest::newRow("told, queue empty") << false << "e t t";
        QTest::newRow("told, one queued") << true << "e t t";
        QTest::newRow("told twice") << true << "e n t";
        QTest::newRow("tick first, told after") << true << "x t n t";
    }
    void endStepRunsOncePerEnd() {
        QFETCH(bool, queued);
        QFETCH(QString, sequence);
        Fixture f;
        f.setTrack(0, "A", a_);
        f.setTrack(1, "B", b_);
        f.cue.PlayCell(0);
        if (queued)
            f.cue.Append(1);
        QStringList captionsAtOpen;
        bool timerAtOpen = true;
        f.service.onCall = [&](const QString& command) {
            if (command.startsWith("open ")) {
                captionsAtOpen = f.view.captions;
                timerAtOpen = f.view.pollTimer;
            }
        };
        for (const QString& step : sequence.split(' ')) {
            if (step == "e")
                f.service.endTrackAndTell();
            else if (step == "x")
                f.endTrack();
            else if (step == "n")
                f.service.endListener();
            else
                f.cue.pollTick();
            if (step != "x" && f.service.isOpen())
                f.playingAgain(); // the queued track plays on through the later steps
        }
        const QStringList cleared = f.view.captions.filter(QRegularExpression("^$"));
        QCOMPARE(cleared.size(), 1);
        QCOMPARE(f.opens(), queued ? 2 : 1);
        if (queued) {
            QCOMPARE(captionsAtOpen.last(), QString()); // cleared before the next opens
            QVERIFY(!timerAtOpen);
            QCOMPARE(f.view.caption, QString("B"));
            QVERIFY(f.view.pollTimer);
        } else {
            QVERIFY(!f.view.pollTimer);
        }
    }

    // While the grid is rebuilt the word of the end waits for the tick after the rebuild.
    void endToldWhileHeldWaitsForTheTick() {
        Fixture f;
        f.setTrack(0, "A", a_);
        f.setTrack(1, "B", b_);
        f.cue.PlayCell(0);
        f.cue.Append(1);
        f.view.held = true;
        f.service.endTrackAndTell();
        QCOMPARE(f.opens(), 1);
        f.view.held = false;
        f.cue.pollTick();
        QCOMPARE(f.service.openUri, blankFreePath(b_));
    }

    // The service is told the file the head of the queue will open whenever that changes.
    // Steps: pN plays cell N, aN queues cell N, e ends the track (the service tells), s is Stop
    // Playing, c is Clear Cue. Cell 0 is A, 1 is B, 2 is C, 3 is empty, 4 a missing file.
    void theHeadIsPrepared_data() {
        QTest::addColumn<QString>("steps");
        QTest::addColumn<QString>("next"); // the file held ready at the end: a, b, c or none
        QTest::newRow("a queued track") << "p0 a1"
                                        << "b";
        QTest::newRow("a later one leaves the head") << "p0 a1 a2"
                                                     << "b";
        QTest::newRow("the head taken, the next one follows") << "p0 a1 a2 e"
                                                              << "c";
        QTest::newRow("the last one taken") << "p0 a1 e"
                                            << "none";
        QTest::newRow("clear cue drops it") << "p0 a1 a2 c"
                                            << "none";
        QTest::newRow("then a new head") << "p0 a1 c a2"
                                         << "c";
        QTest::newRow("stop playing with one queued") << "p0 a1 s"
                                                      << "none";
        QTest::newRow("stop playing with two queued") << "p0 a1 a2 s"
                                                      << "c";
        QTest::newRow("stop playing, twice") << "p0 a1 a2 s s"
                                             << "none";
        QTest::newRow("empty entries passed over") << "p0 a3 a3 a2"
                                                   << "c";
        QTest::newRow("a missing file: nothing ready") << "p0 a4 a2"
                                                       << "none";
        QTest::newRow("after its failed open") << "p0 a4 a2 e"
                                               << "c";
        QTest::newRow("the same file twice") << "p0 a1 a1 e"
                                             << "b";
    }
    void theHeadIsPrepared() {
        QFETCH(QString, steps);
        QFETCH(QString, next);
        Fixture f;
        f.setTrack(0, "A", a_);
        f.setTrack(1, "B", b_);
        f.setTrack(2, "C", c_);
        f.setTrack(4, "gone", files_.dir.filePath("missing.mp3"));
        for (const QString& step : steps.split(' ')) {
            const int cell = step.mid(1).toInt();
            switch (step.at(0).toLatin1()) {
            case 'p':
                f.cue.PlayCell(cell);
                break;
            case 'a':
                f.cue.Append(cell);
                break;
            case 'e':
                f.service.endTrackAndTell();
                f.playingAgain();
                break;
            case 's':
                f.cue.StopPlaying();
                break;
            case 'c':
                f.cue.ClearCue();
                break;
            }
        }
        const QHash<QString, QString> files{{"a", a_}, {"b", b_}, {"c", c_}, {"none", QString()}};
        const QString expected = files.value(next);
        QCOMPARE(f.service.preparedNow(), expected.isEmpty() ? QString() : blankFreePath(expected));
    }

    void missingFilesDrainOnePerTick() {
        Fixture f;
        f.setTrack(0, "A", a_);
        f.setTrack(1, "gone", files_.dir.filePath("missing.mp3"));
        f.setTrack(2, "C", c_);
        f.cue.PlayCell(0);
        f.cue.Append(1);
        f.cue.Append(2);
        f.endTrack();
        f.cue.pollTick(); // the missing file opens nothing; its caption stands until the next tick
        QCOMPARE(f.view.caption, QString("gone"));
        QVERIFY(!f.service.isOpen());
        QVERIFY(f.view.pollTimer);
        f.cue.pollTick();
        QCOMPARE(f.view.caption, QString("C"));
        QCOMPARE(f.service.openUri, blankFreePath(c_));
    }
};

QTEST_GUILESS_MAIN(TestCuePlayer)
#include "tst_cueplayer.moc"
