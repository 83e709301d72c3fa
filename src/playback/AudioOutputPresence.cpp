#include "playback/AudioOutputPresence.h"

#include <algorithm>
#include <string_view>

#include <dirent.h>
#include <unistd.h>

namespace tunegrid {

namespace {

bool exists(const std::string& path) {
    return !path.empty() && ::access(path.c_str(), F_OK) == 0;
}

// Whether `folder` holds an entry for which `wanted` is true.
template <typename Wanted> bool anyEntry(const std::string& folder, Wanted wanted) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return false;
    bool found = false;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != ".." && wanted(name)) {
            found = true;
            break;
        }
    }
    ::closedir(dir);
    return found;
}

bool startsWith(std::string_view text, std::string_view start) {
    return text.substr(0, start.size()) == start;
}

// A server address that is no socket's path: "tcp:host", "host:port", "{id}tcp6:...".
bool namesNetworkServer(std::string_view list) {
    std::size_t at = 0;
    while ((at = list.find_first_not_of(" \t\n", at)) != std::string_view::npos) {
        const std::size_t end = std::min(list.find_first_of(" \t\n", at), list.size());
        std::string_view word = list.substr(at, end - at);
        at = end;
        if (word.front() == '{')
            word.remove_prefix(std::min(word.find('}') + 1, word.size()));
        if (startsWith(word, "unix:"))
            word.remove_prefix(5);
        if (!word.empty() && word.front() != '/')
            return true;
    }
    return false;
}

bool programOnPath(const EnvReader& env, std::string_view program) {
    const char* path = env("PATH");
    const std::string_view folders = path ? path : "/usr/local/bin:/usr/bin:/bin";
    std::size_t at = 0;
    while (at <= folders.size()) {
        const std::size_t end = std::min(folders.find(':', at), folders.size());
        const std::string_view folder = folders.substr(at, end - at);
        if (!folder.empty() &&
            ::access((std::string(folder) + '/' + std::string(program)).c_str(), X_OK) == 0)
            return true;
        at = end + 1;
    }
    return false;
}

} // namespace

bool pulseServerMayAnswer(const EnvReader& env, const std::vector<std::string>& sockets) {
    const SocketMarks marks = markSockets(sockets);
    if (std::any_of(marks.begin(), marks.end(), [](const SocketMark& m) { return m.present; }))
        return true;
    const char* server = env("PULSE_SERVER");
    return (server && namesNetworkServer(server)) || programOnPath(env, "pulseaudio");
}

bool audioOutputMayOpen(const EnvReader& env, const std::vector<std::string>& sockets,
                        const AudioOutputPlaces& places) {
    if (pulseServerMayAnswer(env, sockets))
        return true;
    // ALSA's and OSS's device nodes.
    if (anyEntry(places.devices + "/snd", [](std::string_view) { return true; }) ||
        anyEntry(places.devices, [](std::string_view name) {
            return startsWith(name, "dsp") || startsWith(name, "audio") || name == "oss";
        }))
        return true;
    // An ALSA configuration of the user's or the machine's may define an output with no device
    // (a network or Bluetooth plugin, a file).
    const char* home = env("HOME");
    if (env("ALSA_CONFIG_PATH") || exists(places.alsaConfig) ||
        (home && exists(std::string(home) + "/.asoundrc")))
        return true;
    // A JACK server's sockets (JACK2: jack_<server>_<uid>_<n>; JACK1: a folder jack-<uid>). The
    // client library leaves a jack_db-<uid> folder of its own behind, server or not.
    return anyEntry(places.sharedMemory, [](std::string_view name) {
        return startsWith(name, "jack-") ||
               (startsWith(name, "jack_") && !startsWith(name, "jack_db"));
    });
}

} // namespace tunegrid
