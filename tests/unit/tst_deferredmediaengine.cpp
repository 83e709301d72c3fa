// The program's media engine before and after the media framework has started: shutting down
// or asking before the start must not start it (the start costs as much as the whole window),
// anything that needs a device starts it once, and from then on every call reaches it.
#include "FakeMediaEngine.h"

#include "playback/DeferredMediaEngine.h"

#include <QTest>

using namespace tunegrid;

namespace {

struct Fixture {
    int starts = 0;
    FakeMediaEngine* real = nullptr; // owned by the deferred engine once started
    DeferredMediaEngine deferred{[this] {
        ++starts;
        auto made = std::make_unique<FakeMediaEngine>();
        real = made.get();
        return made;
    }};
};

const QString kAlias = QStringLiteral("mp3play");
const QString kUri = QStringLiteral("file:///tmp/a.mp3");

} // namespace

class TestDeferredMediaEngine : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void deviceQueryDoesNotStart() {
        Fixture f;
        QCOMPARE(f.deferred.deviceId(kAlias), 0);
        QVERIFY(!f.deferred.isStarted());
    }

    void afterTheStartEverythingPassesThrough() {
        Fixture f;
        f.deferred.start();
        f.deferred.start();
        QCOMPARE(f.starts, 1);
        QCOMPARE(f.deferred.open(kAlias, kUri, QStringLiteral("/tmp/a.mp3")), int(MediaOk));
        QCOMPARE(f.deferred.deviceId(kAlias), 1);
        QCOMPARE(f.deferred.stop(kAlias), int(MediaOk));
        QCOMPARE(f.deferred.closeAll(), int(MediaOk));
        QCOMPARE(f.real->calls, (QStringList{"open mp3play " + kUri, "stop mp3play", "close all"}));
        QCOMPARE(f.starts, 1);
    }

    void beforeTheStart_data() {
        QTest::addColumn<QString>("call");
        QTest::addColumn<int>("result");
        QTest::addColumn<bool>("starts");
        QTest::newRow("stop") << "stop" << int(MediaNoDevice) << false;
        QTest::newRow("close all") << "close all" << int(MediaNoDevice) << false;
        QTest::newRow("mode") << "mode" << int(MediaNoDevice) << true;
        QTest::newRow("play") << "play" << int(MediaNoDevice) << true;
        QTest::newRow("open") << "open" << int(MediaOk) << true;
    }
    void beforeTheStart() {
        QFETCH(QString, call);
        QFETCH(int, result);
        QFETCH(bool, starts);
        Fixture f;
        int got = MediaOk;
        if (call == "stop")
            got = f.deferred.stop(kAlias);
        else if (call == "close all")
            got = f.deferred.closeAll();
        else if (call == "mode")
            got = f.deferred.mode(kAlias) ? MediaOk : MediaNoDevice;
        else if (call == "play")
            got = f.deferred.play(kAlias);
        else
            got = f.deferred.open(kAlias, kUri, QStringLiteral("/tmp/a.mp3"));
        QCOMPARE(got, result);
        QCOMPARE(f.deferred.isStarted(), starts);
        QCOMPARE(f.starts, starts ? 1 : 0);
        if (starts)
            QCOMPARE(f.real->calls.size(), 1);
    }

    // The volume and the end listener given before the start are handed to the engine it
    // starts; levels before the start are none.
    void settingsWaitForTheStart() {
        Fixture f;
        bool told = false;
        f.deferred.setVolume(0.25);
        f.deferred.setEndListener([&] { told = true; });
        f.deferred.prepareNext(kUri);
        QVERIFY(!f.deferred.levels());
        QVERIFY(!f.deferred.isStarted());
        f.deferred.warmUp({kUri});
        QVERIFY(f.deferred.isStarted());
        QCOMPARE(f.real->gains, QList<double>{0.25});
        QVERIFY(f.real->prepared.isEmpty()); // nothing could be playing before the start
        QCOMPARE(f.real->warmUps, QList<QStringList>{{kUri}});
        f.real->endTrackAndTell();
        QVERIFY(told);
    }
};

QTEST_GUILESS_MAIN(TestDeferredMediaEngine)
#include "tst_deferredmediaengine.moc"
