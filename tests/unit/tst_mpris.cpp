// What the desktop's player controls are told and may do: the open file noted on its way to the
// media service, the status, metadata and changes built from the player's state, and the player
// interface over the whole program (offscreen, a recording media service): pause and play, the
// volume knob, the time played, and nothing read or changed once the window has shut down.
#include "ActiveApplication.h"
#include "FakeMediaEngine.h"
#include "desktop/MprisAdaptors.h"
#include "desktop/MprisControl.h"
#include "desktop/MprisWindowControl.h"
#include "desktop/WindowControl.h"
#include "playback/MciCommands.h"
#include "playback/OpenedTrackTap.h"
#include "playback/Volume.h"

#include <QDBusObjectPath>
#include <QTest>

#include <cmath>
#include <limits>

using tunegrid::OpenedTrackTap;
using tunegrid::mpris::PlayerState;
using tunegrid::mpris::Status;

namespace {

// A state in words: its status, then any of sN (serial), tX (title), lN (length in ms) and vN
// (volume), each over a playing track of serial 1, title T, no length known and volume 80.
PlayerState state(const QString& words) {
    // These defaults are the baseline every word overrides; the uri is never changed by any word.
    PlayerState s;
    s.serial = 1;
    s.title = QStringLiteral("T");
    s.uri = QStringLiteral("file:///m/t.wav");
    s.volume = 80;
    // Words are split on single spaces, and unknown words are ignored. The status words are tested
    // before the prefixes, so "stopped" is not read as a serial starting with 's'. For example,
    // "stopped tU s4" gives a stopped state titled U with serial 4.
    for (const QString& w : words.split(' ')) {
        if (w == "playing")
            s.status = Status::Playing;
        else if (w == "paused")
            s.status = Status::Paused;
        else if (w == "stopped")
            s.status = Status::Stopped;
        else if (w.startsWith('s'))
            s.serial = w.mid(1).toULongLong();
        else if (w.startsWith('t'))
            s.title = w.mid(1);
        else if (w.startsWith('l'))
            s.lengthMs = w.mid(1).toLongLong();
        else if (w.startsWith('v'))
            s.volume = w.mid(1).toInt();
    }
    return s;
}

// The program with a track of its own and the player interface on it, as the bus would reach
// it (the bus itself is left out: the end-to-end test has it).
struct Player : ActiveApplication {
    // The adaptor reads and drives the player only through this control.
    tunegrid::MprisControl& control = app.mprisControl();
    QObject carrier;
    // Counts calls of the callback handed to the adaptor. pauseMethods expects two for each method
    // invoked.
    int announcements = 0;
    // Members are built in declaration order after the ActiveApplication base, so app, control and
    // carrier all exist before the adaptor is made from them.
    tunegrid::MprisPlayerAdaptor* const player =
        new tunegrid::MprisPlayerAdaptor(&carrier, control, [this] { ++announcements; });

    // Cell 0 is described as "Tone" and located at the temporary file, and the volume is 50. This
    // is why volumeFromTheBus first reads 0.5 and the paused or playing metadata title is "Tone".
    Player()
        : ActiveApplication("[Track Description]\nNumber#0=Tone\n[Track Location]\nNumber#0=" +
                            file().toUtf8() + "\n[Playback Options]\nVolume=50\n") {}
    // The static QTemporaryDir lives for the whole run, so every Player gets the same valid path.
    // The one-byte file is written only if it is not already there.
    static QString file() {
        static QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("tone.wav"));
        QFile f(path);
        if (!f.exists() && f.open(QIODevice::WriteOnly))
            f.write("x");
        return path;
    }
    // Brings the program to `state`: "stopped" (nothing opened), "playing" or "paused".
    void bringTo(const QString& state) {
        // "stopped" means nothing is opened at all, so no click is made.
        if (state == "stopped")
            return;
        // A left click on cell 0's track name starts its track. A "paused" state is then reached
        // by pausing that track, and the pause must succeed or the test fails inside the helper.
        controller->cellActions().lblTrackName_MouseDown(0, tunegrid::mouse::kLeft, 0);
        if (state == "paused")
            QVERIFY(controller->transport().pause());
    }
};

// The window as the desktop's player controls see it; notes what they asked of it.
struct FakeWindow : tunegrid::WindowControl {
    // When true, hasShutDown reports the window as gone. The test sets it after building the
    // control.
    bool ended = false;
    // Holds the window requests in the order they arrived.
    QStringList asked;
    bool hasShutDown() const override { return ended; }
    QString playingCaption() const override { return QStringLiteral("Caption"); }
    void bringForward() override { asked << QStringLiteral("bring forward"); }
    void close() override { asked << QStringLiteral("close"); }
};

} // namespace

class tst_Mpris : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void tapFollowsTheChannel_data();
    void tapFollowsTheChannel();
    void tapPassesRepliesThrough();
    void metadata_data();
    void metadata();
    void metadataLength_data();
    void metadataLength();
    void changedProperties_data();
    void changedProperties();
    void volumeScale_data();
    void volumeScale();
    void pauseMethods_data();
    void pauseMethods();
    void volumeFromTheBus_data();
    void volumeFromTheBus();
    void positionIsReadLive();
    void nothingOnceTheWindowHasShutDown_data();
    void nothingOnceTheWindowHasShutDown();
};

// The serial counts the opens the service accepted. A close clears the uri but keeps the serial:
// open, close, then another open gives c.mp3 with serial 2. An open the service refuses, because
// files are not playable, leaves the uri empty and the serial at 0.
void tst_Mpris::tapFollowsTheChannel_data() {
    QTest::addColumn<QStringList>("commands");
    QTest::addColumn<bool>("playable");
    QTest::addColumn<QString>("uri");
    QTest::addColumn<int>("serial");

    // The uri is reported exactly as sent, percent escape included.
    const QString open = QStringLiteral("open file:///m/a%20b.wav type mpegvideo alias mp3play");
    const QString openOther = QStringLiteral("open file:///m/c.mp3 type mpegvideo alias mp3play");
    const QString close = QStringLiteral("close all");
    QTest::newRow("nothing opened") << QStringList{close} << true << QString() << 0;
    QTest::newRow("opened") << QStringList{open} << true << "file:///m/a%20b.wav" << 1;
    QTest::newRow("refused open notes nothing") << QStringList{open} << false << QString() << 0;
    QTest::newRow("closed") << QStringList{open, close} << true << QString() << 1;
    QTest::newRow("next track") << QStringList{open, close, openOther} << true << "file:///m/c.mp3"
                                << 2;
    // An open while one is open fails in the service; the first file is still the one playing.
    QTest::newRow("open over an open one")
        << QStringList{open, openOther} << true << "file:///m/a%20b.wav" << 1;
    QTest::newRow("play, stop and status leave it")
        << QStringList{open, QStringLiteral("play mp3play"), QStringLiteral("stop mp3play"),
                       QStringLiteral("status mp3play mode")}
        << true << "file:///m/a%20b.wav" << 1;
}

// The commands go through MciCommands into the tap, which passes them to the recording engine.
void tst_Mpris::tapFollowsTheChannel() {
    QFETCH(QStringList, commands);
    QFETCH(bool, playable);
    QFETCH(QString, uri);
    QFETCH(int, serial);
    FakeMediaEngine service;
    service.filesPlayable = playable;
    OpenedTrackTap tap(service);
    tunegrid::MciCommands strings(tap);
    for (const QString& c : commands)
        strings.mciSendString(c, nullptr, 0);
    QCOMPARE(service.calls.size(), commands.size()); // each reached the engine
    // Only the verb of the first command is compared.
    QCOMPARE(service.calls.first().section(u' ', 0, 0), commands.first().section(u' ', 0, 0));
    QCOMPARE(tap.uri(), uri);
    QCOMPARE(tap.serial(), quint64(serial));
}

// The device id is 0 before the alias is opened and nonzero after. The status reply comes back
// through the out-string with a 32-character buffer. The fake engine's length of -1 comes back as
// a present value, not as nullopt.
void tst_Mpris::tapPassesRepliesThrough() {
    FakeMediaEngine service;
    OpenedTrackTap tap(service);
    tunegrid::MciCommands strings(tap);
    QCOMPARE(strings.mciGetDeviceID(QStringLiteral("mp3play")), 0);
    QCOMPARE(strings.mciSendString(
                 QStringLiteral("open file:///m/a.wav type mpegvideo alias mp3play"), nullptr, 0),
             int(tunegrid::MediaOk));
    QVERIFY(strings.mciGetDeviceID(QStringLiteral("mp3play")) != 0);
    QString mode;
    QCOMPARE(strings.mciSendString(QStringLiteral("status mp3play mode"), &mode, 32),
             int(tunegrid::MediaOk));
    QCOMPARE(mode, QStringLiteral("playing"));
    QCOMPARE(tap.lengthMs(QStringLiteral("mp3play")), std::optional<qint64>(-1));
}

// The track id ends in the serial, 7 here, only when the player is playing and a uri is known.
// Otherwise it is kNoTrack and the map holds nothing else.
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

// A named track gives exactly three keys: trackid, title and url.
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
    QCOMPARE(tunegrid::mpris::playbackStatus(playing ? Status::Playing : Status::Stopped), status);
    // Paused maps to "Paused" in every row.
    QCOMPARE(tunegrid::mpris::playbackStatus(Status::Paused), QStringLiteral("Paused"));
}

// Lengths go from milliseconds to microseconds: 215000 ms becomes 215000000 µs, and 90000000 ms,
// 25 hours, becomes 90000000000 µs, well past 32 bits. With no track open the key is left out even
// when a length is known.
void tst_Mpris::metadataLength_data() {
    QTest::addColumn<bool>("open");
    QTest::addColumn<qlonglong>("lengthMs"); // -1: unknown
    QTest::addColumn<qlonglong>("length");   // in Metadata, microseconds; -1: absent
    QTest::newRow("known") << true << 215000LL << 215000000LL;
    QTest::newRow("zero") << true << 0LL << 0LL;
    QTest::newRow("longer than a day") << true << 90000000LL << 90000000000LL;
    QTest::newRow("unknown") << true << -1LL << -1LL;
    QTest::newRow("no track") << false << 215000LL << -1LL;
}

// A lengthMs of -1 in the row is passed as nullopt.
void tst_Mpris::metadataLength() {
    QFETCH(bool, open);
    QFETCH(qlonglong, lengthMs);
    QFETCH(qlonglong, length);
    const QVariantMap map =
        tunegrid::mpris::metadata(open, 3, QStringLiteral("T"), QStringLiteral("file:///m/t.wav"),
                                  lengthMs < 0 ? std::nullopt : std::optional<qint64>(lengthMs));
    const QString key = QStringLiteral("mpris:length");
    QCOMPARE(map.contains(key), length >= 0);
    if (length >= 0) {
        QCOMPARE(map.value(key).typeId(), int(QMetaType::LongLong)); // D-Bus "x"
        QCOMPARE(map.value(key).toLongLong(), length);
    }
}

// Expected keys are in QVariantMap's sorted key order. Going between paused and playing changes
// only PlaybackStatus; going to or from stopped changes CanPlay, Metadata and PlaybackStatus. A
// new serial or length while a track is open changes Metadata. A new title or serial while stopped
// changes nothing, and a volume change always reports Volume.
void tst_Mpris::changedProperties_data() {
    QTest::addColumn<QString>("told");
    QTest::addColumn<QString>("now");
    QTest::addColumn<QStringList>("changed");
    using L = QStringList;
    QTest::newRow("nothing") << "playing"
                             << "playing" << L{};
    QTest::newRow("paused") << "playing"
                            << "paused" << L{"PlaybackStatus"};
    QTest::newRow("resumed") << "paused"
                             << "playing" << L{"PlaybackStatus"};
    QTest::newRow("started") << "stopped"
                             << "playing" << L{"CanPlay", "Metadata", "PlaybackStatus"};
    QTest::newRow("stopped while paused")
        << "paused"
        << "stopped" << L{"CanPlay", "Metadata", "PlaybackStatus"};
    QTest::newRow("next track") << "playing"
                                << "playing s2" << L{"Metadata"};
    QTest::newRow("length found") << "paused"
                                  << "paused l5000" << L{"Metadata"};
    QTest::newRow("title while stopped") << "stopped"
                                         << "stopped tU s4" << L{};
    QTest::newRow("knob turned") << "playing"
                                 << "playing v55" << L{"Volume"};
    QTest::newRow("knob turned while stopped") << "stopped"
                                               << "stopped v0" << L{"Volume"};
}

// Beyond the keys, each value is checked: CanPlay is true unless stopped, Metadata equals
// metadata(to), and Volume is the percent over 100, so 55 becomes 0.55.
void tst_Mpris::changedProperties() {
    QFETCH(QString, told);
    QFETCH(QString, now);
    QFETCH(QStringList, changed);
    const PlayerState to = state(now);
    const QVariantMap map = tunegrid::mpris::changedProperties(state(told), to);
    QCOMPARE(map.keys(), changed);
    if (map.contains("PlaybackStatus"))
        QCOMPARE(map.value("PlaybackStatus").toString(),
                 tunegrid::mpris::playbackStatus(to.status));
    if (map.contains("CanPlay"))
        QCOMPARE(map.value("CanPlay").toBool(), to.status != Status::Stopped);
    if (map.contains("Metadata"))
        QCOMPARE(map.value("Metadata").toMap(), tunegrid::mpris::metadata(to));
    if (map.contains("Volume"))
        QCOMPARE(map.value("Volume").toDouble(), to.volume / 100.0);
}

// volumePercent rounds to the nearest percent and clamps to 0–100, so 0.555 gives 56, 0.554 gives
// 55, 1.7 and infinity give 100, and negatives give 0. NaN gives no value, marked -1 in the
// percent column.
void tst_Mpris::volumeScale_data() {
    QTest::addColumn<double>("fraction");
    QTest::addColumn<int>("percent"); // -1: ignored
    const double inf = std::numeric_limits<double>::infinity();
    QTest::newRow("silence") << 0.0 << 0;
    QTest::newRow("full") << 1.0 << 100;
    QTest::newRow("a third") << 0.3 << 30;
    QTest::newRow("rounded up") << 0.555 << 56;
    QTest::newRow("rounded down") << 0.554 << 55;
    QTest::newRow("above full") << 1.7 << 100;
    QTest::newRow("below silence") << -0.2 << 0;
    QTest::newRow("infinity") << inf << 100;
    QTest::newRow("minus infinity") << -inf << 0;
    QTest::newRow("not a number") << std::nan("") << -1;
}

// Every row also checks that volumeFraction then volumePercent gives back 0, 1, 55 and 100
// unchanged.
void tst_Mpris::volumeScale() {
    QFETCH(double, fraction);
    QFETCH(int, percent);
    const std::optional<int> p = tunegrid::mpris::volumePercent(fraction);
    QCOMPARE(p.has_value(), percent >= 0);
    if (p)
        QCOMPARE(*p, percent);
    for (int k : {0, 1, 55, 100})
        QCOMPARE(tunegrid::mpris::volumePercent(tunegrid::mpris::volumeFraction(k)), k);
}

// PlayPause toggles, Play resumes or keeps playing, and Pause pauses or stays paused. With nothing
// open, each of the three leaves the player Stopped.
void tst_Mpris::pauseMethods_data() {
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("after");
    // addRow's format makes one row per method, such as "nothing open, Play".
    for (const char* method : {"PlayPause", "Play", "Pause"})
        QTest::addRow("nothing open, %s", method) << "stopped" << method << "Stopped";
    QTest::newRow("playing, PlayPause") << "playing"
                                        << "PlayPause"
                                        << "Paused";
    QTest::newRow("playing, Play") << "playing"
                                   << "Play"
                                   << "Playing";
    QTest::newRow("playing, Pause") << "playing"
                                    << "Pause"
                                    << "Paused";
    QTest::newRow("paused, PlayPause") << "paused"
                                       << "PlayPause"
                                       << "Playing";
    QTest::newRow("paused, Play") << "paused"
                                  << "Play"
                                  << "Playing";
    QTest::newRow("paused, Pause") << "paused"
                                   << "Pause"
                                   << "Paused";
}

// Each method is invoked by name on the adaptor. canPause reads true in every row, and canPlay
// only once something is open.
void tst_Mpris::pauseMethods() {
    QFETCH(QString, before);
    QFETCH(QString, method);
    QFETCH(QString, after);
    Player p;
    p.bringTo(before);
    QCOMPARE(p.player->canPause(), true);
    QCOMPARE(p.player->canPlay(), before != "stopped");
    const int announced = p.announcements;
    QVERIFY(QMetaObject::invokeMethod(p.player, qPrintable(method)));
    QCOMPARE(p.announcements - announced, 2); // before and after: the change goes out at once
    QCOMPARE(p.player->playbackStatus(), after);
    QCOMPARE(p.controller->transport().isPaused(), after == "Paused");
    QCOMPARE(p.player->canPlay(), after != "Stopped");
    QCOMPARE(p.opens(), before == "stopped" ? 0 : 1); // nothing is started from outside
    const QVariantMap meta = p.player->metadata();
    // A stopped player's metadata carries no title.
    QCOMPARE(meta.value("xesam:title").toString(), after == "Stopped" ? QString() : "Tone");
}

void tst_Mpris::volumeFromTheBus_data() {
    QTest::addColumn<double>("written");
    QTest::addColumn<int>("knob");
    QTest::newRow("a third") << 0.3 << 30;
    QTest::newRow("silence") << 0.0 << 0;
    QTest::newRow("above full") << 2.0 << 100;
    QTest::newRow("not a number: left as it was") << std::nan("") << 50;
}

// A fraction written from outside reaches the transport, the model's saved Playback.Volume and the
// engine gain from volumeGain, all as one percent. NaN leaves the knob at 50.
void tst_Mpris::volumeFromTheBus() {
    QFETCH(double, written);
    QFETCH(int, knob);
    Player p;
    p.bringTo("playing");
    QCOMPARE(p.player->volume(), 0.5);
    p.player->setVolume(written);
    QCOMPARE(p.controller->transport().volume(), knob);
    QCOMPARE(p.model.Playback.Volume, knob);
    QCOMPARE(p.media.gains.last(), tunegrid::volumeGain(knob));
    QCOMPARE(p.player->volume(), knob / 100.0);
    // The knob turned by other hands reads back at once.
    p.controller->transport().stepVolume(-1);
    // One step down lowers the knob by 5, clamped at 0: 30 reads back as 0.25 and 0 stays 0.
    QCOMPARE(p.player->volume(), std::max(0, knob - 5) / 100.0);
}

// The time played is asked of the media service at every read: nothing is kept between two.
void tst_Mpris::positionIsReadLive() {
    // Positions are in microseconds: 1500 ms reads as 1500000. Before anything is open the read is
    // 0, even though the engine offers a position. After the engine's position is cleared the read
    // is also 0. The length appears only once the engine knows one: 4000 ms becomes 4000000.
    Player p;
    p.media.positionNow = 1500;
    QCOMPARE(p.player->position(), 0LL); // nothing open
    p.bringTo("playing");
    QCOMPARE(p.player->position(), 1500000LL);
    p.media.positionNow = 2750;
    QCOMPARE(p.player->position(), 2750000LL);
    QVERIFY(p.controller->transport().pause());
    p.media.positionNow = 2800;
    QCOMPARE(p.player->position(), 2800000LL);
    p.media.positionNow.reset();
    QCOMPARE(p.player->position(), 0LL); // unknown
    QVERIFY(!p.player->metadata().contains("mpris:length"));
    p.media.lengthNow = 4000;
    QCOMPARE(p.player->metadata().value("mpris:length").toLongLong(), 4000000LL);
    p.controller->StopPlaying();
    p.media.positionNow = 3000;
    QCOMPARE(p.player->position(), 0LL); // closed
    QVERIFY(!p.player->metadata().contains("mpris:length"));
}

// Each row builds the same playing program; only the window's shutdown flag differs.
void tst_Mpris::nothingOnceTheWindowHasShutDown_data() {
    QTest::addColumn<bool>("shutDown");
    QTest::newRow("running") << false;
    QTest::newRow("shut down") << true;
}

// After the shutdown the channel may still report a track (the window stopped it, a service
// may lag), the settings file has the knob: nothing is read from the channel, nothing changed.
void tst_Mpris::nothingOnceTheWindowHasShutDown() {
    QFETCH(bool, shutDown);
    Player p;
    p.bringTo("playing");
    p.media.positionNow = 1500;
    p.media.lengthNow = 4000;
    FakeWindow window;
    tunegrid::MprisWindowControl control{window, p.app.channel(), p.controller->transport(),
                                         p.controller->cuePlayer(), p.app.tap()};
    // This is set after the control is built, so the control must check hasShutDown at each call,
    // not once at construction.
    window.ended = shutDown;

    QCOMPARE(control.isPlaying(), !shutDown);
    QCOMPARE(control.positionMs().value_or(-1), shutDown ? -1 : 1500);
    QCOMPARE(control.lengthMs().value_or(-1), shutDown ? -1 : 4000);
    // The title comes from the window's caption in both rows.
    QCOMPARE(control.trackTitle(), QStringLiteral("Caption"));
    QCOMPARE(control.volume(), 50);

    // After shutdown, volume, pause, resume and stop leave the transport and engine as they were.
    // The knob stays 50, and the media stays open.
    control.setVolume(20);
    QCOMPARE(p.controller->transport().volume(), shutDown ? 50 : 20);
    control.pause();
    QCOMPARE(p.controller->transport().isPaused(), !shutDown);
    p.controller->transport().pause(); // paused in both rows from here on
    QCOMPARE(control.isPaused(), !shutDown);
    control.resume();
    QCOMPARE(p.controller->transport().isPaused(), shutDown);
    control.stopPlaying();
    QCOMPARE(p.media.isOpen(), shutDown);
    // After shutdown, raise and quit are not passed on to the window either.
    control.raiseWindow();
    control.quit();
    const QStringList asked{"bring forward", "close"};
    QCOMPARE(window.asked, shutDown ? QStringList() : asked);
}

// Unlike the model tests, an application object is made for the run.
QTEST_MAIN(tst_Mpris)
#include "tst_mpris.moc"
