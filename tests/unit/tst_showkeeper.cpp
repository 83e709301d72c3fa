// The record of the evening over a recording media service: the session file follows the queue,
// the open track and its pause; every track heard gets its as-run line, with how it ended; a
// session left by a crash comes back, its cut track logged as interrupted.
#include "CueFixture.h"

#include "core/AsRunLog.h"
#include "core/SessionFile.h"
#include "playback/BlankFreePath.h"
#include "ui/grid/ShowKeeper.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

using namespace tunegrid;

namespace {

const QDateTime kEvening(QDate(2026, 12, 14), QTime(21, 0), Qt::OffsetFromUTC, 3600);

// The show on a fake engine, with a session file and an as-run log in a folder of its own and
// a wall clock that moves only when told.
struct Evening : CueFixture {
    QTemporaryDir state;
    QDateTime clock = kEvening;
    std::unique_ptr<SessionFile> session = std::make_unique<SessionFile>(state.path());
    std::unique_ptr<AsRunLog> asRun =
        std::make_unique<AsRunLog>(state.filePath(QStringLiteral("as-run")));
    ShowKeeper keeper{model, cue, channel, session.get(), asRun.get(), [this] { return clock; }};

    void later(int seconds) { clock = clock.addSecs(seconds); }
    std::optional<SessionState> onDisk() const {
        QFile f(session->path());
        if (!f.open(QIODevice::ReadOnly))
            return std::nullopt;
        return decodeSession(f.readAll());
    }
    // The log's lines after its header, each as its fields (none of the test's fields holds a
    // comma or a quote).
    QList<QStringList> asRunLines() {
        asRun->flush();
        QFile f(state.filePath(QStringLiteral("as-run/2026-12-14.csv")));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        QList<QStringList> lines;
        const QList<QByteArray> raw = f.readAll().split('\n');
        for (qsizetype i = 1; i < raw.size(); ++i)
            if (!raw[i].isEmpty())
                lines << QString::fromUtf8(raw[i].chopped(1)).split(u',');
        return lines;
    }
};

// The fields of an as-run line but its file: start, end, seconds, code, description, ended.
QStringList withoutFile(QStringList line) {
    if (line.size() == 7)
        line.removeAt(5);
    return line;
}

} // namespace

class TestShowKeeper : public QObject {
    Q_OBJECT

private:
    CueFiles files_;
    const QString& a_ = files_.a;
    const QString& b_ = files_.b;
    const QString& c_ = files_.c;
    void threeTracks(Evening& e) {
        e.setTrack(0, "Overture", a_);
        e.setTrack(1, "Ballad", b_);
        e.setTrack(12, "Finale", c_);
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(files_.valid()); }

    // The file on disk follows the show: the queue as it stands, the open track, its place and
    // its pause.
    void theSessionFollowsTheShow() {
        Evening e;
        threeTracks(e);
        e.keeper.begin();
        e.keeper.restore();
        QTRY_VERIFY(e.onDisk().has_value());
        QVERIFY(!e.onDisk()->playing);
        QVERIFY(!e.onDisk()->ended);

        e.cue.PlayCell(0);
        e.cue.Append(12);
        e.cue.Append(1);
        e.playsAt(4200);
        QVERIFY(e.channel.PauseTrack());
        e.keeper.pauseChanged(true);
        QTRY_VERIFY(e.onDisk() && e.onDisk()->playing && e.onDisk()->playing->paused);
        const SessionState kept = *e.onDisk();
        QCOMPARE(kept.playing->entry.Location, a_);
        QCOMPARE(kept.playing->entry.Number, qint16(0));
        QCOMPARE(kept.playing->positionMs, qint64(4200));
        QCOMPARE(kept.playing->since, kEvening);
        QCOMPARE(kept.queue.size(), 2);
        QCOMPARE(kept.queue[0].Description, QString("Finale"));
        QCOMPARE(kept.queue[0].Number, qint16(12));
        QCOMPARE(kept.queue[1].Location, b_);

        e.cue.ClearCue();
        QTRY_VERIFY(e.onDisk() && e.onDisk()->queue.isEmpty());
    }

    // A scripted evening: every track heard gets one line, at the clock's times, with how it
    // ended; a track that never sounded gets none.
    void everyTrackHeardIsLogged() {
        Evening e;
        threeTracks(e);
        e.model.Playback.SegueMs = 0;
        e.keeper.begin();
        e.keeper.restore();

        e.cue.PlayCell(0); // 21:00:00
        e.playsAt(1000);
        e.later(3);
        e.runsOutAt(3000); // end
        e.cue.PlayCell(1); // 21:00:03
        e.playingAgain();
        e.cue.Append(12);
        e.later(2);
        e.playsAt(2000);
        e.cue.StopPlaying(); // stop at 21:00:05; Finale starts
        e.model.Playback.SegueMs = 1000;
        e.cue.Append(0);
        e.playsAt(1000);
        e.later(4);
        e.runsOutAt(4000); // segue into Overture at 21:00:09
        e.later(1);
        e.playsAt(1000);
        e.keeper.quit(); // quit at 21:00:10

        const QList<QStringList> lines = e.asRunLines();
        QCOMPARE(lines.size(), 4);
        QCOMPARE(withoutFile(lines[0]),
                 (QStringList{"2026-12-14T21:00:00+01:00", "2026-12-14T21:00:03+01:00", "3.0", "A1",
                              "Overture", "end"}));
        QCOMPARE(lines[0][5], a_);
        QCOMPARE(withoutFile(lines[1]),
                 (QStringList{"2026-12-14T21:00:03+01:00", "2026-12-14T21:00:05+01:00", "2.0", "A2",
                              "Ballad", "stop"}));
        QCOMPARE(withoutFile(lines[2]),
                 (QStringList{"2026-12-14T21:00:05+01:00", "2026-12-14T21:00:09+01:00", "4.0", "B3",
                              "Finale", "segue"}));
        QCOMPARE(withoutFile(lines[3]),
                 (QStringList{"2026-12-14T21:00:09+01:00", "2026-12-14T21:00:10+01:00", "1.0", "A1",
                              "Overture", "quit"}));
        QVERIFY(e.onDisk() && e.onDisk()->ended);
    }

    // What the last run left decides the start: after a crash the show comes back and its cut
    // track is logged; after a clean end, or from a damaged file, nothing does.
    void theLastRunDecidesTheStart_data() {
        QTest::addColumn<QString>("left");
        QTest::addColumn<bool>("restored");
        QTest::newRow("crash") << "crash" << true;
        QTest::newRow("clean end") << "ended" << false;
        QTest::newRow("damaged") << "damaged" << false;
        QTest::newRow("nothing") << "nothing" << false;
    }
    void theLastRunDecidesTheStart() {
        QFETCH(QString, left);
        QFETCH(bool, restored);
        Evening e;
        threeTracks(e);
        SessionState last;
        last.ended = left == "ended";
        last.savedAt = kEvening.addSecs(-60);
        last.playing = SessionTrack{{"Ballad", b_, 1, {}}, 95'000, false, kEvening.addSecs(-155)};
        last.queue = {{"Finale", c_, 12, {}}};
        QByteArray bytes = encodeSession(last);
        if (left == "damaged")
            bytes.chop(5);
        if (left != "nothing") {
            QFile f(e.session->path());
            QVERIFY(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size());
        }
        e.keeper.begin();
        e.keeper.restore();

        QCOMPARE(e.service.isOpen(), restored);
        QCOMPARE(e.cue.queuedCount(), restored ? 1 : 0);
        const QList<QStringList> lines = e.asRunLines();
        if (!restored) {
            QVERIFY(lines.isEmpty());
            QTRY_VERIFY(e.onDisk() && !e.onDisk()->playing && !e.onDisk()->ended);
            return;
        }
        QCOMPARE(e.service.openUri, blankFreePath(b_));
        QVERIFY(e.service.calls.contains("pauseat mp3play 95000"));
        QCOMPARE(e.view.lines, QStringList{"Finale"});
        QCOMPARE(lines.size(), 1);
        QCOMPARE(withoutFile(lines[0]),
                 (QStringList{"2026-12-14T20:57:25+01:00", "2026-12-14T20:59:00+01:00", "95.0",
                              "A2", "Ballad", "interrupted"}));
        // This run's own state is kept from the restore on: the same show, held paused.
        QTRY_VERIFY(e.onDisk() && e.onDisk()->playing && e.onDisk()->playing->paused);
        QCOMPARE(e.onDisk()->playing->positionMs, qint64(95'000));
        QCOMPARE(e.onDisk()->queue, last.queue);
    }

    // The restored track's line counts only what was heard after the restart; never resumed, it
    // has none.
    void aRestoredTrackCountsFromWhereItWasHeld_data() {
        QTest::addColumn<bool>("resumed");
        QTest::newRow("resumed") << true;
        QTest::newRow("never resumed") << false;
    }
    void aRestoredTrackCountsFromWhereItWasHeld() {
        QFETCH(bool, resumed);
        Evening e;
        threeTracks(e);
        SessionState last;
        last.savedAt = kEvening.addSecs(-60);
        last.playing = SessionTrack{{"Ballad", b_, 1, {}}, 95'000, true, kEvening.addSecs(-155)};
        QFile f(e.session->path());
        const QByteArray bytes = encodeSession(last);
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size());
        f.close();
        e.keeper.begin();
        e.keeper.restore();
        e.later(30); // the operator looks around first
        if (resumed) {
            QVERIFY(e.channel.ResumeTrack());
            e.keeper.pauseChanged(false);
            e.later(5);
            e.playsAt(100'000);
        }
        e.cue.StopPlaying();
        const QList<QStringList> lines = e.asRunLines();
        QCOMPARE(lines.size(), resumed ? 2 : 1);
        QCOMPARE(lines[0].last(), QString("interrupted"));
        if (resumed) {
            QCOMPARE(withoutFile(lines[1]),
                     (QStringList{"2026-12-14T21:00:30+01:00", "2026-12-14T21:00:35+01:00", "5.0",
                                  "A2", "Ballad", "stop"}));
        }
    }
};

QTEST_GUILESS_MAIN(TestShowKeeper)
#include "tst_showkeeper.moc"
