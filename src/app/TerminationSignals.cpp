#include "app/TerminationSignals.h"

#include "desktop/Logging.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/socket.h>
#include <unistd.h>

namespace tunegrid {

namespace {

// The end the handler writes to: a handler can reach nothing but a plain global.
int g_writeFd = -1;

void onSignal(int signalNumber) {
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(signalNumber);
    [[maybe_unused]] const ssize_t n = ::write(g_writeFd, &byte, 1);
    errno = saved;
}

bool install(int signalNumber, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    return ::sigaction(signalNumber, &action, nullptr) == 0;
}

} // namespace

TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent) {
    if (g_writeFd != -1) {
        qCWarning(lcDesktop, "signal handling is already set up");
        return;
    }
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, fds) != 0) {
        qCWarning(lcDesktop, "no socket pair for the signals: %s", std::strerror(errno));
        return;
    }
    writeEnd_.reset(fds[0]);
    readEnd_.reset(fds[1]);
    g_writeFd = writeEnd_.get();
    notifier_ = new QSocketNotifier(readEnd_.get(), QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &TerminationSignals::readPending);
    install(SIGTERM, onSignal);
    install(SIGINT, onSignal);
    // The terminal or the session the program was started from went away: as clean an end as
    // the others, so the evening is marked ended rather than taken for a crash.
    install(SIGHUP, onSignal);
}

TerminationSignals::~TerminationSignals() {
    if (!notifier_)
        return;
    install(SIGTERM, SIG_DFL);
    install(SIGINT, SIG_DFL);
    install(SIGHUP, SIG_DFL);
    delete notifier_;
    g_writeFd = -1; // the socket pair closes with its two ends
}

void TerminationSignals::readPending() {
    unsigned char byte = 0;
    while (::read(readEnd_.get(), &byte, 1) == 1)
        Q_EMIT terminationRequested(int(byte));
}

} // namespace tunegrid
