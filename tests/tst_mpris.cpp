// What the desktop's player controls are told: the open file noted on its way to the media
// service, and the status and metadata built from it.
#include "FakeMediaService.h"
#include "desktop/MprisControl.h"
#include "playback/OpenedTrackTap.h"

#include <QDBusObjectPath>
#include <QTest>

using tunegrid::OpenedTrackTap;

// Two groups of tests: the tap that sits between the caller and a FakeMediaService, and the free
// functions that build the metadata map and the playback status.
class tst_Mpris : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void tapFollowsTheChannel_data();
    void tapFollowsTheChannel();
    void tapPassesRepliesThrough();
    void metadata_data();
    void metadata();
};

// Each row sends a list of commands through the tap and gives the URI and serial it should hold
// afterwards. The serial counts the opens the service accepted: "next track" reaches 2, while
// "closed" keeps 1 but clears the URI.
void tst_Mpris::tapFollowsTheChannel_data() {
    QTest::addColumn<QStringList>("commands");
    QTest::addColumn<bool>("playable");
    QTest::addColumn<QString>("uri");
    QTest::addColumn<int>("serial");

    // The percent-encoded blank stays encoded in the expected URI, so the tap stores the file URI
    // as the command wrote it.
    const QString open = QStringLiteral("open file:///m/a%20b.wav type mpegvideo alias mp3play");
    const QString openOther = QStringLiteral("open file:///m/c.mp3 type mpegvideo alias mp3play");
    const QString close = QStringLiteral("close all");
    QTest::newRow("nothing opened") << QStringList{close} << true << QString() << 0;
    QTest::newRow("opened") << QStringList{open} << true << "file:///m/a%20b.wav" << 1;
    // With filesPlayable false the fake refuses the open, and the tap notes nothing, so the serial
    // stays 0.
    QTest::newRow("refused open notes nothing") << QStringList{open} << false << QString() << 0;
    QTest::newRow("closed") << QStringList{open, close} << true << QString() << 1;
    QTest::newRow("next track") << QStringList{open, close, openOther} << true << "file:///m/c.mp3"
                                << 2;
    // An open while one is open fails in the service; the first file is still the one playing.
    QTest::newRow("open over an open one")
        << QStringList{open, openOther} << true << "file:///m/a%20b.wav" << 1;
    // Commands other than open and close leave both the URI and the serial untouched.
    QTest::newRow("play, stop and status leave it")
        << QStringList{open, QStringLiteral("play mp3play"), QStringLiteral("stop mp3play"),
                       QStringLiteral("status mp3play mode")}
        << true << "file:///m/a%20b.wav" << 1;
}

// Besides the tap's state, this checks that every command reaches the service unchanged and in
// order.
void tst_Mpris::tapFollowsTheChannel() {
    QFETCH(QStringList, commands);
    QFETCH(bool, playable);
    QFETCH(QString, uri);
    QFETCH(int, serial);
    FakeMediaService service;
    service.filesPlayable = playable;
    OpenedTrackTap tap(service);
    // No reply buffer: a null string and a length of 0.
    for (const QString& c : commands)
        tap.mciSendString(c, nullptr, 0);
    QCOMPARE(service.commands, commands);
    QCOMPARE(tap.uri(), uri);
    QCOMPARE(tap.serial(), quint64(serial));
}

// Return codes, device IDs and replies all come from the fake service: ID 0 before the alias is
// opened and non-zero after it.
void tst_Mpris::tapPassesRepliesThrough() {
    FakeMediaService service;
    OpenedTrackTap tap(service);
    QCOMPARE(tap.mciGetDeviceID(QStringLiteral("mp3play")), 0);
    QCOMPARE(tap.mciSendString(QStringLiteral("open file:///m/a.wav type mpegvideo alias mp3play"),
                               nullptr, 0),
             int(tunegrid::MediaOk));
    QVERIFY(tap.mciGetDeviceID(QStringLiteral("mp3play")) != 0);
    QString mode;
    QCOMPARE(tap.mciSendString(QStringLiteral("status mp3play mode"), &mode, 32),
             int(tunegrid::MediaOk));
    QCOMPARE(mode, QStringLiteral("playing"));
    // An unknown command's error code also reaches the caller unchanged.
    QCOMPARE(tap.mciSendString(QStringLiteral("bogus"), nullptr, 0),
             int(tunegrid::MediaUnknownCommand));
}

// A track id built from serial 7 only appears when the player is playing and has a file; every
// other case gets kNoTrack.
void tst_Mpris::metadata_data() {
    QTest::addColumn<bool>("playing");
    QTest::addColumn<QString>("uri");
    QTest::addColumn<QString>("trackId");
    QTest::addColumn<QString>("status");
    const QString noTrack = QLatin1String(tunegrid::mpris::kNoTrack);
    QTest::newRow("playing") << true << "file:///m/a.wav"
                             << "/org/mpris/MediaPlayer2/tunegrid/track/7"
                             << "Playing";
    QTest::newRow("stopped, file still open") << false << "file:///m/a.wav" << noTrack << "Stopped";
    QTest::newRow("playing state without a file") << true << QString() << noTrack << "Playing";
}

// A named track carries three entries (track id, title and URL); kNoTrack carries only the id. The
// status depends on `playing` alone, so a playing state without a file still reads "Playing".
void tst_Mpris::metadata() {
    QFETCH(bool, playing);
    QFETCH(QString, uri);
    QFETCH(QString, trackId);
    QFETCH(QString, status);
    const QVariantMap map =
        tunegrid::mpris::metadata(playing, 7, QStringLiteral("Blue in Green"), uri);
    QCOMPARE(map.value(QStringLiteral("mpris:trackid")).value<QDBusObjectPath>().path(), trackId);
    const bool named = trackId != QLatin1String(tunegrid::mpris::kNoTrack);
    QCOMPARE(map.value(QStringLiteral("xesam:title")).toString(),
             named ? QStringLiteral("Blue in Green") : QString());
    QCOMPARE(map.value(QStringLiteral("xesam:url")).toString(), named ? uri : QString());
    QCOMPARE(map.size(), named ? 3 : 1);
    QCOMPARE(tunegrid::mpris::playbackStatus(playing), status);
}

QTEST_GUILESS_MAIN(tst_Mpris)
#include "tst_mpris.moc"
