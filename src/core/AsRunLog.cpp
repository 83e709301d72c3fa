#include "core/AsRunLog.h"

#include "core/Logging.h"
#include "core/UniqueFd.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace tunegrid {

namespace {

QByteArray csvField(const QString& text) {
    QByteArray bytes = text.toUtf8();
    const bool plain = !bytes.contains(',') && !bytes.contains('"') && !bytes.contains('\r') &&
                       !bytes.contains('\n');
    if (plain)
        return bytes;
    bytes.replace('"', QByteArrayLiteral("\"\""));
    return '"' + bytes + '"';
}

QByteArray twoDigits(int n) {
    return QByteArray::number(n).rightJustified(2, '0');
}

// ISO 8601 with the offset always spelt out: readers of the log compare it with the venue's
// clock, and "Z" would read as another time.
QByteArray wallTime(const QDateTime& time) {
    if (!time.isValid())
        return {};
    const int offset = time.offsetFromUtc();
    const int minutes = std::abs(offset) / 60;
    return time.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss")).toLatin1() +
           (offset < 0 ? '-' : '+') + twoDigits(minutes / 60) + ':' + twoDigits(minutes % 60);
}

// Tenths in whole numbers: a double would round 183.45 either way.
QByteArray seconds(qint64 ms) {
    ms = std::max<qint64>(ms, 0);
    const qint64 tenths = ms / 100 + (ms % 100 >= 50 ? 1 : 0);
    return QByteArray::number(tenths / 10) + '.' + QByteArray::number(tenths % 10);
}

QByteArray endWord(AsRunEnd how) {
    switch (how) {
    case AsRunEnd::End:
        break;
    case AsRunEnd::Stop:
        return QByteArrayLiteral("stop");
    case AsRunEnd::Segue:
        return QByteArrayLiteral("segue");
    case AsRunEnd::Quit:
        return QByteArrayLiteral("quit");
    case AsRunEnd::Interrupted:
        return QByteArrayLiteral("interrupted");
    }
    return QByteArrayLiteral("end");
}

QString dayFile(const QString& folder, const AsRunEntry& entry) {
    QDate day = entry.start.isValid() ? entry.start.date() : entry.end.date();
    if (!day.isValid())
        day = QDate::currentDate();
    return folder + QLatin1Char('/') + day.toString(QStringLiteral("yyyy-MM-dd")) +
           QStringLiteral(".csv");
}

QString errorText(int error) {
    char buffer[256];
    return QString::fromLocal8Bit(::strerror_r(error, buffer, sizeof buffer));
}

// mkdir -p, keeping the reason of a failure (QDir::mkpath does not tell it).
int makeFolders(const QByteArray& path) {
    for (qsizetype at = 1; at <= path.size(); ++at) {
        if (at < path.size() && path[at] != '/')
            continue;
        if (::mkdir(path.left(at).constData(), 0755) != 0 && errno != EEXIST)
            return errno;
    }
    return 0;
}

// Where the last whole record ends: after a line feed outside quotes. A doubled quote inside
// a quoted field turns the state twice, so it needs no case of its own.
qsizetype wholeRecordsLength(const QByteArray& bytes) {
    bool quoted = false;
    qsizetype end = 0;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '"')
            quoted = !quoted;
        else if (bytes[i] == '\n' && !quoted)
            end = i + 1;
    }
    return end;
}

bool readWhole(int fd, QByteArray& bytes) {
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::pread(fd, bytes.data() + done, size_t(bytes.size() - done), done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

} // namespace

QByteArray asRunCsvHeader() {
    return QByteArrayLiteral("start,end,seconds,code,description,file,ended\r\n");
}

QByteArray asRunCsvLine(const AsRunEntry& entry) {
    return wallTime(entry.start) + ',' + wallTime(entry.end) + ',' + seconds(entry.heardMs) + ',' +
           csvField(entry.code) + ',' + csvField(entry.description) + ',' + csvField(entry.path) +
           ',' + endWord(entry.how) + "\r\n";
}

// Shared with the log's thread, which may outlive the log when the disk holds it up.
struct AsRunLog::Shared {
    struct Job {
        bool mend = false;
        QByteArray file; // encoded path of the day's file
        QByteArray line;
    };

    explicit Shared(QString f) : folder(std::move(f)) {}

    const QString folder;

    std::mutex mutex;
    std::condition_variable wake; // a job queued, or stop
    std::condition_variable done; // a job finished, or the thread ended
    std::deque<Job> jobs;
    quint64 queued = 0;
    quint64 finished = 0;
    bool stop = false;
    bool ended = false;

    std::mutex listenerMutex; // held while the listener runs, so it can be taken away safely
    std::function<void(const QString&)> listener;

    // The thread's own.
    bool failing = false;
    // Files a short write left a piece of a line in that could not be cut at once, and the
    // length of their whole lines.
    std::map<QByteArray, off_t> cutBack;

    static void run(const std::shared_ptr<Shared>& s);
    void append(const Job& job);
    void mendFolder();
    void mendFile(const QString& path);
    void failed(const QString& reason);
};

void AsRunLog::Shared::run(const std::shared_ptr<Shared>& s) {
    for (;;) {
        Job job;
        {
            std::unique_lock lock(s->mutex);
            s->wake.wait(lock, [&] { return s->stop || !s->jobs.empty(); });
            if (s->stop) {
                s->ended = true;
                s->done.notify_all();
                return;
            }
            job = std::move(s->jobs.front());
            s->jobs.pop_front();
        }
        if (job.mend)
            s->mendFolder();
        else
            s->append(job);
        {
            const std::lock_guard lock(s->mutex);
            ++s->finished;
        }
        s->done.notify_all();
    }
}

void AsRunLog::Shared::append(const Job& job) {
    const int flags = O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC;
    UniqueFd fd(::open(job.file.constData(), flags, 0644));
    if (!fd && errno == ENOENT) {
        if (const int error = makeFolders(QFile::encodeName(folder)); error != 0)
            return failed(errorText(error));
        fd.reset(::open(job.file.constData(), flags, 0644));
    }
    if (!fd)
        return failed(errorText(errno));
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0)
        return failed(errorText(errno));
    off_t size = info.st_size;
    if (const auto it = cutBack.find(job.file); it != cutBack.end()) {
        // Appending after the piece would merge it with the new line into a wrong record.
        if (size > it->second && ::ftruncate(fd.get(), it->second) != 0)
            return failed(errorText(errno));
        size = std::min(size, it->second);
        cutBack.erase(it);
    }
    // One write, so a new file never holds a header without its first line, nor a line that
    // another write could end up in the middle of.
    const QByteArray bytes = size == 0 ? asRunCsvHeader() + job.line : job.line;
    ssize_t written;
    do
        written = ::write(fd.get(), bytes.constData(), size_t(bytes.size()));
    while (written < 0 && errno == EINTR); // nothing was written: trying again adds nothing
    if (written < 0)
        return failed(errorText(errno));
    if (written != bytes.size()) {
        if (S_ISREG(info.st_mode) && ::ftruncate(fd.get(), size) != 0)
            cutBack[job.file] = size;
        return failed(QStringLiteral("only %1 of %2 bytes could be written")
                          .arg(qint64(written))
                          .arg(bytes.size()));
    }
    if (fd.close() != 0)
        return failed(errorText(errno));
    failing = false;
}

void AsRunLog::Shared::mendFolder() {
    const QDir dir(folder);
    if (!dir.exists())
        return;
    const QStringList names = dir.entryList({QStringLiteral("*.csv")},
                                            QDir::Files | QDir::System | QDir::Hidden, QDir::Name);
    for (const QString& name : names)
        mendFile(dir.filePath(name));
}

void AsRunLog::Shared::mendFile(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    // Not blocking: a pipe under that name must not hold the log up with no writer.
    const UniqueFd in(::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    struct stat info {};
    if (!in || ::fstat(in.get(), &info) != 0) {
        qCWarning(lcSettings, "the as-run log %s cannot be read to mend it: %s",
                  qUtf8Printable(path), qUtf8Printable(errorText(errno)));
        return;
    }
    // Only a file can hold a half line; a device such as /dev/full would be read for ever.
    if (!S_ISREG(info.st_mode) || info.st_size == 0)
        return;
    char last = 0;
    if (::pread(in.get(), &last, 1, info.st_size - 1) == 1 && last == '\n')
        return;
    QByteArray bytes(qsizetype(info.st_size), Qt::Uninitialized);
    if (!readWhole(in.get(), bytes)) {
        qCWarning(lcSettings, "the as-run log %s cannot be read to mend it: %s",
                  qUtf8Printable(path), qUtf8Printable(errorText(errno)));
        return;
    }
    const qsizetype keep = wholeRecordsLength(bytes);
    const UniqueFd out(::open(name.constData(), O_WRONLY | O_CLOEXEC | O_NONBLOCK));
    if (!out || ::ftruncate(out.get(), off_t(keep)) != 0) {
        qCWarning(lcSettings, "the as-run log %s ends in a half line that cannot be cut: %s",
                  qUtf8Printable(path), qUtf8Printable(errorText(errno)));
        return;
    }
    qCWarning(lcSettings, "the as-run log %s ended in a half line; its %lld bytes were cut",
              qUtf8Printable(path), qint64(bytes.size() - keep));
}

void AsRunLog::Shared::failed(const QString& reason) {
    if (failing)
        return;
    failing = true;
    const QString message =
        QStringLiteral("The as-run log cannot be written in %1: %2. Playback goes on.")
            .arg(folder, reason);
    qCWarning(lcSettings, "%s", qUtf8Printable(message));
    const std::lock_guard lock(listenerMutex);
    if (listener)
        listener(message);
}

QString AsRunLog::defaultFolder() {
    const QString state = qEnvironmentVariable("XDG_STATE_HOME");
    const QString base =
        QDir::isAbsolutePath(state) ? state : QDir::homePath() + QStringLiteral("/.local/state");
    return QDir::cleanPath(base + QStringLiteral("/tunegrid/as-run"));
}

AsRunLog::AsRunLog(QString folder)
    : shared_(std::make_shared<Shared>(std::move(folder))),
      thread_([s = shared_] { Shared::run(s); }) {}

AsRunLog::~AsRunLog() {
    const bool written = flush();
    Shared& s = *shared_;
    std::unique_lock lock(s.mutex);
    s.stop = true;
    s.wake.notify_all();
    // Idle once flushed, so it ends at once; otherwise it is stuck in the disk.
    const bool ended = s.done.wait_for(
        lock, written ? std::chrono::seconds(2) : std::chrono::seconds(0), [&] { return s.ended; });
    const quint64 lost = s.queued - s.finished;
    lock.unlock();
    if (ended) {
        thread_.join();
    } else {
        thread_.detach();
        qCWarning(lcSettings,
                  "the as-run log in %s is held up by the disk: up to %lld lines are not written",
                  qUtf8Printable(s.folder), qint64(lost));
    }
    setErrorListener(nullptr);
}

QString AsRunLog::folder() const {
    return shared_->folder;
}

void AsRunLog::record(const AsRunEntry& entry) {
    Shared::Job job{false, QFile::encodeName(dayFile(shared_->folder, entry)), asRunCsvLine(entry)};
    {
        const std::lock_guard lock(shared_->mutex);
        shared_->jobs.push_back(std::move(job));
        ++shared_->queued;
    }
    shared_->wake.notify_one();
}

bool AsRunLog::flush(std::chrono::milliseconds bound) {
    std::unique_lock lock(shared_->mutex);
    const quint64 target = shared_->queued;
    return shared_->done.wait_for(lock, bound, [&] { return shared_->finished >= target; });
}

void AsRunLog::setErrorListener(std::function<void(const QString& message)> listener) {
    const std::lock_guard lock(shared_->listenerMutex);
    shared_->listener = std::move(listener);
}

void AsRunLog::mend() {
    {
        const std::lock_guard lock(shared_->mutex);
        shared_->jobs.push_back(Shared::Job{true, {}, {}});
        ++shared_->queued;
    }
    shared_->wake.notify_one();
}

} // namespace tunegrid
