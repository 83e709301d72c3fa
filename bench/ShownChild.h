#pragma once

// Starting a program for a benchmark and waiting for its window: the program is run with its
// settings under a folder of the benchmark's, and with the probe of bench/ShownProbe.cpp loaded
// into it, which prints "tunegrid-shown <epoch us>" once its window is shown.
#include <QStringList>

#include <string>
#include <sys/types.h>
#include <unistd.h>
#include <vector>

namespace benchreport {

struct ShownChild {
    pid_t pid = -1;
    int out = -1;          // the read end of its standard output; kept open until it has ended,
                           // so that a late line does not meet a closed pipe
    std::string firstLine; // empty when it ended or failed before printing
};

// The words of a command line as execv() takes them; `pointers()` lives as long as this.
class Argv {
public:
    Argv(const QString& program, const QStringList& arguments) {
        words_.push_back(program.toStdString());
        for (const QString& a : arguments)
            words_.push_back(a.toStdString());
        for (std::string& w : words_)
            pointers_.push_back(w.data());
        pointers_.push_back(nullptr);
    }
    char* const* pointers() { return pointers_.data(); }

private:
    std::vector<std::string> words_;
    std::vector<char*> pointers_;
};

// Starts `program` (with `arguments`) and reads its standard output up to the
// end of its first line.
inline ShownChild startUntilShown(const QString& program, const QString& configHome,
                                  const QStringList& arguments = {}) {
    ShownChild child;
    int out[2];
    if (::pipe(out) != 0)
        return child;
    const std::string path = program.toStdString();
    const std::string config = configHome.toStdString();
    // The session and the as-run log stay with the run, beside its settings.
    const std::string state = config + "/state";
    Argv argv(program, arguments);
    child.pid = ::fork();
    if (child.pid == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        ::close(out[0]);
        ::close(out[1]);
        ::setenv("LD_PRELOAD", TUNEGRID_SHOWN_PROBE, 1);
        ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
        ::setenv("XDG_STATE_HOME", state.c_str(), 1);
        ::execv(path.c_str(), argv.pointers());
        ::_exit(127);
    }
    ::close(out[1]);
    child.out = out[0];
    char buffer[256];
    ssize_t n;
    while (child.firstLine.find('\n') == std::string::npos &&
           (n = ::read(child.out, buffer, sizeof buffer)) > 0)
        child.firstLine.append(buffer, size_t(n));
    return child;
}

} // namespace benchreport
