// The program's media service before and after the media framework has started: shutting down
// or asking before the start must not start it (the start costs as much as the whole window),
// anything that needs a device starts it once, and from then on every command reaches it.
#include "FakeMediaService.h"

#include "playback/DeferredMediaService.h"

#include <QTest>

using namespace tunegrid;

namespace {

struct Fixture {
    int starts = 0;
    FakeMediaService* real = nullptr; // owned by the deferred service once started
    DeferredMediaService deferred{[this] {
        ++starts;
        auto made = std::make_unique<FakeMediaService>();
        real = made.get();
        return made;
    }};
};

} // namespace

class TestDeferredMediaService : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void deviceQueryDoesNotStart() {
        Fixture f;
        QCOMPARE(f.deferred.mciGetDeviceID(QStringLiteral("mp3play")), 0);
        QVERIFY(!f.deferred.isStarted());
    }

    void afterTheStartEverythingPassesThrough() {
        Fixture f;
        f.deferred.start();
        f.deferred.start();
        QCOMPARE(f.starts, 1);
        const QString open = QStringLiteral("open file:///tmp/a.mp3 type mpegvideo alias mp3play");
        QCOMPARE(f.deferred.mciSendString(open, nullptr, 0), int(MediaOk));
        QCOMPARE(f.deferred.mciGetDeviceID(QStringLiteral("MP3PLAY")), 1);
        QCOMPARE(f.deferred.mciSendString(QStringLiteral("stop mp3play"), nullptr, 0),
                 int(MediaOk));
        QCOMPARE(f.deferred.mciSendString(QStringLiteral("close all"), nullptr, 0), int(MediaOk));
        QCOMPARE(f.real->commands, (QStringList{open, "stop mp3play", "close all"}));
        QCOMPARE(f.starts, 1);
    }

    void beforeTheStart_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("result");
        QTest::addColumn<bool>("starts");
        QTest::newRow("stop") << "stop mp3play" << int(MediaNoDevice) << false;
        QTest::newRow("close all") << "close all" << int(MediaNoDevice) << false;
        QTest::newRow("status") << "status mp3play mode" << int(MediaNoDevice) << true;
        QTest::newRow("play") << "play mp3play" << int(MediaNoDevice) << true;
        QTest::newRow("open") << "open file:///tmp/a.mp3 type mpegvideo alias mp3play"
                              << int(MediaOk) << true;
        QTest::newRow("not a command") << "eject" << int(MediaUnknownCommand) << true;
    }
    void beforeTheStart() {
        QFETCH(QString, command);
        QFETCH(int, result);
        QFETCH(bool, starts);
        Fixture f;
        QString reply = QStringLiteral("stale");
        QCOMPARE(f.deferred.mciSendString(command, &reply, 32), result);
        QCOMPARE(f.deferred.isStarted(), starts);
        QCOMPARE(f.starts, starts ? 1 : 0);
        if (starts)
            QCOMPARE(f.real->commands, QStringList{command});
        else
            QCOMPARE(reply, QString());
    }
};

QTEST_GUILESS_MAIN(TestDeferredMediaService)
#include "tst_deferredmediaservice.moc"
