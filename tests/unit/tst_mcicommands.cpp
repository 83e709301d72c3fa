// The command strings of the design, carried out by an engine: each well-formed string becomes
// one engine call on the alias it names (in lower case), the replies are the words and numbers
// the strings promise, and a string that is not a command reaches no engine at all.
#include "FakeMediaEngine.h"

#include "playback/MciCommands.h"

#include <QTest>

using namespace tunegrid;

// Registers MediaMode with Qt's meta-type system, which lets replies_data use it as a data column
// and lets replies read it back with QFETCH.
Q_DECLARE_METATYPE(tunegrid::MediaMode)

class TestMciCommands : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each row holds a command string, the result code it must return, the one engine call it must
    // cause (with the alias in lower case), and the reply text. An empty call means the engine
    // must record nothing at all.
    void stringsBecomeEngineCalls_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("call"); // what the engine was asked; empty: nothing
        QTest::addColumn<QString>("reply");
        const QString uri = QStringLiteral("file:///m/a.wav");
        QTest::newRow("open") << "open file:///m/b.wav type mpegvideo alias other" << int(MediaOk)
                              << "open other file:///m/b.wav"
                              << "";
        // Every row but "open" starts with mp3play already open. So opening it again, here with
        // the alias in capitals, still reaches the engine as "open mp3play" and returns the
        // engine's MediaAliasInUse.
        QTest::newRow("open over the open one")
            << "open " + uri + " type mpegvideo alias MP3PLAY" << int(MediaAliasInUse)
            << "open mp3play " + uri << "";
        QTest::newRow("play") << "play mp3play" << int(MediaOk) << "play mp3play"
                              << "";
        QTest::newRow("upper case") << "PLAY Mp3Play" << int(MediaOk) << "play mp3play"
                                    << "";
        QTest::newRow("stop") << "stop mp3play" << int(MediaOk) << "stop mp3play"
                              << "";
        QTest::newRow("pause") << "pause mp3play" << int(MediaOk) << "pause mp3play"
                               << "";
        QTest::newRow("resume") << "resume mp3play" << int(MediaOk) << "resume mp3play"
                                << "";
        QTest::newRow("close all") << "close all" << int(MediaOk) << "close all"
                                   << "";
        // Only mp3play is open, so "other" names no device. The engine is still asked, and its
        // MediaNoDevice is passed back with an empty reply.
        QTest::newRow("no such device") << "play other" << int(MediaNoDevice) << "play other"
                                        << "";
        // A "status ... mode" string becomes a "mode" call, and the reply is the fake's current
        // mode written as a word.
        QTest::newRow("mode") << "status mp3play mode" << int(MediaOk) << "mode mp3play"
                              << "playing";
        QTest::newRow("mode of none") << "status other mode" << int(MediaNoDevice) << "mode other"
                                      << "";
        // Position and length come back as decimal text of the values the test body sets on the
        // fake: 1500 and 4000.
        QTest::newRow("position") << "status mp3play position" << int(MediaOk) << "position mp3play"
                                  << "1500";
        QTest::newRow("length") << "status mp3play length" << int(MediaOk) << "length mp3play"
                                << "4000";
        // These three rows are refused while the string is parsed: an unknown verb, a trailing
        // word, and a scheme other than file. Each returns its own code, and the engine sees
        // nothing.
        QTest::newRow("not a command") << "eject mp3play" << int(MediaUnknownCommand) << ""
                                       << "";
        QTest::newRow("extra words") << "play mp3play now" << int(MediaBadArgument) << ""
                                     << "";
        QTest::newRow("another scheme")
            << "open http://host/a.wav type mpegvideo alias mp3play" << int(MediaBadArgument) << ""
            << "";
    }
    void stringsBecomeEngineCalls() {
        QFETCH(QString, command);
        QFETCH(int, result);
        QFETCH(QString, call);
        QFETCH(QString, reply);
        FakeMediaEngine engine; // one device at most: "mp3play", open but for the first row
        // The "open" row must start with no device open, so that its own open succeeds. Every
        // other row opens mp3play first and checks that this setup worked.
        if (QTest::currentDataTag() != QByteArray("open"))
            QCOMPARE(engine.open(QStringLiteral("mp3play"), QStringLiteral("file:///m/a.wav"), {}),
                     int(MediaOk));
        // Clearing the log after setup leaves only the call caused by the command string for the
        // comparison below.
        engine.calls.clear();
        engine.positionNow = 1500;
        engine.lengthNow = 4000;
        MciCommands strings(engine);
        // The reply is seeded with "stale" so that a reply left untouched on an error, or on a
        // command with no reply, fails the final compare.
        QString got = QStringLiteral("stale");
        QCOMPARE(strings.mciSendString(command, &got, 32), result);
        // The log must hold exactly this one call, or nothing. A second call, or any call from a
        // refused string, fails here.
        QCOMPARE(engine.calls, call.isEmpty() ? QStringList{} : QStringList{call});
        QCOMPARE(got, reply);
    }

    void replies_data() {
        QTest::addColumn<MediaMode>("mode");
        QTest::addColumn<QString>("word");
        QTest::newRow("playing") << MediaMode::Playing << "playing";
        QTest::newRow("paused") << MediaMode::Paused << "paused";
        QTest::newRow("stopped") << MediaMode::Stopped << "stopped";
        QTest::newRow("not ready") << MediaMode::NotReady << "not ready";
    }
    // Every mode has its word; an unknown length is an empty reply, and a reply never outgrows
    // the room it is given.
    void replies() {
        QFETCH(MediaMode, mode);
        QFETCH(QString, word);
        FakeMediaEngine engine;
        engine.open(QStringLiteral("mp3play"), QStringLiteral("file:///m/a.wav"), {});
        engine.modeNow = mode;
        MciCommands strings(engine);
        QString got;
        QCOMPARE(strings.mciSendString(QStringLiteral("status mp3play mode"), &got, 32),
                 int(MediaOk));
        QCOMPARE(got, word);
        // The room counts one place beyond the text, so a room of 4 keeps 3 characters: "playing"
        // becomes "pla" and "not ready" becomes "not".
        QCOMPARE(strings.mciSendString(QStringLiteral("status mp3play mode"), &got, 4),
                 int(MediaOk));
        QCOMPARE(got, word.left(3));
        // lengthNow is left as the fake builds it, and that unknown length must come back as an
        // empty reply rather than a number.
        QCOMPARE(strings.mciSendString(QStringLiteral("status mp3play length"), &got, 32),
                 int(MediaOk));
        QCOMPARE(got, QString());
        // The alias lookup ignores case: "MP3PLAY" finds the single open device, whose id is 1.
        QCOMPARE(strings.mciGetDeviceID(QStringLiteral("MP3PLAY")), 1);
    }
};

// Builds a main that runs every test slot under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestMciCommands)
#include "tst_mcicommands.moc"
