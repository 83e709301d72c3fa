// Where the sound servers' sockets are looked for, what tells one socket from another, and the
// watch that notices a server appearing, started anew after a kill, or going, in a private
// runtime folder: each makes a look at the outputs due at once, with no click asked for.
#include "playback/AudioOutputChoice.h"
#include "playback/SoundServerWatch.h"

#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <map>
#include <mutex>
#include <string>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace tunegrid;
using Env = std::map<std::string, std::string>;
using Paths = std::vector<std::string>;

Q_DECLARE_METATYPE(Env)
Q_DECLARE_METATYPE(Paths)

namespace {

EnvReader readerOf(const Env& env) {
    return [&env](const char* name) -> const char* {
        const auto it = env.find(name);
        return it == env.end() ? nullptr : it->second.c_str();
    };
}

// A listening socket at `path`, as a server makes it; closed without removing its file, as a
// killed server leaves it.
class ServerSocket {
public:
    explicit ServerSocket(const std::string& path) : fd_(::socket(AF_UNIX, SOCK_STREAM, 0)) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        path.copy(address.sun_path, sizeof address.sun_path - 1);
        bound_ = fd_ >= 0 &&
                 ::bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
                 ::listen(fd_, 1) == 0;
    }
    ~ServerSocket() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    ServerSocket(const ServerSocket&) = delete;
    ServerSocket& operator=(const ServerSocket&) = delete;
    bool bound() const { return bound_; }

private:
    int fd_;
    bool bound_ = false;
};

} // namespace

class TestSoundServerWatch : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void sockets_data() {
        QTest::addColumn<Env>("env");
        QTest::addColumn<Paths>("sockets");
        QTest::newRow("the session's runtime folder")
            << Env{{"XDG_RUNTIME_DIR", "/run/user/7"}}
            << Paths{"/run/user/7/pipewire-0", "/run/user/7/pulse/native"};
        QTest::newRow("no runtime folder") << Env{} << Paths{};
        QTest::newRow("a PipeWire remote by name")
            << Env{{"XDG_RUNTIME_DIR", "/r"}, {"PIPEWIRE_REMOTE", "pw-x"}}
            << Paths{"/r/pw-x", "/r/pulse/native"};
        QTest::newRow("a PipeWire remote by path")
            << Env{{"XDG_RUNTIME_DIR", "/r"}, {"PIPEWIRE_REMOTE", "/s/pw"}}
            << Paths{"/s/pw", "/r/pulse/native"};
        QTest::newRow("PipeWire's own runtime folder")
            << Env{{"XDG_RUNTIME_DIR", "/r"}, {"PIPEWIRE_RUNTIME_DIR", "/p"}}
            << Paths{"/p/pipewire-0", "/r/pulse/native"};
        QTest::newRow("PulseAudio's own runtime folder")
            << Env{{"XDG_RUNTIME_DIR", "/r"}, {"PULSE_RUNTIME_PATH", "/q"}}
            << Paths{"/r/pipewire-0", "/q/native"};
        QTest::newRow("PULSE_SERVER: its sockets, not its network addresses")
            << Env{{"XDG_RUNTIME_DIR", "/r"},
                   {"PULSE_SERVER", " {abc}unix:/a/native tcp:host:4713  /b/native host "}}
            << Paths{"/r/pipewire-0", "/a/native", "/b/native"};
        QTest::newRow("PULSE_SERVER over the network only")
            << Env{{"XDG_RUNTIME_DIR", "/r"}, {"PULSE_SERVER", "tcp:host"}}
            << Paths{"/r/pipewire-0"};
        QTest::newRow("one place named twice")
            << Env{{"XDG_RUNTIME_DIR", "/r"}, {"PULSE_SERVER", "unix:/r/pipewire-0"}}
            << Paths{"/r/pipewire-0"};
    }
    void sockets() {
        QFETCH(Env, env);
        QFETCH(Paths, sockets);
        QCOMPARE(soundServerSockets(readerOf(env)), sockets);
    }

    void marksTellSocketsApart() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const std::string path = dir.filePath("native").toStdString();
        QVERIFY(!markSockets({path})[0].present);
        {
            QFile file(QString::fromStdString(path));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        QVERIFY2(!markSockets({path})[0].present, "a plain file is no server");
        QVERIFY(QFile::remove(QString::fromStdString(path)));
        SocketMark first;
        {
            const ServerSocket server(path);
            QVERIFY(server.bound());
            first = markSockets({path})[0];
            QVERIFY(first.present);
        }
        QCOMPARE(markSockets({path})[0], first); // left behind by a killed server
        // The old socket kept by a second name: the new one cannot reuse its inode.
        const std::string kept = dir.filePath("kept").toStdString();
        QCOMPARE(::link(path.c_str(), kept.c_str()), 0);
        QCOMPARE(::unlink(path.c_str()), 0);
        const ServerSocket again(path);
        QVERIFY(again.bound());
        const SocketMark second = markSockets({path})[0];
        QVERIFY(second.present);
        QVERIFY(second != first);
    }

    // Each place of a socket, also in folders that are only made after the watch began, as a
    // server makes its own folder at its first start. PipeWire's folder is made beforehand, apart
    // from the runtime folder, so that only the socket's own place can tell of it.
    void watchMakesALookDue_data() {
        QTest::addColumn<QString>("pipewireFolder"); // under the runtime folder, or empty
        QTest::addColumn<QString>("pulseFolder");    // under the runtime folder, or empty
        QTest::addColumn<int>("which");              // index of the socket made
        QTest::newRow("PipeWire's socket") << QString() << QString() << 0;
        QTest::newRow("in a folder made later") << QStringLiteral("pw") << QString() << 1;
        QTest::newRow("two folders deep made later")
            << QStringLiteral("pw") << QStringLiteral("a/b") << 1;
    }
    void watchMakesALookDue() {
        QFETCH(QString, pipewireFolder);
        QFETCH(QString, pulseFolder);
        QFETCH(int, which);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        Env env{{"XDG_RUNTIME_DIR", dir.path().toStdString()}};
        if (!pipewireFolder.isEmpty()) {
            QVERIFY(QDir(dir.path()).mkpath(pipewireFolder));
            env["PIPEWIRE_RUNTIME_DIR"] = dir.filePath(pipewireFolder).toStdString();
        }
        if (!pulseFolder.isEmpty())
            env["PULSE_RUNTIME_PATH"] = dir.filePath(pulseFolder).toStdString();
        const Paths sockets = soundServerSockets(readerOf(env));
        QCOMPARE(int(sockets.size()), 2);
        const std::string path = sockets[size_t(which)];

        using namespace std::chrono_literals;
        std::mutex mutex;
        AudioOutputChoice choice(3s);
        choice.serverSeen(markSockets(sockets));
        choice.looked(AudioOutputChoice::Kind::Silent, AudioOutputChoice::Clock::now());
        std::atomic<int> changes = 0;
        SocketMarks lastSeen; // under `mutex`
        const SoundServerWatch watch(sockets, [&] {
            std::lock_guard lock(mutex);
            lastSeen = markSockets(sockets);
            if (choice.serverSeen(lastSeen))
                ++changes;
        });
        QVERIFY(watch.watching());
        const auto lookDue = [&] {
            std::lock_guard lock(mutex);
            return choice.lookDue();
        };
        const auto generation = [&] {
            std::lock_guard lock(mutex);
            return choice.generation();
        };
        const auto looked = [&] {
            std::lock_guard lock(mutex);
            choice.looked(AudioOutputChoice::Kind::Automatic, AudioOutputChoice::Clock::now());
        };
        QVERIFY(!lookDue());
        const AudioOutputChoice::Generation before = generation();

        // The server comes up: its folder, then its socket.
        QVERIFY(QDir().mkpath(QString::fromStdString(path.substr(0, path.rfind('/')))));
        auto server = std::make_unique<ServerSocket>(path);
        QVERIFY(server->bound());
        QTRY_COMPARE_WITH_TIMEOUT(changes.load(), 1, 10000);
        QVERIFY(lookDue());
        QVERIFY(generation() > before);
        looked();
        QVERIFY(!lookDue());

        // Killed, it leaves its socket; started again, it makes a new one in its place.
        server.reset();
        const AudioOutputChoice::Generation killed = generation();
        const std::string kept = dir.filePath("kept").toStdString();
        QCOMPARE(::link(path.c_str(), kept.c_str()), 0);
        QCOMPARE(::unlink(path.c_str()), 0);
        server = std::make_unique<ServerSocket>(path);
        QVERIFY(server->bound());
        // Removed and made in one batch of events or in two: either way a change is seen, and
        // the last sight is of the new socket.
        const auto sawNewSocket = [&] {
            std::lock_guard lock(mutex);
            return lastSeen == markSockets(sockets) && lastSeen[size_t(which)].present;
        };
        QTRY_VERIFY_WITH_TIMEOUT(sawNewSocket(), 10000);
        QVERIFY(lookDue());
        QVERIFY(generation() > killed);
        looked();

        // Stopped, it removes its socket.
        const int beforeStop = changes;
        server.reset();
        QCOMPARE(::unlink(path.c_str()), 0);
        QTRY_COMPARE_WITH_TIMEOUT(changes.load(), beforeStop + 1, 10000);
        QVERIFY(lookDue());
    }
};

QTEST_GUILESS_MAIN(TestSoundServerWatch)
#include "tst_soundserverwatch.moc"
