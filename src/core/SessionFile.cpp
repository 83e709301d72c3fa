#include "core/SessionFile.h"

#include "core/AtomicFile.h"
#include "core/Logging.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <condition_variable>
#include <mutex>

namespace tunegrid {

namespace {

using Clock = std::chrono::steady_clock;

// A burst of saves (the operator working the queue, a position that moves) is written once per
// gap at most: a save waits no longer than the gap plus one write.
constexpr auto kWriteGap = std::chrono::milliseconds(150);
// How long end() and the destructor wait for the disk before leaving the writer to it.
constexpr auto kStopBound = std::chrono::seconds(2);

} // namespace

// What the GUI thread and the writer share, under `mutex`. It outlives the object when the
// writer is left to a hung disk.
struct SessionFile::Shared {
    explicit Shared(QString p) : path(std::move(p)) {}

    const QString path;
    std::mutex mutex;
    std::condition_variable wake;        // to the writer: a state to write, or stop
    std::condition_variable done;        // from the writer: a write finished, or it has stopped
    std::optional<SessionState> pending; // the latest state not yet taken by the writer
    quint64 handedOver = 0;              // saves so far, counting end()
    quint64 attempted = 0;               // the last save whose write has been tried
    bool lastWritten = false;            // that write succeeded
    bool urgent = false;                 // end() waits: no gap before the next write
    bool stop = false;
    bool stopped = false;
};

SessionFile::SessionFile(QString folder)
    : folder_(std::move(folder)), shared_(std::make_shared<Shared>(path())),
      writer_(&SessionFile::run, shared_) {}

SessionFile::~SessionFile() {
    stopWriter(Clock::now() + kStopBound);
}

QString SessionFile::defaultFolder() {
    const QString state = qEnvironmentVariable("XDG_STATE_HOME");
    if (!state.isEmpty() && QDir::isAbsolutePath(state))
        return QDir::cleanPath(state) + QStringLiteral("/tunegrid");
    return QDir::homePath() + QStringLiteral("/.local/state/tunegrid");
}

QString SessionFile::path() const {
    return folder_ + QStringLiteral("/session");
}

std::optional<SessionState> SessionFile::readLeftOver() {
    owner_.check();
    const QString file = path();
    const QFileInfo info(file);
    if (!info.exists())
        return std::nullopt;
    QFile f(file);
    QByteArray bytes;
    bool read = info.isFile() && f.open(QIODevice::ReadOnly);
    if (read) {
        // One byte past the bound is enough to know a file is too large.
        bytes = f.read(kMaxSessionFileBytes + 1);
        read = f.error() == QFileDevice::NoError;
    }
    if (!read) {
        qCWarning(lcSettings, "the session file %s cannot be read (%s): the last session is lost",
                  qUtf8Printable(file),
                  qUtf8Printable(info.isFile() ? f.errorString() : QStringLiteral("no file")));
        return std::nullopt;
    }
    f.close();
    std::optional<SessionState> state = decodeSession(bytes);
    if (state)
        return state;

    // Kept for a look and never read again; an older one set aside stays too.
    const QString stem =
        file + QStringLiteral(".damaged-") +
        QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString aside = stem;
    for (int n = 2; QFileInfo::exists(aside); ++n)
        aside = stem + QLatin1Char('-') + QString::number(n);
    QFile damaged(file);
    const QString where = damaged.rename(aside)
                              ? QStringLiteral("set aside as ") + aside
                              : QStringLiteral("left in place: ") + damaged.errorString();
    qCWarning(lcSettings,
              "the session file %s is damaged or not ours, %s; the last session is lost",
              qUtf8Printable(file), qUtf8Printable(where));
    return std::nullopt;
}

void SessionFile::save(const SessionState& state) {
    owner_.check();
    if (ended_)
        return;
    SessionState copy = state; // shares its lists and strings until the caller changes them
    if (!copy.savedAt.isValid())
        copy.savedAt = QDateTime::currentDateTime();
    {
        const std::lock_guard lock(shared_->mutex);
        shared_->pending = std::move(copy);
        ++shared_->handedOver;
    }
    shared_->wake.notify_one();
}

bool SessionFile::end(const SessionState& last) {
    owner_.check();
    if (ended_)
        return false;
    ended_ = true;
    const Clock::time_point deadline = Clock::now() + kStopBound;
    SessionState copy = last;
    copy.ended = true;
    if (!copy.savedAt.isValid())
        copy.savedAt = QDateTime::currentDateTime();
    bool written = false;
    {
        std::unique_lock lock(shared_->mutex);
        shared_->pending = std::move(copy);
        const quint64 request = ++shared_->handedOver;
        shared_->urgent = true;
        shared_->wake.notify_one();
        written = shared_->done.wait_until(lock, deadline, [&] {
            return shared_->attempted >= request;
        }) && shared_->lastWritten;
    }
    stopWriter(deadline);
    return written;
}

void SessionFile::stopWriter(Clock::time_point deadline) {
    if (!writer_.joinable())
        return;
    bool stopped = false;
    {
        std::unique_lock lock(shared_->mutex);
        shared_->stop = true;
        shared_->wake.notify_one();
        stopped = shared_->done.wait_until(lock, deadline, [&] { return shared_->stopped; });
    }
    // A writer stuck in the disk is left to finish on its own: it holds what it uses and
    // writes nothing more once it gets back.
    if (stopped)
        writer_.join();
    else
        writer_.detach();
}

void SessionFile::run(std::shared_ptr<Shared> shared) {
    Shared& s = *shared;
    bool failureLogged = false;
    Clock::time_point lastStart{};
    std::unique_lock lock(s.mutex);
    for (;;) {
        s.wake.wait(lock, [&] { return s.stop || s.pending; });
        if (!s.stop)
            s.wake.wait_until(lock, lastStart + kWriteGap, [&] { return s.stop || s.urgent; });
        if (s.stop)
            break;
        const SessionState state = std::move(*s.pending);
        s.pending.reset();
        s.urgent = false;
        const quint64 request = s.handedOver;
        lastStart = Clock::now();
        lock.unlock();

        QString error;
        const bool written = writeFileAtomically(s.path, encodeSession(state), &error);
        if (!written && !failureLogged)
            qCWarning(lcSettings,
                      "the session file was not written: %s; the next change tries again",
                      qUtf8Printable(error));
        failureLogged = !written;

        lock.lock();
        s.attempted = request;
        s.lastWritten = written;
        s.done.notify_all();
    }
    s.stopped = true;
    s.done.notify_all();
}

} // namespace tunegrid
