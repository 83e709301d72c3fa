#include "playback/SoundServerWatch.h"

#include <algorithm>
#include <cerrno>
#include <string_view>

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace tunegrid {

namespace {

std::string variable(const EnvReader& env, const char* name) {
    const char* value = env(name);
    return value ? std::string(value) : std::string();
}

// PULSE_SERVER lists servers to try in turn, each a socket's path ("unix:/path", or "/path"),
// maybe after "{machine id}", or a network address.
void addPulseServers(std::string_view list, std::vector<std::string>* out) {
    std::size_t at = 0;
    while (at < list.size()) {
        const std::size_t start = list.find_first_not_of(" \t\n", at);
        if (start == std::string_view::npos)
            break;
        const std::size_t end = std::min(list.find_first_of(" \t\n", start), list.size());
        std::string_view word = list.substr(start, end - start);
        at = end;
        if (word.front() == '{') {
            const std::size_t close = word.find('}');
            if (close == std::string_view::npos)
                continue;
            word.remove_prefix(close + 1);
        }
        if (word.substr(0, 5) == "unix:")
            word.remove_prefix(5);
        if (!word.empty() && word.front() == '/')
            out->emplace_back(word);
    }
}

std::string parentOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return {};
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

bool isFolder(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

constexpr std::uint32_t kFolderEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO |
                                        IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

} // namespace

std::vector<std::string> soundServerSockets(const EnvReader& env) {
    std::vector<std::string> sockets;
    const std::string runtime = variable(env, "XDG_RUNTIME_DIR");

    std::string remote = variable(env, "PIPEWIRE_REMOTE");
    if (remote.empty())
        remote = "pipewire-0";
    if (remote.front() == '/') {
        sockets.push_back(remote);
    } else {
        std::string folder = variable(env, "PIPEWIRE_RUNTIME_DIR");
        if (folder.empty())
            folder = runtime;
        if (!folder.empty())
            sockets.push_back(folder + '/' + remote);
    }

    const std::string pulseServer = variable(env, "PULSE_SERVER");
    if (!pulseServer.empty()) {
        addPulseServers(pulseServer, &sockets);
    } else {
        std::string folder = variable(env, "PULSE_RUNTIME_PATH");
        if (folder.empty() && !runtime.empty())
            folder = runtime + "/pulse";
        if (!folder.empty())
            sockets.push_back(folder + "/native");
    }

    std::vector<std::string> unique;
    for (std::string& s : sockets)
        if (std::find(unique.begin(), unique.end(), s) == unique.end())
            unique.push_back(std::move(s));
    return unique;
}

SocketMarks markSockets(const std::vector<std::string>& paths) {
    SocketMarks marks;
    marks.reserve(paths.size());
    for (const std::string& path : paths) {
        SocketMark mark;
        struct statx st {};
        if (::statx(AT_FDCWD, path.c_str(), 0, STATX_TYPE | STATX_INO | STATX_BTIME | STATX_CTIME,
                    &st) == 0 &&
            S_ISSOCK(st.stx_mode)) {
            mark.present = true;
            mark.device = makedev(st.stx_dev_major, st.stx_dev_minor);
            mark.inode = st.stx_ino;
            // The time it was made, where the file system keeps it: a change of its mode or
            // owner is no new server. Else that of its last change, which a server's start is.
            const statx_timestamp& made = (st.stx_mask & STATX_BTIME) ? st.stx_btime : st.stx_ctime;
            mark.madeNs = std::int64_t(made.tv_sec) * 1'000'000'000 + made.tv_nsec;
        }
        marks.push_back(mark);
    }
    return marks;
}

SoundServerWatch::SoundServerWatch(std::vector<std::string> sockets, std::function<void()> changed)
    : sockets_(std::move(sockets)), changed_(std::move(changed)) {
    if (sockets_.empty())
        return;
    inotify_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    quit_ = eventfd(0, EFD_CLOEXEC);
    if (inotify_ < 0 || quit_ < 0)
        return;
    // Before the thread starts: whatever is made from here on is seen.
    watchFolders();
    thread_ = std::thread([this] { run(); });
}

SoundServerWatch::~SoundServerWatch() {
    if (thread_.joinable()) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(quit_, &one, sizeof one);
        thread_.join();
    }
    if (inotify_ >= 0)
        ::close(inotify_);
    if (quit_ >= 0)
        ::close(quit_);
}

// Each socket's folder, or while it is missing (a server's own folder is made as it first
// starts) the nearest folder above it that is there. Watching a folder again is harmless, and a
// folder removed and made anew needs a fresh watch.
void SoundServerWatch::watchFolders() {
    for (const std::string& socket : sockets_) {
        // Watched first, then looked for again: a folder made below the one found, after it was
        // found and before its watch took, sends no event, and neither would the socket made in
        // it later. Each deeper folder found so is watched in turn.
        std::string watched;
        for (;;) {
            std::string folder = parentOf(socket);
            while (!folder.empty() && folder != "/" && !isFolder(folder))
                folder = parentOf(folder);
            if (folder.empty() || folder == watched)
                break;
            inotify_add_watch(inotify_, folder.c_str(), kFolderEvents);
            watched = std::move(folder);
        }
    }
}

void SoundServerWatch::run() {
    alignas(inotify_event) char buffer[4096];
    for (;;) {
        pollfd fds[2] = {{inotify_, POLLIN, 0}, {quit_, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (fds[1].revents || (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)))
            return;
        // Which names the events carry matters little: the caller compares the sockets as they
        // are now with what it saw last.
        while (::read(inotify_, buffer, sizeof buffer) > 0) {
        }
        // A folder made since may hold a socket already: watched first, then told, nothing made
        // in between is missed.
        watchFolders();
        changed_();
    }
}

} // namespace tunegrid
