#include "ui/main/SingleInstance.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>

#include <unistd.h>

namespace tunegrid {

namespace {

const QByteArray kRaiseRequest = QByteArrayLiteral("raise\n");
const QByteArray kRaiseAnswer = QByteArrayLiteral("ok\n");
constexpr int kRetryMs = 50;

} // namespace

SingleInstance::SingleInstance(const QString& folder, QObject* parent)
    : QObject(parent), folder_(QDir(folder).absolutePath()),
      lockPath_(QDir(folder_).filePath(QStringLiteral("tunegrid.lock"))),
      serverName_(serverNameFor(folder_)), lock_(lockPath_) {
    // Only a dead owner makes a lock stale: Tunegrid runs for days, so age alone says nothing.
    lock_.setStaleLockTime(0);
}

SingleInstance::~SingleInstance() {
    if (server_)
        server_->close();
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
    if (!QDir().mkpath(folder_))
        return Outcome::Unavailable;
    // QLockFile takes over a lock whose owner has died (or whose number now belongs to another
    // program) by itself.
    bool locked = lock_.tryLock(0);
    if (!locked && lock_.error() == QLockFile::LockFailedError && takeOverUnreadableLock())
        locked = lock_.tryLock(0);
    if (locked) {
        listen();
        return Outcome::First;
    }
    return lock_.error() == QLockFile::LockFailedError ? Outcome::AlreadyRunning
                                                       : Outcome::Unavailable;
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
    server_ = std::make_unique<QLocalServer>();
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    // We hold the lock, so a socket file left at this name belongs to a copy that is gone.
    QLocalServer::removeServer(serverName_);
    if (!server_->listen(serverName_)) {
        server_.reset();
        return;
    }
    connect(server_.get(), &QLocalServer::newConnection, this, &SingleInstance::onNewConnection);
}

bool SingleInstance::isListening() const {
    return server_ && server_->isListening();
}

void SingleInstance::onNewConnection() {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            // A request is one short line; anything longer is not ours to read.
            if (socket->bytesAvailable() > 64) {
                socket->abort();
                return;
            }
            if (!socket->canReadLine())
                return;
            const QByteArray line = socket->readLine();
            if (line == kRaiseRequest) {
                socket->write(kRaiseAnswer);
                socket->flush();
                Q_EMIT raiseRequested();
            }
            socket->disconnectFromServer();
        });
    }
}

bool SingleInstance::askRunningToRaise(int timeoutMs) {
    const QDeadlineTimer deadline(timeoutMs);
    while (true) {
        QLocalSocket socket;
        socket.connectToServer(serverName_);
        if (socket.waitForConnected(int(deadline.remainingTime()))) {
            socket.write(kRaiseRequest);
            if (socket.waitForBytesWritten(int(deadline.remainingTime()))) {
                while (!socket.canReadLine() &&
                       socket.waitForReadyRead(int(deadline.remainingTime()))) {
                }
                if (socket.canReadLine() && socket.readLine() == kRaiseAnswer)
                    return true;
            }
        }
        // The running copy may hold the lock but not listen yet.
        if (deadline.hasExpired() || deadline.remainingTime() < kRetryMs)
            return false;
        QThread::msleep(kRetryMs);
    }
}

} // namespace tunegrid
