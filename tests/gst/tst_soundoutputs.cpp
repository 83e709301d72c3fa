// The outputs of a real sound server (run under tests/e2e/lib/sound_server.sh, which starts a
// private one; skipped where none runs): the list follows sinks as they come and go, the devices'
// tracks and pre-listen land on the sinks chosen for them, a stopped pre-listen leaves no stream
// behind, and when a sink goes the devices' track moves to the default while pre-listen ends
// rather than being heard there.
#include "TestAudio.h"

#include "playback/BlankFreePath.h"
#include "playback/OutputDevices.h"
#include "playback/gst/GstMediaEngine.h"
#include "playback/gst/GstOutputDevices.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

#include <csignal>
#include <sys/types.h>

using namespace tunegrid;

namespace {

const QString kAlias = QStringLiteral("mp3play");
constexpr int kDeadlineMs = 15000;

// What pactl prints, or nothing when it failed.
std::optional<QString> pactl(const QStringList& arguments) {
    QProcess p;
    p.start(QStringLiteral("pactl"), arguments);
    if (!p.waitForFinished(10000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return std::nullopt;
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The server's default sink, as sound_server.sh names it.
QString defaultSink() {
    return qEnvironmentVariable("SOUND_SERVER_SINK", QStringLiteral("tunegrid_test"));
}

// A null sink of the server's for as long as it lives (or until it is taken away).
class NullSink {
public:
    NullSink(const QString& name, const QString& description) {
        const auto out =
            pactl({QStringLiteral("load-module"), QStringLiteral("module-null-sink"),
                   QStringLiteral("sink_name=") + name,
                   QStringLiteral("sink_properties=device.description=") + description});
        if (out)
            module_ = out->trimmed();
    }
    ~NullSink() { remove(); }
    bool loaded() const { return !module_.isEmpty(); }
    bool remove() {
        return !module_.isEmpty() &&
               pactl({QStringLiteral("unload-module"), std::exchange(module_, QString())});
    }

private:
    QString module_;
};

// One of this process's streams on the server: the index of the sink it plays on, and its node.
struct OurStream {
    QString sink;
    QString node;
};

// This process's streams, nothing when pactl failed.
std::optional<QList<OurStream>> ourStreamList() {
    const auto inputs = pactl({QStringLiteral("list"), QStringLiteral("sink-inputs")});
    if (!inputs)
        return std::nullopt;
    const QString pid = QString::number(QCoreApplication::applicationPid());
    static const QRegularExpression node(QStringLiteral("^object\\.id = \"(\\d+)\"$"));
    QList<OurStream> ours;
    OurStream stream;
    bool mine = false;
    const auto flush = [&] {
        if (std::exchange(mine, false))
            ours << stream;
        stream = {};
    };
    for (const QString& raw : inputs->split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        if (line.startsWith(QLatin1String("Sink Input #")))
            flush();
        else if (line.startsWith(QLatin1String("Sink: ")))
            stream.sink = line.mid(6);
        else if (const auto match = node.match(line); match.hasMatch())
            stream.node = match.captured(1);
        else if (line == QStringLiteral("application.process.id = \"%1\"").arg(pid))
            mine = true;
    }
    flush();
    return ours;
}

// The server's nodes of this process's streams.
QStringList ourStreamNodes() {
    QStringList nodes;
    for (const OurStream& stream : ourStreamList().value_or(QList<OurStream>{}))
        nodes << stream.node;
    return nodes;
}

// The sinks this process's streams play on, by name, sorted.
QStringList ourStreams() {
    const auto sinks =
        pactl({QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("sinks")});
    const auto streams = ourStreamList();
    if (!sinks || !streams)
        return {QStringLiteral("(pactl failed)")};
    QHash<QString, QString> names;
    for (const QString& line : sinks->split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList fields = line.split(QLatin1Char('\t'));
        if (fields.size() > 1)
            names[fields[0]] = fields[1];
    }
    QStringList ours;
    for (const OurStream& stream : *streams)
        ours << names.value(stream.sink, stream.sink);
    ours.sort();
    return ours;
}

// A sound server of the test's own, in a folder of its own, started and ended by it: one that
// comes and goes while a list watches.
class OwnServer {
public:
    explicit OwnServer(QString home) : home_(std::move(home)) {}
    ~OwnServer() { stop(); }
    bool start() {
        const QString lib = QStringLiteral(TUNEGRID_E2E_LIB);
        QProcess bash;
        bash.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        bash.start(QStringLiteral("bash"),
                   {QStringLiteral("-c"),
                    QStringLiteral(". \"$1/common.sh\"; . \"$1/sound_server.sh\"; "
                                   "sound_server_env \"$2\"; sound_server_start >&2 && "
                                   "echo \"${sound_server_pids[@]}\""),
                    QStringLiteral("bash"), lib, home_});
        if (!bash.waitForFinished(60000) || bash.exitCode() != 0)
            return false;
        for (const QString& pid : QString::fromUtf8(bash.readAllStandardOutput())
                                      .split(QLatin1Char(' '), Qt::SkipEmptyParts))
            pids_ << pid.trimmed().toInt();
        return !pids_.isEmpty();
    }
    // Ends what it started, as a crash does (`signal` SIGKILL) or as a desktop session does
    // at its end (SIGTERM); waits until it is gone.
    void stop(int signal = SIGTERM) {
        for (const int pid : std::exchange(pids_, {})) {
            ::kill(pid, signal);
            QElapsedTimer waited;
            waited.start();
            while (::kill(pid, 0) == 0 && waited.elapsed() < 5000)
                QTest::qWait(20);
        }
    }

private:
    const QString home_;
    QList<int> pids_;
};

// Points this process at another place for its sound server, until it goes.
class ServerPlace {
public:
    explicit ServerPlace(const QString& runtimeDir) : before_(qgetenv("XDG_RUNTIME_DIR")) {
        QDir().mkpath(runtimeDir);
        QFile::setPermissions(runtimeDir, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                              QFileDevice::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", runtimeDir.toUtf8());
    }
    ~ServerPlace() { qputenv("XDG_RUNTIME_DIR", before_); }

private:
    const QByteArray before_;
};

// Waits, looking every 50 ms, until our streams are `wanted`; false, with what they were last,
// when they never were within the deadline.
bool streamsBecome(const QStringList& wanted, QString* last) {
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        const QStringList now = ourStreams();
        if (now == wanted)
            return true;
        if (waited.elapsed() > kDeadlineMs) {
            *last =
                now.join(QLatin1Char(',')) + QStringLiteral(" after %1 ms").arg(waited.elapsed());
            return false;
        }
        QTest::qWait(50);
    }
}

#define VERIFY_STREAMS(...)                                                                        \
    do {                                                                                           \
        QString last;                                                                              \
        QVERIFY2(streamsBecome(QStringList{__VA_ARGS__}, &last), qPrintable(last));                \
    } while (false)

bool hasDevice(const OutputDevices& list, const QString& name, const QString& description) {
    return list.devices().contains(OutputDevice{name, description});
}

bool namesDevice(const OutputDevices& list, const QString& name) {
    const QList<OutputDevice> devices = list.devices();
    return std::any_of(devices.begin(), devices.end(),
                       [&name](const OutputDevice& d) { return d.name == name; });
}

} // namespace

class TestSoundOutputs : public QObject {
    Q_OBJECT

private:
    QTemporaryDir dir_;
    QString long_;
    QString check_;
    QString short_;

    bool open(MediaEngine& engine) {
        return engine.open(kAlias, blankFreePath(long_), long_) == MediaOk &&
               engine.play(kAlias) == MediaOk;
    }

private Q_SLOTS:
    void initTestCase() {
        if (!pactl({QStringLiteral("info")}))
            QSKIP("no sound server answers here: run under tests/e2e/lib/sound_server.sh");
        QVERIFY(dir_.isValid());
        long_ = dir_.filePath(QStringLiteral("long.wav"));
        check_ = dir_.filePath(QStringLiteral("check.wav"));
        QVERIFY(testaudio::makeSineWave(long_, 30, 440, 0.3, 2, 48000));
        QVERIFY(testaudio::makeSineWave(check_, 30, 1000, 0.3, 2, 48000));
        short_ = dir_.filePath(QStringLiteral("short.wav"));
        QVERIFY(testaudio::makeSineWave(short_, 1.5, 700, 0.3, 2, 48000));
    }

    // Sinks by name and description as they come and go; their monitors are no outputs.
    void theListFollowsTheServer() {
        const std::unique_ptr<OutputDevices> list = createGstOutputDevices();
        QVERIFY(!list->known());
        QVERIFY(list->devices().isEmpty());
        list->start();
        QTRY_VERIFY_WITH_TIMEOUT(list->known(), kDeadlineMs);
        QTRY_VERIFY_WITH_TIMEOUT(namesDevice(*list, defaultSink()), kDeadlineMs);
        NullSink room(QStringLiteral("room"), QStringLiteral("Room"));
        NullSink phones(QStringLiteral("phones"), QStringLiteral("Phones"));
        QVERIFY(room.loaded() && phones.loaded());
        QTRY_VERIFY_WITH_TIMEOUT(
            hasDevice(*list, QStringLiteral("room"), QStringLiteral("Room")) &&
                hasDevice(*list, QStringLiteral("phones"), QStringLiteral("Phones")),
            kDeadlineMs);
        for (const OutputDevice& d : list->devices())
            QVERIFY2(!d.name.endsWith(QLatin1String(".monitor")), qPrintable(d.name));
        QVERIFY(phones.remove());
        QTRY_VERIFY_WITH_TIMEOUT(!namesDevice(*list, QStringLiteral("phones")), kDeadlineMs);
        QVERIFY(hasDevice(*list, QStringLiteral("room"), QStringLiteral("Room")));
    }

    // The track sounding stays where it is when another output is chosen; the next one opens
    // there. Pre-listen sounds on its own output only, and leaves nothing there once stopped.
    void streamsLandOnTheirOutputs() {
        NullSink room(QStringLiteral("room"), QStringLiteral("Room"));
        NullSink phones(QStringLiteral("phones"), QStringLiteral("Phones"));
        QVERIFY(room.loaded() && phones.loaded());
        const std::unique_ptr<MediaEngine> engine = createGstMediaEngine();
        QVERIFY(open(*engine));
        VERIFY_STREAMS(defaultSink());
        engine->setOutputDevice(QStringLiteral("room"));
        QTest::qWait(300);
        QCOMPARE(ourStreams(), QStringList{defaultSink()});
        QCOMPARE(engine->closeAll(), int(MediaOk));
        QVERIFY(open(*engine));
        VERIFY_STREAMS(QStringLiteral("room"));

        engine->setPreListenOutput(QStringLiteral("phones"));
        QCOMPARE(engine->preListen(blankFreePath(check_), check_, {}), int(MediaOk));
        const QStringList both{QStringLiteral("phones"), QStringLiteral("room")};
        VERIFY_STREAMS(both);
        engine->stopPreListen();
        VERIFY_STREAMS(QStringLiteral("room"));
        QCOMPARE(engine->mode(kAlias), std::optional(MediaMode::Playing));
    }

    // A track named to follow is not handed to a stream on the output that was chosen before:
    // it opens on the one chosen now, after the gap of a new stream.
    void aNewOutputTakesTheNextTrack() {
        NullSink room(QStringLiteral("room"), QStringLiteral("Room"));
        QVERIFY(room.loaded());
        const std::unique_ptr<MediaEngine> engine = createGstMediaEngine();
        QCOMPARE(engine->open(kAlias, blankFreePath(short_), short_), int(MediaOk));
        QCOMPARE(engine->play(kAlias), int(MediaOk));
        engine->prepareNext(blankFreePath(long_));
        VERIFY_STREAMS(defaultSink());
        engine->setOutputDevice(QStringLiteral("room"));
        QTRY_VERIFY_WITH_TIMEOUT(engine->mode(kAlias) == MediaMode::Stopped, kDeadlineMs);
        QCOMPARE(engine->closeAll(), int(MediaOk));
        QVERIFY(open(*engine));
        VERIFY_STREAMS(QStringLiteral("room"));
    }

    // Where pre-listen's sink goes, or is not there at all, the server does not move it to the
    // default: it ends. The devices' track goes on in the room.
    void preListenIsNeverHeardOnTheDefault_data() {
        QTest::addColumn<bool>("sinkGoesWhilePlaying");
        QTest::newRow("its sink goes while it plays") << true;
        QTest::newRow("its sink is not there") << false;
    }
    void preListenIsNeverHeardOnTheDefault() {
        QFETCH(bool, sinkGoesWhilePlaying);
        NullSink room(QStringLiteral("room"), QStringLiteral("Room"));
        NullSink phones(QStringLiteral("phones"), QStringLiteral("Phones"));
        QVERIFY(room.loaded() && phones.loaded());
        if (!sinkGoesWhilePlaying)
            QVERIFY(phones.remove());
        const std::unique_ptr<MediaEngine> engine = createGstMediaEngine();
        engine->setOutputDevice(QStringLiteral("room"));
        engine->setPreListenOutput(QStringLiteral("phones"));
        QVERIFY(open(*engine));
        QCOMPARE(engine->preListen(blankFreePath(check_), check_, {}), int(MediaOk));
        if (sinkGoesWhilePlaying) {
            const QStringList both{QStringLiteral("phones"), QStringLiteral("room")};
            VERIFY_STREAMS(both);
            QVERIFY(phones.remove());
        }
        QTRY_VERIFY_WITH_TIMEOUT(!engine->preListenPositionMs(), kDeadlineMs);
        // Looked at for a while: nothing of ours ever reaches the default. The stream the sink
        // asks the server's formats with may show for a moment, linked nowhere.
        for (int look = 0; look < 10; ++look) {
            const QStringList now = ourStreams();
            QVERIFY2(!now.contains(defaultSink()) && now.contains(QStringLiteral("room")),
                     qPrintable(now.join(QLatin1Char(','))));
            QTest::qWait(100);
        }
        VERIFY_STREAMS(QStringLiteral("room"));
        QCOMPARE(engine->mode(kAlias), std::optional(MediaMode::Playing));
    }

    // The devices' track plays on where its stream on the chosen sink ends: at the default when
    // the sink goes (the server moves the stream there or, where the stream failed in the
    // move, the track is opened there again), in the room again when the server ends the stream
    // itself, and at the default when the room it is opened on again is gone while still chosen
    // (the routing has not let go of it yet). It goes on from where it was, not from its start.
    void theTrackMovesToTheDefaultWhenItsSinkGoes_data() {
        QTest::addColumn<bool>("sinkGoes");
        QTest::addColumn<bool>("streamEnds");
        QTest::newRow("its sink goes") << true << false;
        QTest::newRow("the server ends its stream") << false << true;
        QTest::newRow("the server ends its stream after its sink went") << true << true;
    }
    void theTrackMovesToTheDefaultWhenItsSinkGoes() {
        QFETCH(bool, sinkGoes);
        QFETCH(bool, streamEnds);
        NullSink room(QStringLiteral("room"), QStringLiteral("Room"));
        QVERIFY(room.loaded());
        const std::unique_ptr<MediaEngine> engine = createGstMediaEngine();
        engine->setOutputDevice(QStringLiteral("room"));
        QVERIFY(open(*engine));
        VERIFY_STREAMS(QStringLiteral("room"));
        QTRY_VERIFY_WITH_TIMEOUT(engine->positionMs(kAlias).value_or(0) > 300, kDeadlineMs);
        const qint64 before = *engine->positionMs(kAlias);
        if (sinkGoes) {
            QVERIFY(room.remove());
            VERIFY_STREAMS(defaultSink());
        }
        if (streamEnds) {
            const QStringList streams = ourStreamNodes();
            QCOMPARE(streams.size(), 1);
            QCOMPARE(QProcess::execute(QStringLiteral("pw-cli"),
                                       {QStringLiteral("destroy"), streams.first()}),
                     0);
            QTRY_VERIFY_WITH_TIMEOUT(!ourStreamNodes().contains(streams.first()), kDeadlineMs);
            VERIFY_STREAMS(sinkGoes ? defaultSink() : QStringLiteral("room"));
        }
        QCOMPARE(engine->mode(kAlias), std::optional(MediaMode::Playing));
        // Watched all along: never back before where it was when its stream ended.
        QElapsedTimer watched;
        watched.start();
        qint64 later = -1;
        while ((later = engine->positionMs(kAlias).value_or(-1)) < before + 1000 &&
               watched.elapsed() < kDeadlineMs) {
            QVERIFY2(later >= before, qPrintable(QStringLiteral("%1 ms, %2 ms before the stream "
                                                                "ended")
                                                     .arg(later)
                                                     .arg(before)));
            QTest::qWait(20);
        }
        QVERIFY2(later >= before + 1000, qPrintable(QString::number(later)));
        QTRY_VERIFY_WITH_TIMEOUT(engine->positionMs(kAlias).value_or(0) > later + 300, kDeadlineMs);
        QCOMPARE(engine->mode(kAlias), std::optional(MediaMode::Playing));
    }

    // A sink that went and came back: once chosen again, the next track opens there, also on
    // the player whose stream the server had moved to the default.
    void theNextTrackPlaysOnASinkThatCameBack() {
        auto room = std::make_unique<NullSink>(QStringLiteral("room"), QStringLiteral("Room"));
        QVERIFY(room->loaded());
        const std::unique_ptr<MediaEngine> engine = createGstMediaEngine();
        engine->setOutputDevice(QStringLiteral("room"));
        QVERIFY(open(*engine));
        QTRY_COMPARE_WITH_TIMEOUT(ourStreams(), QStringList{QStringLiteral("room")}, kDeadlineMs);
        QVERIFY(room->remove());
        engine->setOutputDevice(QString());
        QTRY_COMPARE_WITH_TIMEOUT(ourStreams(), QStringList{defaultSink()}, kDeadlineMs);
        room = std::make_unique<NullSink>(QStringLiteral("room"), QStringLiteral("Room"));
        QVERIFY(room->loaded());
        engine->setOutputDevice(QStringLiteral("room"));
        QCOMPARE(engine->closeAll(), int(MediaOk));
        QVERIFY(open(*engine));
        QTRY_COMPARE_WITH_TIMEOUT(ourStreams(), QStringList{QStringLiteral("room")}, kDeadlineMs);
    }

    // Where no server runs the list is unknown, empty and quiet; a server that comes up is
    // read, one that goes leaves the list empty, and one that comes back is read again.
    void theListFollowsAServerThatComesAndGoes() {
        QTemporaryDir home;
        QVERIFY(home.isValid());
        const ServerPlace place(home.filePath(QStringLiteral("run")));
        OwnServer server(home.path());
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
        const std::unique_ptr<OutputDevices> list = createGstOutputDevices();
        QSignalSpy changed(list.get(), &OutputDevices::changed);
        list->start();
        QTest::qWait(1000);
        QVERIFY(!list->known());
        QVERIFY(list->devices().isEmpty());
        QCOMPARE(changed.count(), 0);

        QVERIFY2(server.start(), "the test's own sound server did not start");
        QTRY_VERIFY_WITH_TIMEOUT(namesDevice(*list, defaultSink()), kDeadlineMs);
        QVERIFY(list->known());
        server.stop(SIGTERM);
        QTRY_VERIFY_WITH_TIMEOUT(list->devices().isEmpty(), kDeadlineMs);
        QVERIFY(list->known());
        // A crash leaves its socket behind, and nothing tells that it went; when it comes back
        // the list is read anew.
        QVERIFY2(server.start(), "the test's own sound server did not start again");
        QTRY_VERIFY_WITH_TIMEOUT(namesDevice(*list, defaultSink()), kDeadlineMs);
        server.stop(SIGKILL);
        QVERIFY2(server.start(), "the test's own sound server did not come back");
        NullSink room(QStringLiteral("room"), QStringLiteral("Room"));
        QVERIFY(room.loaded());
        QTRY_VERIFY_WITH_TIMEOUT(hasDevice(*list, QStringLiteral("room"), QStringLiteral("Room")),
                                 kDeadlineMs);
    }
};

QTEST_GUILESS_MAIN(TestSoundOutputs)
#include "tst_soundoutputs.moc"
