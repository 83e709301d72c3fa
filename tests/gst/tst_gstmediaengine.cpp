// The GStreamer media service with real files: formats, odd file names, files that are not
// music, commands outside its set, the mode words, and a start slower than one poll.
#include "GstLive.h"
#include "ProcessProbes.h"
#include "TestAudio.h"

#include "playback/BlankFreePath.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <atomic>
#include <future>

using namespace tunegrid;

using namespace gstlive;

namespace {

const QString kOpen = QStringLiteral("open %1 type mpegvideo alias mp3play");

} // namespace

class TestGstMediaEngine : public QObject {
    Q_OBJECT

private:
    QTemporaryDir dir_;
    QString file(const QString& name) const { return dir_.filePath(name); }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(dir_.isValid());
        for (const char* suffix : {"mp3", "wav", "ogg", "flac"})
            QVERIFY2(testaudio::makeTone(file(QStringLiteral("tone.") + suffix), 0.3), suffix);
        QVERIFY(testaudio::makeMidi(file(QStringLiteral("tone.mid")), 0.3));
    }

    void everyFormatPlaysToItsEnd_data() {
        QTest::addColumn<QString>("name");
        for (const char* name : {"tone.mp3", "tone.wav", "tone.ogg", "tone.flac", "tone.mid"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }
    void everyFormatPlaysToItsEnd() {
        QFETCH(QString, name);
        Live live;
        QVERIFY(live.openAndPlay(file(name)));
        QVERIFY(live.isPlaying());
        QVERIFY(live.waitUntilNotPlaying());
        // It ended, not failed: sound reached the output and the device is still open.
        QVERIFY(live.firstBuffers > 0);
        QVERIFY(live.deviceId() != 0);
        QCOMPARE(live.mode(), QStringLiteral("stopped"));
        QVERIFY(live.guard.longestMs() < kHangBoundMs);
    }

    void oddFileNamesPlayAndAddNoWords_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("blanks") << "my favourite song.mp3";
        QTest::newRow("alias injection") << "song alias x.mp3";
        QTest::newRow("quotes and percent") << "\"100%\" #1 it's.mp3";
        QTest::newRow("non-ascii") << "Ærø ünï 曲.mp3";
    }
    void oddFileNamesPlayAndAddNoWords() {
        QFETCH(QString, name);
        QVERIFY(QFile::copy(file("tone.mp3"), file(name)));
        Live live;
        QVERIFY(live.openAndPlay(file(name)));
        QCOMPARE(live.strings->mciGetDeviceID("x"), 0);
        QVERIFY(live.isPlaying());
        QVERIFY(live.waitUntilNotPlaying());
        QVERIFY(live.firstBuffers > 0);
        QVERIFY(live.deviceId() != 0);
        QCOMPARE(live.strings->mciGetDeviceID("x"), 0);
    }

    // "//x" is a path like "/x" here, but in a URI it would name a host called x.
    void repeatedSlashesStillNameTheFile_data() {
        QTest::addColumn<QString>("path");
        QTest::newRow("leading") << QStringLiteral("/") + file("tone.wav");
        QTest::newRow("inner") << dir_.path() + QStringLiteral("//tone.wav");
    }
    void repeatedSlashesStillNameTheFile() {
        QFETCH(QString, path);
        Live live;
        QVERIFY(live.openAndPlay(path));
        QVERIFY(live.waitUntilNotPlaying());
        QVERIFY(live.firstBuffers > 0);
    }

    void filesThatAreNoMusicNeitherBlockNorPlay_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("refusedAtOnce"); // no device at all, not even for a moment
        QTest::newRow("missing") << file("missing.mp3") << true;
        QTest::newRow("empty") << file("empty.mp3") << false;
        QTest::newRow("directory") << file("folder.mp3") << true;
        QTest::newRow("fifo") << file("fifo.mp3") << true;
        QTest::newRow("dev zero") << QStringLiteral("/dev/zero") << true;
        QTest::newRow("text named mp3") << file("text.mp3") << false;
        QTest::newRow("truncated mp3") << file("cut.mp3") << false;
        QTest::newRow("truncated wav") << file("cut.wav") << false;
    }
    void filesThatAreNoMusicNeitherBlockNorPlay() {
        QFETCH(QString, path);
        QFETCH(bool, refusedAtOnce);
        QFile(file("empty.mp3")).open(QIODevice::WriteOnly);
        QDir().mkpath(file("folder.mp3"));
        if (!QFile::exists(file("fifo.mp3")))
            QCOMPARE(::mkfifo(QFile::encodeName(file("fifo.mp3")).constData(), 0600), 0);
        {
            QFile text(file("text.mp3"));
            QVERIFY(text.open(QIODevice::WriteOnly));
            for (int i = 0; i < 200; ++i)
                text.write("This is not music, only words in a file named like music.\n");
        }
        QVERIFY(testaudio::makeTruncatedCopy(file("tone.mp3"), file("cut.mp3"), 1200));
        QVERIFY(testaudio::makeTruncatedCopy(file("tone.wav"), file("cut.wav"), 30));

        Live live;
        const bool opened = live.openAndPlay(path);
        QCOMPARE(opened, !refusedAtOnce);
        if (refusedAtOnce)
            QCOMPARE(live.deviceId(), 0);
        QVERIFY(live.waitUntilNotPlaying());
        live.guard([&] { live.channel->StopAll(); });
        QVERIFY(!live.isPlaying());
        QCOMPARE(live.deviceId(), 0);

        // Nothing is left stuck behind the scenes: a good file still plays afterwards.
        QVERIFY(live.openAndPlay(file("tone.wav")));
        QVERIFY(live.waitUntilNotPlaying());
        QVERIFY(live.firstBuffers > 0);
        QVERIFY(live.deviceId() != 0);
        QVERIFY2(live.guard.longestMs() < kHangBoundMs,
                 qPrintable(QString::number(live.guard.longestMs())));
    }

    // A file that turns out unplayable is reported once, in the framework's own words, with the
    // file it was: the device is gone, and without this nobody would know why.
    void anUnplayableFileIsReportedWithItsLocation() {
        const QString path = file("words in a file.mp3");
        QFile words(path);
        QVERIFY(words.open(QIODevice::WriteOnly));
        for (int i = 0; i < 200; ++i)
            words.write("Only words in a file named like music.\n");
        words.close();
        const QString uri = blankFreePath(path);
        QVERIFY(!uri.isEmpty());
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("^%1 cannot be played: \\S.*")
                                                    .arg(QRegularExpression::escape(uri))));
        Live live;
        QVERIFY(live.openAndPlay(path));
        QVERIFY(live.waitUntilNotPlaying());
        QCOMPARE(live.deviceId(), 0);
    }

    void openOfANonRegularFileIsRefusedWhateverTheCaller() {
        const QString fifo = file("raw-fifo");
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        Live live;
        QCOMPARE(live.send(kOpen.arg("file://" + fifo)), int(MediaFileNotFound));
        QCOMPARE(live.send(kOpen.arg("file:///dev/zero")), int(MediaFileNotFound));
        QCOMPARE(live.send(kOpen.arg("file://" + dir_.path())), int(MediaFileNotFound));
        QCOMPARE(live.deviceId(), 0);
        QVERIFY(live.guard.longestMs() < kHangBoundMs);
    }

    void commandsOutsideTheSetFailAndChangeNothing_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("code");
        const QString uri = blankFreePath(file("tone.wav"));
        QTest::newRow("empty") << "" << int(MediaUnknownCommand);
        QTest::newRow("pause extra") << "pause mp3play now" << int(MediaBadArgument);
        QTest::newRow("pause other alias") << "pause y" << int(MediaNoDevice);
        QTest::newRow("resume nothing") << "resume" << int(MediaBadArgument);
        QTest::newRow("status size") << "status mp3play size" << int(MediaBadArgument);
        QTest::newRow("seek") << "seek mp3play to start" << int(MediaUnknownCommand);
        QTest::newRow("open without file")
            << "open  type mpegvideo alias mp3play" << int(MediaBadArgument);
        QTest::newRow("open without alias")
            << "open " + uri + " type mpegvideo" << int(MediaBadArgument);
        QTest::newRow("open other type")
            << "open " + uri + " type waveaudio alias y" << int(MediaBadArgument);
        QTest::newRow("open extra words")
            << "open " + uri + " alias y type mpegvideo alias z" << int(MediaBadArgument);
        QTest::newRow("open plain path")
            << "open " + file("tone.wav") + " type mpegvideo alias y" << int(MediaBadArgument);
        QTest::newRow("open other scheme")
            << "open http://localhost/a.mp3 type mpegvideo alias y" << int(MediaBadArgument);
        QTest::newRow("open alias all")
            << "open " + uri + " type mpegvideo alias all" << int(MediaBadArgument);
        QTest::newRow("open same alias")
            << "open " + uri + " type mpegvideo alias MP3PLAY" << int(MediaAliasInUse);
        QTest::newRow("play nothing") << "play" << int(MediaBadArgument);
        QTest::newRow("play extra") << "play mp3play from 0" << int(MediaBadArgument);
        QTest::newRow("play other alias") << "play y" << int(MediaNoDevice);
        QTest::newRow("status volume") << "status mp3play volume" << int(MediaBadArgument);
        QTest::newRow("close one") << "close mp3play" << int(MediaBadArgument);
        QTest::newRow("close all extra") << "close all now" << int(MediaBadArgument);
    }
    void commandsOutsideTheSetFailAndChangeNothing() {
        QFETCH(QString, command);
        QFETCH(int, code);
        Live live;
        QCOMPARE(live.send(kOpen.arg(blankFreePath(file("tone.wav")))), int(MediaOk));
        const int id = live.deviceId();
        QVERIFY(id != 0);
        QTRY_COMPARE(live.mode(), QStringLiteral("stopped")); // prerolled
        QCOMPARE(live.send(command), code);
        QCOMPARE(live.deviceId(), id);
        QCOMPARE(live.mode(), QStringLiteral("stopped"));
        QCOMPARE(live.strings->mciGetDeviceID("y"), 0);
    }

    void modeFollowsOpenPlayStopEndAndReplay() {
        Live live;
        QCOMPARE(live.send("stop mp3play"), int(MediaNoDevice));
        QCOMPARE(live.send("close all"), int(MediaNoDevice));
        QCOMPARE(live.send(kOpen.arg(blankFreePath(file("tone.ogg")))), int(MediaOk));
        QVERIFY(live.mode() == "not ready" || live.mode() == "stopped");
        QTRY_COMPARE(live.mode(), QStringLiteral("stopped"));

        QCOMPARE(live.send("play mp3play"), int(MediaOk));
        QCOMPARE(live.mode(), QStringLiteral("playing"));
        QCOMPARE(live.send("stop mp3play"), int(MediaOk));
        QCOMPARE(live.mode(), QStringLiteral("stopped"));
        QCOMPARE(live.send("play mp3play"), int(MediaOk));
        QCOMPARE(live.mode(), QStringLiteral("playing"));
        QVERIFY(live.waitUntilNotPlaying());
        QCOMPARE(live.mode(), QStringLiteral("stopped"));
        // After its end the file plays again from the start: the old end does not count.
        QCOMPARE(live.send("play mp3play"), int(MediaOk));
        QCOMPARE(live.mode(), QStringLiteral("playing"));
        QVERIFY(live.waitUntilNotPlaying());

        QString reply = QStringLiteral("untouched");
        QCOMPARE(live.strings->mciSendString("status mp3play mode", &reply, 4), int(MediaOk));
        QCOMPARE(reply, QStringLiteral("sto"));
        QCOMPARE(live.send("close all"), int(MediaOk));
        QCOMPARE(live.deviceId(), 0);
        QCOMPARE(live.send("play mp3play"), int(MediaNoDevice));
        QVERIFY(live.guard.longestMs() < kHangBoundMs);
    }

    void closingWhilePlayingReturnsAndFreesTheDevice() {
        QVERIFY(testaudio::makeTone(file("long.wav"), 5.0));
        Live live;
        QVERIFY(live.openAndPlay(file("long.wav")));
        QTRY_VERIFY(live.firstBuffers > 0);
        QVERIFY(live.isPlaying());
        live.guard([&] { live.channel->StopAll(); });
        QCOMPARE(live.deviceId(), 0);
        QVERIFY(!live.view.pollTimerEnabled);
        QVERIFY(live.guard.longestMs() < kHangBoundMs);
    }

    // Each pipeline owns a bus with a pair of sockets: a device left behind after its close
    // shows as two more descriptors, however short-lived it was.
    void closedDevicesGiveBackTheirDescriptors_data() {
        QTest::addColumn<bool>("play");
        QTest::newRow("opened only") << false;
        QTest::newRow("played") << true;
    }
    void closedDevicesGiveBackTheirDescriptors() {
        QFETCH(bool, play);
        constexpr int kRounds = 50;
        Live live;
        const QString open = kOpen.arg(blankFreePath(file("tone.wav")));
        const auto round = [&] {
            QCOMPARE(live.send(open), int(MediaOk));
            QTRY_COMPARE(live.mode(), QStringLiteral("stopped"));
            if (play)
                QCOMPARE(live.send("play mp3play"), int(MediaOk));
            QCOMPARE(live.send("close all"), int(MediaOk));
        };
        // The first device loads the plugins and starts the framework's own threads.
        round();
        QTest::qWait(200);
        const int before = probes::openDescriptors();
        for (int i = 0; i < kRounds; ++i) {
            round();
            if (QTest::currentTestFailed())
                return;
        }
        // Closing finishes on the worker thread, so allow it a moment.
        QTRY_VERIFY2(
            probes::openDescriptors() <= before + 2,
            qPrintable(QString("descriptors %1 -> %2").arg(before).arg(probes::openDescriptors())));
        QVERIFY(live.guard.longestMs() < kHangBoundMs);
    }

    // A track that ended, or was stopped, gives back its output (on a desktop: its stream on the
    // sound server, which can then suspend), while the device stays open in the stopped mode
    // and plays again from the start.
    void theOutputIsGivenBackWhileTheDeviceStaysOpen_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("end of the file") << "end";
        QTest::newRow("stop") << "stop";
    }
    void theOutputIsGivenBackWhileTheDeviceStaysOpen() {
        QFETCH(QString, how);
        QVERIFY(testaudio::makeTone(file("long.ogg"), 3.0));
        Live live;
        const QString name = how == "end" ? file("tone.wav") : file("long.ogg");
        for (int round = 1; round <= 2; ++round) {
            if (round == 1) {
                QVERIFY(live.openAndPlay(name));
                QTRY_VERIFY(live.firstBuffers > 0);
            } else {
                QCOMPARE(live.send("play mp3play"), int(MediaOk));
            }
            QTRY_COMPARE(live.outputTakes.load(), round);
            if (how == "end")
                QVERIFY(live.waitUntilNotPlaying());
            else
                QCOMPARE(live.send("stop mp3play"), int(MediaOk));
            QTRY_COMPARE(live.outputsHeld.load(), 0);
            QVERIFY(live.deviceId() != 0);
            QCOMPARE(live.mode(), QStringLiteral("stopped"));
        }
        live.guard([&] { live.channel->StopAll(); });
        QCOMPARE(live.deviceId(), 0);
        QTRY_COMPARE(live.outputsHeld.load(), 0);
        QCOMPARE(live.mostOutputsHeld.load(), 1);
        QVERIFY(live.guard.longestMs() < kHangBoundMs);
    }

    // The file named next while a track plays goes on in the same stream: when the track runs
    // out its device reads stopped and the service says so at once; the open of that file then
    // takes the stream as it plays, on the output it already holds.
    void theNamedNextFileFollowsInTheSameStream() {
        Live live;
        int ends = 0;
        live.service->setEndListener([&] { ++ends; });
        QVERIFY(live.openAndPlay(file("tone.wav")));
        live.service->prepareNext(blankFreePath(file("tone.ogg")));
        QTRY_VERIFY_WITH_TIMEOUT(ends > 0 && !live.isPlaying(), kEndDeadlineMs);
        QVERIFY(live.deviceId() != 0); // ended, not failed
        QTRY_COMPARE(live.firstBuffers.load(), 2);
        QVERIFY(live.openAndPlay(file("tone.ogg")));
        QCOMPARE(live.mode(), QStringLiteral("playing"));
        live.service->prepareNext(QString());
        QVERIFY(live.waitUntilNotPlaying());
        QTRY_COMPARE(live.outputsHeld.load(), 0);
        QCOMPARE(live.firstBuffers.load(), 2); // not started a second time
        QCOMPARE(live.outputTakes.load(), 1);  // one output all along
        QVERIFY(live.guard.longestMs() < kHangBoundMs);
    }

    // The framework reads about a second ahead of the output, so an opened 0.8 s track is read
    // through before it plays. A file named only then still goes on in the same stream: the
    // track's end waits for it.
    void aFileNamedAfterTheReadThroughStillFollowsInTheSameStream() {
        QVERIFY(testaudio::makeTone(file("short.wav"), 0.8));
        Live live;
        QCOMPARE(live.send(kOpen.arg(blankFreePath(file("short.wav")))), int(MediaOk));
        QTRY_COMPARE(live.mode(), QStringLiteral("stopped"));
        QTest::qWait(300); // time to read on as far as it may
        live.service->prepareNext(blankFreePath(file("tone.ogg")));
        QCOMPARE(live.send(QStringLiteral("play mp3play")), int(MediaOk));
        QTRY_VERIFY_WITH_TIMEOUT(!live.isPlaying(), kEndDeadlineMs);
        QVERIFY(live.deviceId() != 0); // ended, not failed
        QTRY_COMPARE(live.firstBuffers.load(), 2);
        QCOMPARE(live.outputTakes.load(), 1);
        live.service->prepareNext(QString());
        QVERIFY(live.guard.longestMs() < kHangBoundMs);
    }

    // A read-through track's end waits for a file to be named for as long as the track does
    // not play. A close or a stop meanwhile must not wait with it (the worker that changes the
    // pipeline's state would hang, and no later command would be carried out), and with nothing
    // named the track ends as it always did.
    void aHeldEndLetsGo_data() {
        QTest::addColumn<QStringList>("commands"); // sent while the end is held; %1: the file
        QTest::newRow("nothing named") << QStringList{};
        QTest::newRow("closed and opened again") << QStringList{QStringLiteral("close all"), kOpen};
        QTest::newRow("paused, then stopped")
            << QStringList{QStringLiteral("play mp3play"), QStringLiteral("pause mp3play"),
                           QStringLiteral("stop mp3play")};
    }
    void aHeldEndLetsGo() {
        QFETCH(QStringList, commands);
        QVERIFY(testaudio::makeTone(file("short.wav"), 0.8));
        const QString path = blankFreePath(file("short.wav"));
        Live live;
        int ends = 0;
        live.service->setEndListener([&] { ++ends; });
        QCOMPARE(live.send(kOpen.arg(path)), int(MediaOk));
        QTRY_COMPARE(live.mode(), QStringLiteral("stopped"));
        QTest::qWait(300); // read through, its end held
        for (const QString& command : commands)
            QCOMPARE(live.send(command.arg(path)), int(MediaOk));
        QTRY_COMPARE(live.mode(), QStringLiteral("stopped"));
        QCOMPARE(live.send(QStringLiteral("play mp3play")), int(MediaOk));
        QTRY_VERIFY_WITH_TIMEOUT(ends > 0 && !live.isPlaying(), kEndDeadlineMs);
        QVERIFY(live.deviceId() != 0); // ended, not failed
        QCOMPARE(live.mode(), QStringLiteral("stopped"));
        QTRY_COMPARE(live.outputsHeld.load(), 0);
        QVERIFY(live.guard.longestMs() < kHangBoundMs);
    }

    // The words of starts and ends come from streaming threads while the service's own thread
    // may be busy elsewhere: however many tracks start and end meanwhile, one word waits in its
    // queue (a word each would pile up for as long as that thread turns no loop), and a track
    // that ends after that word was taken is told of with a word of its own.
    void wordsOfEndsWaitingForTheLoopAreOne() {
        Live live;
        int ends = 0;
        live.service->setEndListener([&] { ++ends; });
        constexpr int kTracks = 4;
        for (int i = 0; i < kTracks; ++i) {
            QVERIFY(live.openAndPlay(file("tone.wav")));
            QVERIFY(live.waitUntilNotPlaying()); // polls without turning the loop
            live.guard([&] { live.channel->StopAll(); });
        }
        QCOMPARE(live.firstBuffers.load(), kTracks);
        QCOMPARE(ends, 0);
        QTRY_COMPARE(ends, 1);

        QVERIFY(live.openAndPlay(file("tone.wav")));
        QTRY_VERIFY_WITH_TIMEOUT(ends > 1 && !live.isPlaying(), kEndDeadlineMs);
        QVERIFY(live.deviceId() != 0); // ended, not failed
        QVERIFY(live.guard.longestMs() < kHangBoundMs);
    }

    // What was named next and is not opened after all is dropped with the output: the track
    // stopped while the next one gets ready, the next one named no longer, a file named next
    // that is no music (it fails at its own open, as it always did).
    void aNamedNextFileNotOpenedIsDropped_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("stopped while the next gets ready") << "stop";
        QTest::newRow("named no longer") << "unnamed";
        QTest::newRow("no music") << "junk";
    }
    void aNamedNextFileNotOpenedIsDropped() {
        QFETCH(QString, how);
        QFile junk(file("junk.mp3"));
        QVERIFY(junk.open(QIODevice::WriteOnly));
        junk.write(QByteArray(4096, 'j'));
        junk.close();
        // Stopped at its first sound, a longer track leaves the next one no time to reach the
        // output (while the framework may well have read that one already).
        QVERIFY(testaudio::makeTone(file("long.wav"), 3.0));
        Live live;
        QVERIFY(live.openAndPlay(file(how == "stop" ? "long.wav" : "tone.wav")));
        live.service->prepareNext(blankFreePath(file(how == "junk" ? "junk.mp3" : "tone.ogg")));
        if (how == "unnamed")
            live.service->prepareNext(QString());
        QTRY_VERIFY_WITH_TIMEOUT(live.firstBuffers > 0, kEndDeadlineMs);
        if (how == "stop")
            live.guard([&] { live.channel->StopAll(); });
        else
            QVERIFY(live.waitUntilNotPlaying());
        QTRY_COMPARE(live.outputsHeld.load(), 0);
        QCOMPARE(live.firstBuffers.load(), 1);
        if (how == "junk") {
            QVERIFY(live.deviceId() != 0);
            QVERIFY(live.openAndPlay(file("junk.mp3")));
            QTRY_COMPARE(live.deviceId(), 0);
        }
        QVERIFY(live.guard.longestMs() < kHangBoundMs);
    }

    // A state change that never returns (a lock cycle inside the framework) costs one pipeline,
    // not the evening: the click that met it still sounds, on a fresh one, once the worker gave
    // up on it; a later click plays as ever; quitting does not wait for it.
    void aStateChangeThatNeverReturnsCostsOnePipeline() {
        // The hook holds the next state change: until `release` for a while, for good after the
        // quit (the thread left behind must not come back into a test that has moved on).
        enum Hold { None, Awhile, ForGood };
        std::atomic<int> hold{None};
        std::promise<void> release;
        std::shared_future<void> awhile = release.get_future().share();
        static auto* never = new std::promise<void>;
        static const std::shared_future<void> forGood = never->get_future().share();
        std::atomic<int> abandoned{0};
        GstEngineOptions options;
        options.holdStateChange = [&hold, awhile] {
            const int h = hold.exchange(None);
            if (h == Awhile)
                awhile.wait();
            else if (h == ForGood)
                forGood.wait();
        };
        options.onJobAbandoned = [&abandoned] { ++abandoned; };
        auto live = std::make_unique<Live>(std::move(options));
        QVERIFY(live->openAndPlay(file("tone.wav")));
        QVERIFY(live->waitUntilNotPlaying());
        const int before = live->firstBuffers;

        hold = Awhile;
        QVERIFY(live->openAndPlay(file("tone.ogg")));
        QTRY_VERIFY_WITH_TIMEOUT(live->firstBuffers > before, 5000);
        QCOMPARE(abandoned.load(), 1);
        QVERIFY(live->waitUntilNotPlaying());
        QVERIFY(live->deviceId() != 0); // ended, not failed
        release.set_value();            // the thread left behind comes back, and runs nothing more

        QVERIFY(live->openAndPlay(file("tone.wav")));
        QTRY_VERIFY_WITH_TIMEOUT(live->firstBuffers > before + 1, 5000);
        QVERIFY(live->waitUntilNotPlaying());
        QVERIFY(live->guard.longestMs() < kHangBoundMs);

        // Quitting while a state change hangs.
        hold = ForGood;
        live->openAndPlay(file("tone.wav"));
        QTRY_VERIFY(hold == None); // the state change is held now
        QElapsedTimer quitting;
        quitting.start();
        live.reset();
        QVERIFY2(quitting.elapsed() < 2000,
                 qPrintable(QStringLiteral("quitting took %1 ms").arg(quitting.elapsed())));
    }

    // A machine so busy that the first sound comes later than the first poll: the track must
    // read as playing all along, or the tick would take it for ended and skip it.
    void aSlowStartReadsAsPlayingFromPlayOn() {
        GstEngineOptions options;
        options.sourceStallMs = 700;
        Live live(std::move(options));
        QVERIFY(live.openAndPlay(file("tone.mp3")));
        int polls = 0;
        while (live.firstBuffers == 0 && !live.sincePlay.hasExpired(kEndDeadlineMs)) {
            QVERIFY2(live.isPlaying(), qPrintable(QString("poll %1 read not playing").arg(polls)));
            ++polls;
            QTest::qSleep(50);
        }
        // Shows the case was made: no sound at all until well after the first 200 ms tick.
        QVERIFY2(live.firstBufferAtMs >= 200,
                 qPrintable(QString("first sound at %1 ms").arg(live.firstBufferAtMs)));
        QVERIFY(live.waitUntilNotPlaying());
        QVERIFY(live.deviceId() != 0); // ended, not failed
        QVERIFY(live.guard.longestMs() < kHangBoundMs);
    }
};

QTEST_GUILESS_MAIN(TestGstMediaEngine)
#include "tst_gstmediaengine.moc"
