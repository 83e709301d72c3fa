// A long queue through the real media service: 200 entries of very short files mixed with
// missing, empty and corrupt files and cells without a track. Every entry is taken in order,
// the queue drains without hanging, and file descriptors and memory come back to their level.
#include "ProcessProbes.h"
#include "TestAudio.h"
#include "TimedCueView.h"

#include "core/Model.h"
#include "playback/CuePlayer.h"
#include "playback/MediaChannel.h"
#include "playback/MediaEngine.h"
#include "playback/gst/GstMediaEngine.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace tunegrid;

class TestCueSoak : public QObject {
    Q_OBJECT

private:
    QTemporaryDir dir_;
    QStringList kinds_; // locations, "" for a cell without a track
    std::unique_ptr<MediaEngine> service_;
    Model model_;
    TimedCueView view_;
    std::unique_ptr<MediaChannel> channel_;
    std::unique_ptr<CuePlayer> cue_;

    // Queues `count` entries, entry i of kind i mod the kinds, each with its own description,
    // and starts the first one; returns the descriptions that must show, in order.
    QStringList runQueue(int count, int first) {
        QStringList expected;
        for (int i = 0; i < count; ++i) {
            const QString location = kinds_.at(i % kinds_.size());
            const QString description = QStringLiteral("entry %1").arg(first + i);
            model_.Tracks[0] = TrackEntry{description, location, 0, {}};
            cue_->Append(0);
            if (!location.isEmpty())
                expected << description;
        }
        view_.captions.clear();
        cue_->StopPlaying(); // nothing plays yet: this starts the first entry
        return expected;
    }

    void drain() {
        QTRY_VERIFY_WITH_TIMEOUT(cue_->queuedCount() == 0 && !view_.poll.isActive(), 240000);
    }

    QStringList shownCaptions() const {
        QStringList shown;
        for (const QString& c : view_.captions)
            if (!c.isEmpty())
                shown << c;
        return shown;
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(dir_.isValid());
        const QString wav = dir_.filePath("tone.wav");
        const QString mp3 = dir_.filePath("tone with blanks.mp3");
        QVERIFY(testaudio::makeTone(wav, 0.1));
        QVERIFY(testaudio::makeTone(mp3, 0.1));
        const QString empty = dir_.filePath("empty.mp3");
        QFile(empty).open(QIODevice::WriteOnly);
        const QString corrupt = dir_.filePath("corrupt.mp3");
        QFile noise(corrupt);
        QVERIFY(noise.open(QIODevice::WriteOnly));
        QByteArray bytes(4096, '\0');
        for (int i = 0; i < bytes.size(); ++i)
            bytes[i] = char((i * 7919 + 13) % 251);
        noise.write(bytes);
        noise.close();
        const QString cut = dir_.filePath("cut.wav");
        QVERIFY(testaudio::makeTruncatedCopy(wav, cut, 600));
        // The last kind is playable, so the queue never ends on a cell without a track.
        kinds_ = {wav, dir_.filePath("missing.mp3"), mp3, empty, QString(), corrupt, cut, wav};

        service_ = createGstMediaEngine();
        model_.Grid.Rows = 10;
        model_.Grid.Columns = 3;
        model_.extendForPage();
        view_.poll.setInterval(50); // quicker than the window's 200 ms; the advance is the same
        channel_ = std::make_unique<MediaChannel>(*service_, view_, model_.Grid);
        cue_ = std::make_unique<CuePlayer>(model_, *channel_, view_);
        connect(&view_.poll, &QTimer::timeout, this, [this] { cue_->pollTick(); });
    }

    void soak() {
        // A first round loads the media framework's plugins and starts its threads.
        const QStringList warm = runQueue(24, 0);
        drain();
        QCOMPARE(shownCaptions(), warm);
        QTest::qWait(200);
        const int fdsBefore = probes::openDescriptors();
        const qint64 rssBefore = probes::residentKiB();
        QVERIFY(fdsBefore > 0 && rssBefore > 0);

        const QStringList expected = runQueue(200, 1000);
        QCOMPARE(view_.lines.size(), 199);
        drain();
        QCOMPARE(shownCaptions(), expected); // every entry with a location, in order
        QVERIFY(view_.lines.isEmpty());
        QCOMPARE(view_.caption, QString());

        channel_->StopAll();
        // The pipelines closed last are torn down on the worker, which a loaded machine may hold
        // up for a while: their files (and the output's) count until then. A leak never goes.
        (void)QTest::qWaitFor([&] { return probes::openDescriptors() <= fdsBefore + 2; }, 20000);
        const int fdsAfter = probes::openDescriptors();
        const qint64 rssAfter = probes::residentKiB();
        qInfo("descriptors %d -> %d, resident %lld KiB -> %lld KiB", fdsBefore, fdsAfter, rssBefore,
              rssAfter);
        if (fdsAfter > fdsBefore + 2)
            probes::listDescriptors();
        QVERIFY2(fdsAfter <= fdsBefore + 2, "file descriptors leaked");
        if (!probes::kSanitized) {
            QVERIFY2(rssAfter <= rssBefore + 24 * 1024, "memory did not come back");
        }
    }

    void cleanupTestCase() {
        cue_.reset();
        channel_.reset();
        service_.reset();
    }
};

QTEST_GUILESS_MAIN(TestCueSoak)
#include "tst_cuesoak.moc"
