#pragma once

#include "core/UniqueFd.h"

#include <QLockFile>
#include <QObject>
#include <QString>

#include <memory>

class QSocketNotifier;

namespace tunegrid {

// Keeps Tunegrid to one running copy per settings folder, so that two windows never overwrite
// each other's settings file. The first copy holds a lock file in the settings folder and
// listens on a local (Unix) socket; a later copy finds the lock held, asks the first to bring its
// window forward and ends. A lock left by a copy that died is taken over.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    enum class Outcome {
        First,          // the lock is ours: run, and listen for later copies
        AlreadyRunning, // another live copy holds the lock
        Unavailable,    // the lock cannot be made (folder missing and not creatable...): run anyway
    };

    // `folder` is the settings folder; it is created when missing.
    explicit SingleInstance(const QString& folder, QObject* parent = nullptr);
    ~SingleInstance() override;

    Outcome acquire();
    // Asks the copy that holds the lock to bring its window forward; true once it answered.
    // Retries while that copy may still be starting up, up to `timeoutMs`.
    bool askRunningToRaise(int timeoutMs = 5000);

    bool isListening() const;
    QString lockFilePath() const { return lockPath_; }
    QString serverName() const { return serverName_; }

    // The local socket of a settings folder: in the user's runtime folder when there is one,
    // named after the user and the folder so that separate folders run separate copies.
    static QString serverNameFor(const QString& folder);

    // A lock file that names no owner (a copy died between creating and filling it) is stale
    // once it is older than this.
    static constexpr int kUnreadableLockStaleMs = 3000;

Q_SIGNALS:
    // A later copy asked for the window.
    void raiseRequested();

private:
    bool takeOverUnreadableLock();
    void listen();
    void onNewConnection();
    void onRequest(int fd);

    QString folder_;
    QString lockPath_;
    QString serverName_;
    QLockFile lock_;
    // Plain sockets rather than Qt's local server: that would link Qt Network, whose libraries
    // (Kerberos, proxy resolution...) cost start-up time for one line of text.
    UniqueFd listenFd_;
    std::unique_ptr<QSocketNotifier> listenNotifier_;
};

} // namespace tunegrid
