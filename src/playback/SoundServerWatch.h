#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace tunegrid {

// Where the desktop sound servers of this session listen: PipeWire's socket and that of its
// PulseAudio service (or of PulseAudio itself), as their client libraries find them. `env` reads
// one variable of the environment, null when it is not set. A server reached over the network
// has no file to watch and is left out.
using EnvReader = std::function<const char*(const char*)>;
std::vector<std::string> soundServerSockets(const EnvReader& env);

// What is at one socket's place: a server that starts anew makes a new socket there, even where
// one of a killed server was left behind.
struct SocketMark {
    bool present = false;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t madeNs = 0;
    bool operator==(const SocketMark&) const = default;
};
using SocketMarks = std::vector<SocketMark>;
SocketMarks markSockets(const std::vector<std::string>& paths);

// A thread of its own that tells when something happened at the places of the sockets (made,
// removed, moved; their folders too), so that a sound server that comes up is noticed without
// waiting for a click. `changed` runs on that thread after every such batch and must find out
// itself what changed (markSockets): it may also run when nothing that matters did. A socket
// made after the constructor returns is always told; one made before it is not.
class SoundServerWatch {
public:
    SoundServerWatch(std::vector<std::string> sockets, std::function<void()> changed);
    ~SoundServerWatch();
    SoundServerWatch(const SoundServerWatch&) = delete;
    SoundServerWatch& operator=(const SoundServerWatch&) = delete;

    // False where the system gave no means to watch: the sockets are then only looked at when
    // asked.
    bool watching() const { return thread_.joinable(); }

private:
    void watchFolders();
    void run();

    const std::vector<std::string> sockets_;
    const std::function<void()> changed_;
    int inotify_ = -1;
    int quit_ = -1;
    std::thread thread_;
};

} // namespace tunegrid
