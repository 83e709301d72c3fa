// When the outputs need not be tried at all: only where no sound server, no sound device and no
// configuration that could make one up is there. Each case is a made-up machine in a temporary
// folder (its /dev, /dev/shm, ALSA configuration, home, PATH and runtime folder).
#include "playback/AudioOutputPresence.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <map>
#include <string>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace tunegrid;
using Env = std::map<std::string, std::string>;

Q_DECLARE_METATYPE(Env)

class TestAudioOutputPresence : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void mayOpen_data();
    void mayOpen();
};

// Each row is one made-up machine: `env` adds to or overrides the variables mayOpen always sets,
// `made` lists what is created in it, `pulse` is the answer pulseServerMayAnswer must give and
// `any` the one audioOutputMayOpen must give; wherever `pulse` is true, `any` is true too.
void TestAudioOutputPresence::mayOpen_data() {
    QTest::addColumn<Env>("env");          // "@" stands for the machine's folder
    QTest::addColumn<QStringList>("made"); // under the machine's folder; "s:" a listening
                                           // socket, "x:" a program, "d:" a folder
    QTest::addColumn<bool>("pulse");
    QTest::addColumn<bool>("any");

    QTest::newRow("nothing at all") << Env{} << QStringList{} << false << false;
    QTest::newRow("PipeWire's socket") << Env{} << QStringList{"s:run/pipewire-0"} << true << true;
    QTest::newRow("PulseAudio's socket")
        << Env{} << QStringList{"s:run/pulse/native"} << true << true;
    // Untagged entries become plain files, so only a listening socket at these paths turns either
    // answer true.
    QTest::newRow("a file where the socket would be")
        << Env{} << QStringList{"run/pipewire-0", "run/pulse/native"} << false << false;
    QTest::newRow("server over the network")
        << Env{{"PULSE_SERVER", "tcp:studio.local:4713"}} << QStringList{} << true << true;
    // The unix entry names a socket that is missing, yet the tcp6 address after it is enough for
    // true.
    QTest::newRow("server list with a network address after a socket")
        << Env{{"PULSE_SERVER", "unix:@/none {abc}tcp6:[::1]"}} << QStringList{} << true << true;
    QTest::newRow("server named by a socket that is not there")
        << Env{{"PULSE_SERVER", "unix:@/none"}} << QStringList{} << false << false;
    QTest::newRow("a PulseAudio the client may start")
        << Env{} << QStringList{"x:bin/pulseaudio"} << true << true;
    // Made without the "x:" tag, so it lacks the execute bit that row "x:bin/pulseaudio" gives it.
    QTest::newRow("pulseaudio that cannot be run")
        << Env{} << QStringList{"bin/pulseaudio"} << false << false;
    QTest::newRow("ALSA device") << Env{} << QStringList{"dev/snd/pcmC0D0p"} << false << true;
    QTest::newRow("empty ALSA folder") << Env{} << QStringList{"d:dev/snd"} << false << false;
    QTest::newRow("OSS device") << Env{} << QStringList{"dev/dsp"} << false << true;
    QTest::newRow("ALSA configuration of the machine")
        << Env{} << QStringList{"etc/asound.conf"} << false << true;
    QTest::newRow("ALSA configuration of the user")
        << Env{} << QStringList{"home/.asoundrc"} << false << true;
    // The named file is never created; the variable alone makes `any` true.
    QTest::newRow("ALSA configuration named")
        << Env{{"ALSA_CONFIG_PATH", "@/elsewhere.conf"}} << QStringList{} << false << true;
    QTest::newRow("JACK2 server") << Env{} << QStringList{"s:shm/jack_default_1000_0"} << false
                                  << true;
    QTest::newRow("JACK1 server") << Env{} << QStringList{"d:shm/jack-1000"} << false << true;
    // Unlike the "jack-1000" folder, a "jack_db" folder gives false for both.
    QTest::newRow("what JACK's client library leaves without a server")
        << Env{} << QStringList{"d:shm/jack_db-1000"} << false << false;
}

void TestAudioOutputPresence::mayOpen() {
    QFETCH(Env, env);
    QFETCH(QStringList, made);
    QFETCH(bool, pulse);
    QFETCH(bool, any);

    QTemporaryDir machine;
    QVERIFY(machine.isValid());
    const QString root = machine.path();
    // Made before any row's entries, so HOME, PATH, XDG_RUNTIME_DIR and the places below name
    // existing folders even for the row with nothing in it.
    for (const QString folder : {"dev", "shm", "etc", "home", "bin", "run"})
        QVERIFY(QDir(root).mkpath(folder));
    std::vector<int> sockets;
    for (QString path : made) {
        // A prefix counts only when the second character is ':' and more follows:
        // "s:run/pulse/native" gives kind "s:" and the path root/run/pulse/native, while
        // "run/pipewire-0" has no kind and becomes a plain file.
        const QString kind = path.size() > 2 && path[1] == ':' ? path.left(2) : QString();
        path = root + '/' + path.mid(kind.size());
        // The parent comes first so that deep entries such as dev/snd/pcmC0D0p can be made.
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        if (kind == "d:") {
            QVERIFY(QDir().mkpath(path));
        } else if (kind == "s:") {
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            QVERIFY(fd >= 0);
            sockets.push_back(fd);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            // At most one byte short of sun_path is copied, so the zero-initialised address keeps
            // a terminating NUL.
            path.toStdString().copy(address.sun_path, sizeof address.sun_path - 1);
            QVERIFY(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0);
            // The descriptor stays open in `sockets` until both answers are checked, then is
            // closed at the end.
            QVERIFY(::listen(fd, 1) == 0);
        } else {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            if (kind == "x:")
                QVERIFY(file.setPermissions(QFile::ReadOwner | QFile::ExeOwner));
        }
    }

    const std::string base = root.toStdString();
    Env full = {
        {"XDG_RUNTIME_DIR", base + "/run"}, {"HOME", base + "/home"}, {"PATH", base + "/bin"}};
    for (auto [name, value] : env) {
        // Every '@' is replaced, so "@/elsewhere.conf" becomes the machine's folder followed by
        // "/elsewhere.conf".
        for (std::size_t at; (at = value.find('@')) != std::string::npos;)
            value.replace(at, 1, base);
        full[name] = value;
    }
    // Answers only from `full`; a name not in it gives nullptr, as an unset variable would.
    const EnvReader reader = [&full](const char* name) -> const char* {
        const auto it = full.find(name);
        // The c_str pointer stays valid because `full` is neither changed nor destroyed until both
        // checks are done.
        return it == full.end() ? nullptr : it->second.c_str();
    };
    const AudioOutputPlaces places{base + "/dev", base + "/shm", base + "/etc/asound.conf"};
    // Worked out once and passed to both checks, so they judge the same list of server sockets.
    const std::vector<std::string> serverSockets = soundServerSockets(reader);

    QCOMPARE(pulseServerMayAnswer(reader, serverSockets), pulse);
    QCOMPARE(audioOutputMayOpen(reader, serverSockets, places), any);
    for (int fd : sockets)
        ::close(fd);
}

QTEST_GUILESS_MAIN(TestAudioOutputPresence)
#include "tst_audiooutputpresence.moc"
