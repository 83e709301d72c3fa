#include "desktop/SingleInstance.h"

#include "desktop/Logging.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QThread>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace tunegrid {

namespace {

const QByteArray kRaiseRequest = QByteArrayLiteral("raise\n");
const QByteArray kRaiseAnswer = QByteArrayLiteral("ok\n");
constexpr int kRetryMs = 50;

// The socket address of a path; false when the path is too long for one.
bool addressOf(const QString& path, sockaddr_un* address) {
    const QByteArray native = QFile::encodeName(path);
    std::memset(address, 0, sizeof *address);
    address->sun_family = AF_UNIX;
    if (native.isEmpty() || size_t(native.size()) >= sizeof address->sun_path)
        return false;
    std::memcpy(address->sun_path, native.constData(), size_t(native.size()));
    return true;
}

// Waits until the socket can be read or written, within the deadline.
bool waitFor(int fd, short events, const QDeadlineTimer& deadline) {
    for (;;) {
        pollfd p{fd, events, 0};
        const int n = ::poll(&p, 1, int(qMax<qint64>(0, deadline.remainingTime())));
        if (n > 0)
            return (p.revents & (events | POLLHUP)) != 0;
        if (n == 0 || errno != EINTR)
            return false;
    }
}

// One connection of a later copy, from its acceptance until its request has been answered. The
// descriptor lives exactly as long as its notifier: a connection still pending when the instance
// goes is closed with it.
class PendingRequest : public QObject {
public:
    PendingRequest(UniqueFd fd, QObject* parent)
        : QObject(parent), fd_(std::move(fd)), notifier_(fd_.get(), QSocketNotifier::Read) {}
    int fd() const { return fd_.get(); }
    QSocketNotifier& notifier() { return notifier_; }

private:
    UniqueFd fd_;
    QSocketNotifier notifier_; // after fd_: goes before the descriptor closes
};

} // namespace

SingleInstance::SingleInstance(const QString& folder, QObject* parent)
    : QObject(parent), folder_(QDir(folder).absolutePath()),
      lockPath_(QDir(folder_).filePath(QStringLiteral("tunegrid.lock"))),
      serverName_(serverNameFor(folder_)), lock_(lockPath_) {
    // Only a dead owner makes a lock stale: Tunegrid runs for days, so age alone says nothing.
    lock_.setStaleLockTime(0);
}

SingleInstance::~SingleInstance() {
    listenNotifier_.reset();
    if (listenFd_) {
        listenFd_.reset();
        ::unlink(QFile::encodeName(serverName_).constData());
    }
    lock_.unlock();
}

QString SingleInstance::serverNameFor(const QString& folder) {
    const QByteArray key = QDir(folder).absolutePath().toUtf8();
    const QString hash =
        QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex())
            .left(16);
    QString base = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (base.isEmpty() || !QFileInfo(base).isDir())
        base = QDir::tempPath();
    return QDir(base).filePath(QStringLiteral("tunegrid-%1-%2").arg(::getuid()).arg(hash));
}

SingleInstance::Outcome SingleInstance::acquire() {
    if (lock_.isLocked())
        return Outcome::First;
    if (!QDir().mkpath(folder_)) {
        qCWarning(lcDesktop, "the settings folder %s cannot be made: a second copy could run",
                  qUtf8Printable(QDir::toNativeSeparators(folder_)));
        return Outcome::Unavailable;
    }
    // QLockFile takes over a lock whose owner has died (or whose number now belongs to another
    // program) by itself.
    bool locked = lock_.tryLock(0);
    if (!locked && lock_.error() == QLockFile::LockFailedError && takeOverUnreadableLock())
        locked = lock_.tryLock(0);
    if (locked) {
        listen();
        return Outcome::First;
    }
    if (lock_.error() == QLockFile::LockFailedError)
        return Outcome::AlreadyRunning;
    qCWarning(lcDesktop, "the lock file %s cannot be made: a second copy could run",
              qUtf8Printable(QDir::toNativeSeparators(lockPath_)));
    return Outcome::Unavailable;
}

// A lock file without a readable owner comes from a copy that died right after creating it
// (or from a full disk); QLockFile would never call it stale when age does not count.
bool SingleInstance::takeOverUnreadableLock() {
    qint64 pid = 0;
    QString host;
    QString app;
    if (lock_.getLockInfo(&pid, &host, &app))
        return false;
    const QFileInfo info(lockPath_);
    if (!info.exists())
        return true; // gone meanwhile: just try again
    const qint64 age = info.lastModified().msecsTo(QDateTime::currentDateTime());
    if (age < kUnreadableLockStaleMs)
        return false;
    return lock_.removeStaleLockFile();
}

void SingleInstance::listen() {
    sockaddr_un address;
    if (!addressOf(serverName_, &address))
        return;
    UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!fd)
        return;
    // We hold the lock, so a socket file left at this name belongs to a copy that is gone.
    ::unlink(address.sun_path);
    // Only this user may connect: the socket is made without permissions for anyone else.
    const mode_t old = ::umask(077);
    const bool bound =
        ::bind(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::umask(old);
    if (!bound || ::listen(fd.get(), 8) != 0) {
        qCWarning(lcDesktop, "no socket at %s (%s): a later copy cannot bring this window forward",
                  address.sun_path, std::strerror(errno));
        return;
    }
    listenFd_ = std::move(fd);
    listenNotifier_ = std::make_unique<QSocketNotifier>(listenFd_.get(), QSocketNotifier::Read);
    connect(listenNotifier_.get(), &QSocketNotifier::activated, this,
            &SingleInstance::onNewConnection);
}

bool SingleInstance::isListening() const {
    return bool(listenFd_);
}

void SingleInstance::onNewConnection() {
    for (;;) {
        UniqueFd fd(::accept4(listenFd_.get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
        if (!fd)
            return;
        auto* request = new PendingRequest(std::move(fd), this);
        connect(&request->notifier(), &QSocketNotifier::activated, request, [this, request] {
            request->notifier().setEnabled(false);
            onRequest(request->fd());
            request->deleteLater();
        });
    }
}

// A request is one short line; anything else is not ours and gets no answer.
void SingleInstance::onRequest(int fd) {
    // Besides the socket's permissions: only a copy run by this same user is heard.
    ucred peer{};
    socklen_t length = sizeof peer;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 || peer.uid != ::geteuid())
        return;
    char buffer[65];
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0 || QByteArray(buffer, n) != kRaiseRequest)
        return;
    (void)!::send(fd, kRaiseAnswer.constData(), size_t(kRaiseAnswer.size()), MSG_NOSIGNAL);
    Q_EMIT raiseRequested();
}

bool SingleInstance::askRunningToRaise(int timeoutMs) {
    const QDeadlineTimer deadline(timeoutMs);
    sockaddr_un address;
    if (!addressOf(serverName_, &address))
        return false;
    while (true) {
        UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
        if (!fd)
            return false;
        bool answered = false;
        if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
            ::send(fd.get(), kRaiseRequest.constData(), size_t(kRaiseRequest.size()),
                   MSG_NOSIGNAL) == ssize_t(kRaiseRequest.size())) {
            QByteArray answer;
            char buffer[16];
            while (!answer.endsWith('\n') && answer.size() < 16 &&
                   waitFor(fd.get(), POLLIN, deadline)) {
                const ssize_t n = ::recv(fd.get(), buffer, sizeof buffer, MSG_DONTWAIT);
                if (n > 0)
                    answer.append(buffer, n);
                else if (n == 0 || (errno != EINTR && errno != EAGAIN))
                    break;
            }
            answered = answer == kRaiseAnswer;
        }
        fd.reset();
        if (answered)
            return true;
        // The running copy may hold the lock but not listen yet.
        if (deadline.hasExpired() || deadline.remainingTime() < kRetryMs)
            return false;
        QThread::msleep(kRetryMs);
    }
}

} // namespace tunegrid
