// What the cue queue tells those who keep a record of the show (every track opened and how it
// closed), Stop After Current Track, and a show brought back after a crash.
#include "CueFixture.h"

#include "playback/BlankFreePath.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace tunegrid;

namespace {

// Records what the cue player tells, in words.
class ShowLog final : public ShowListener {
public:
    QStringList events;
    QList<bool> stopAfter;

    void trackOpened(const TrackEntry& entry, qint64 fromMs) override {
        events << QStringLiteral("open %1 #%2 from %3")
                      .arg(entry.Description)
                      .arg(entry.Number)
                      .arg(fromMs);
    }
    void trackClosed(TrackStop how, bool sounded, qint64 lastMs) override {
        static const char* const words[] = {"end", "stop", "segue", "quit"};
        events << QStringLiteral("close %1%2 at %3")
                      .arg(QLatin1String(words[int(how)]), sounded ? "" : " unheard")
                      .arg(lastMs);
    }
    void queueChanged() override { events << QStringLiteral("queue"); }
    void stopAfterChanged(bool on) override { stopAfter << on; }
    // The events but the queue's.
    QStringList tracks() const {
        QStringList out;
        for (const QString& e : events)
            if (e != QLatin1String("queue"))
                out << e;
        return out;
    }
};

struct Show : CueFixture {
    ShowLog log;
    Show() { cue.setListener(&log); }
};

} // namespace

class TestCueHolds : public QObject {
    Q_OBJECT

private:
    CueFiles files_;
    const QString& a_ = files_.a;
    const QString& b_ = files_.b;
    const QString& c_ = files_.c;
    void threeTracks(Show& s) {
        s.setTrack(0, "A", a_);
        s.setTrack(1, "B", b_);
        s.setTrack(2, "C", c_);
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(files_.valid()); }

    // Each way a track of the show comes to an end, as the record is told it.
    void howTracksClose_data() {
        QTest::addColumn<QString>("scene");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("runs out, nothing queued")
            << "end" << QStringList{"open A #0 from 0", "close end at 3000"};
        QTest::newRow("runs out, the next follows")
            << "end next"
            << QStringList{"open A #0 from 0", "close end at 3000", "open B #1 from 0"};
        QTest::newRow("runs out under an overlap")
            << "segue"
            << QStringList{"open A #0 from 0", "close segue at 3000", "open B #1 from 0"};
        QTest::newRow("stopped by the operator")
            << "stop" << QStringList{"open A #0 from 0", "close stop at 1400", "open B #1 from 0"};
        QTest::newRow("stopped while paused")
            << "stop paused"
            << QStringList{"open A #0 from 0", "close stop at 900", "open B #1 from 0"};
        QTest::newRow("the program ends")
            << "quit" << QStringList{"open A #0 from 0", "close quit at 1400"};
        QTest::newRow("never sounded")
            << "unplayable"
            << QStringList{"open A #0 from 0", "close end unheard at 0", "open B #1 from 0"};
    }
    void howTracksClose() {
        QFETCH(QString, scene);
        QFETCH(QStringList, expected);
        Show s;
        threeTracks(s);
        if (scene == "segue")
            s.model.Playback.SegueMs = 2000;
        if (scene == "unplayable")
            s.service.filesPlayable = false;
        s.cue.PlayCell(0);
        if (scene != "end")
            s.cue.Append(1);
        if (scene != "unplayable")
            s.playsAt(900);
        if (scene == "end" || scene == "end next" || scene == "segue") {
            s.runsOutAt(3000);
        } else if (scene == "stop" || scene == "stop paused") {
            if (scene == "stop paused")
                QVERIFY(s.channel.PauseTrack());
            else
                s.service.positionNow = 1400;
            s.cue.StopPlaying();
        } else if (scene == "quit") {
            s.service.positionNow = 1400;
            s.cue.quit();
        } else {
            s.cue.pollTick();
        }
        QCOMPARE(s.log.tracks(), expected);
    }

    void everyChangeOfTheQueueIsTold() {
        Show s;
        threeTracks(s);
        s.cue.PlayCell(0);
        s.cue.Append(1);
        s.cue.Append(2);
        s.cue.StopPlaying(); // B is taken off the queue
        s.cue.ClearCue();
        QCOMPARE(s.log.events.count(QStringLiteral("queue")), 4);
    }

    // Stop After Current Track: the end holds the queue, once; what was queued waits, and is
    // not even made ready to follow without a gap.
    void stopAfterHoldsTheQueue() {
        Show s;
        threeTracks(s);
        s.cue.PlayCell(0);
        s.cue.Append(1);
        QCOMPARE(s.service.preparedNow(), blankFreePath(b_));
        s.cue.setStopAfter(true);
        QCOMPARE(s.service.preparedNow(), QString());
        s.playsAt(1000);
        s.runsOutAt(3000);
        QCOMPARE(s.opens(), 1);
        QCOMPARE(s.log.tracks().last(), QString("close end at 3000"));
        QVERIFY(!s.cue.stopAfter());
        QCOMPARE(s.log.stopAfter, (QList<bool>{true, false}));
        QVERIFY(s.cue.queueHeld());
        QCOMPARE(s.view.lines, QStringList{"B"});
        QCOMPARE(s.service.preparedNow(), QString());

        // A stop while held ends nothing and starts nothing.
        s.cue.StopPlaying();
        QCOMPARE(s.opens(), 1);
        QVERIFY(s.cue.queueHeld());
    }

    void stopAfterWithNothingQueuedJustEnds() {
        Show s;
        threeTracks(s);
        s.cue.PlayCell(0);
        s.cue.setStopAfter(true);
        s.runsOutAt(3000);
        QVERIFY(!s.cue.stopAfter());
        QVERIFY(!s.cue.queueHeld());
    }

    void stopAfterCanBeTakenBack() {
        Show s;
        threeTracks(s);
        s.cue.PlayCell(0);
        s.cue.Append(1);
        s.cue.setStopAfter(true);
        s.cue.setStopAfter(false);
        QCOMPARE(s.service.preparedNow(), blankFreePath(b_));
        s.runsOutAt(3000);
        QCOMPARE(s.service.openUri, blankFreePath(b_));
    }

    // What sets a held queue going again: its head plays; a click's own cell joins the end.
    void heldQueueGoesOn_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("go on") << "goOn";
        QTest::newRow("a cell queued behind it") << "append";
    }
    void heldQueueGoesOn() {
        QFETCH(QString, how);
        Show s;
        threeTracks(s);
        s.cue.PlayCell(0);
        s.cue.Append(1);
        s.cue.setStopAfter(true);
        s.runsOutAt(3000);
        QVERIFY(s.cue.queueHeld());
        if (how == "append")
            s.cue.Append(2);
        QVERIFY(s.cue.goOn());
        QCOMPARE(s.service.openUri, blankFreePath(b_));
        QCOMPARE(s.view.caption, QString("B"));
        QCOMPARE(s.view.lines, how == "append" ? QStringList{"C"} : QStringList{});
        QVERIFY(!s.cue.queueHeld());
        QVERIFY(!s.cue.goOn());
    }

    void clearingAHeldQueueReleasesIt() {
        Show s;
        threeTracks(s);
        s.cue.PlayCell(0);
        s.cue.Append(1);
        s.cue.setStopAfter(true);
        s.runsOutAt(3000);
        s.cue.ClearCue();
        QVERIFY(!s.cue.queueHeld());
    }

    // A show brought back: the queue as it stood, and the cut track open and held paused where
    // it was, on its cell; going on plays it from there and then the queue.
    void restoreHoldsTheTrackWhereItWas() {
        Show s;
        threeTracks(s);
        s.model.Grid.CurrentColumn = 0;
        TrackEntry playing{"A then", a_, 0, {}};
        const TrackList queue{{"B then", b_, 1, {}}, {"C then", c_, 2, {}}};
        s.cue.restore(&playing, 61'500, queue);

        QCOMPARE(s.service.openUri, blankFreePath(a_));
        QVERIFY(s.service.calls.contains("pauseat mp3play 61500"));
        QVERIFY(!s.service.calls.contains("play mp3play"));
        QVERIFY(s.channel.IsPaused());
        QCOMPARE(s.model.Grid.PlayingCell, qint16(0));
        QCOMPARE(s.view.caption, QString("A then"));
        QCOMPARE(s.view.lines, (QStringList{"B then", "C then"}));
        QCOMPARE(s.cue.queuedCount(), 2);
        QVERIFY(!s.cue.queueHeld());
        QCOMPARE(s.service.preparedNow(), blankFreePath(b_));
        QCOMPARE(s.log.tracks(), QStringList{"open A then #0 from 61500"});

        // A paused track is left alone by the poll; resumed, it plays on and the queue follows.
        s.cue.pollTick();
        QCOMPARE(s.opens(), 1);
        QVERIFY(s.channel.ResumeTrack());
        s.playsAt(62'000);
        s.runsOutAt(90'000);
        QCOMPARE(s.service.openUri, blankFreePath(b_));
        QCOMPARE(s.view.lines, QStringList{"C then"});
        QCOMPARE(s.log.tracks().mid(1, 1), QStringList{"close end at 90000"});
    }

    // Nothing could be opened (no track was open, or its file has gone): the queue waits held
    // for the operator rather than starting by itself.
    void restoreWithNothingOpenHoldsTheQueue_data() {
        QTest::addColumn<bool>("hadTrack");
        QTest::newRow("no track was open") << false;
        QTest::newRow("its file has gone") << true;
    }
    void restoreWithNothingOpenHoldsTheQueue() {
        QFETCH(bool, hadTrack);
        Show s;
        threeTracks(s);
        TrackEntry gone{"gone", files_.dir.filePath("gone.mp3"), 5, {}};
        s.service.filesPlayable = false;
        s.cue.restore(hadTrack ? &gone : nullptr, 1000, {{"B", b_, 1, {}}});
        s.service.filesPlayable = true;
        QVERIFY(!s.service.isOpen());
        QVERIFY(s.cue.queueHeld());
        QCOMPARE(s.view.caption, QString());
        QCOMPARE(s.service.preparedNow(), QString());
        s.cue.pollTick();
        QVERIFY(!s.service.isOpen());
        QVERIFY(s.cue.goOn());
        QCOMPARE(s.service.openUri, blankFreePath(b_));
    }
};

QTEST_GUILESS_MAIN(TestCueHolds)
#include "tst_cueholds.moc"
