#include "core/AtomicFile.h"

#include "core/UniqueFd.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tunegrid {

namespace {

bool fail(QString* error, const QString& what) {
    if (error)
        *error = what + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
    return false;
}

std::atomic<AtomicWriteHook> hook{nullptr};

void reach(AtomicWriteStage stage) {
    if (const AtomicWriteHook h = hook.load(std::memory_order_relaxed))
        h(stage);
}

// Pieces of this size keep a half-written temporary file a state a crash test can stop in; the
// cost is one system call per 256 KiB.
constexpr qsizetype kPiece = 256 * 1024;

bool writeAll(int fd, const char* data, qsizetype size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(std::min(size, kPiece)));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= n;
        if (size > 0)
            reach(AtomicWriteStage::PartWritten);
    }
    return true;
}

// Temporary files are named after the file they replace plus this and six random characters.
constexpr char kTempInfix[] = ".tmp-";
constexpr size_t kTempRandom = 6;

// Removes the temporary files that writers killed before their rename left next to `name` in
// `folder`. A writer holds a lock on its own temporary file until it is done, and the kernel drops
// that lock when the writer dies, so a file whose lock can be taken belongs to nobody alive.
void removeStaleTemps(const QByteArray& folder, const QByteArray& name) {
    const QByteArray prefix = name + kTempInfix;
    DIR* dir = ::opendir(folder.constData());
    if (!dir)
        return;
    const int dirFd = ::dirfd(dir);
    while (const dirent* entry = ::readdir(dir)) {
        const size_t length = std::strlen(entry->d_name);
        if (length != size_t(prefix.size()) + kTempRandom ||
            std::strncmp(entry->d_name, prefix.constData(), size_t(prefix.size())) != 0)
            continue;
        const UniqueFd fd(
            ::openat(dirFd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        if (!fd)
            continue;
        struct stat byFd {};
        struct stat byName {};
        if (::flock(fd.get(), LOCK_EX | LOCK_NB) == 0 && ::fstat(fd.get(), &byFd) == 0 &&
            S_ISREG(byFd.st_mode) &&
            ::fstatat(dirFd, entry->d_name, &byName, AT_SYMLINK_NOFOLLOW) == 0 &&
            byName.st_ino == byFd.st_ino && byName.st_dev == byFd.st_dev)
            ::unlinkat(dirFd, entry->d_name, 0);
    }
    ::closedir(dir);
}

} // namespace

void setAtomicWriteHook(AtomicWriteHook h) {
    hook.store(h, std::memory_order_relaxed);
}

bool writeFileAtomically(const QString& path, const QByteArray& bytes, QString* error) {
    reach(AtomicWriteStage::Started);
    QString target = path;
    const QFileInfo info(path);
    if (info.isSymLink() && info.exists())
        target = info.canonicalFilePath();
    const QFileInfo targetInfo(target);
    const QString folder = targetInfo.absolutePath();
    // The rename would replace a file its owner made read-only; honour the mode instead.
    if (::faccessat(AT_FDCWD, QFile::encodeName(target).constData(), W_OK, AT_EACCESS) != 0 &&
        errno == EACCES)
        return fail(error, QStringLiteral("%1 is read-only").arg(target));
    if (!QDir().mkpath(folder)) {
        errno = EACCES;
        return fail(error, QStringLiteral("cannot create folder %1").arg(folder));
    }

    QByteArray temp = QFile::encodeName(targetInfo.absoluteFilePath()) + kTempInfix +
                      QByteArray(kTempRandom, 'X');
    UniqueFd fd(::mkostemp(temp.data(), O_CLOEXEC));
    if (!fd)
        return fail(error, QStringLiteral("cannot create a temporary file in %1").arg(folder));
    // Held until the file is renamed or removed: it tells a later writer that this one is alive.
    ::flock(fd.get(), LOCK_EX);
    reach(AtomicWriteStage::TempCreated);

    // Keep the permissions of the file being replaced; a new file gets the usual 0666 & ~umask.
    struct stat old {};
    mode_t mode = 0;
    if (::stat(QFile::encodeName(target).constData(), &old) == 0) {
        mode = old.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }

    bool written = writeAll(fd.get(), bytes.constData(), bytes.size());
    if (written)
        reach(AtomicWriteStage::TempComplete);
    written = written && ::fchmod(fd.get(), mode) == 0 && ::fsync(fd.get()) == 0;
    int err = errno;
    if (fd.close() != 0 && written) {
        written = false;
        err = errno;
    }
    if (!written) {
        ::unlink(temp.constData());
        errno = err;
        return fail(error, QStringLiteral("cannot write %1").arg(target));
    }
    reach(AtomicWriteStage::TempSynced);
    if (::rename(temp.constData(), QFile::encodeName(target).constData()) != 0) {
        const int err = errno;
        ::unlink(temp.constData());
        errno = err;
        return fail(error, QStringLiteral("cannot replace %1").arg(target));
    }
    reach(AtomicWriteStage::Renamed);
    // The rename itself must reach the disk too, or a crash could bring back the old file.
    const UniqueFd dir(::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY));
    if (dir)
        ::fsync(dir.get());
    removeStaleTemps(QFile::encodeName(folder), QFile::encodeName(targetInfo.fileName()));
    return true;
}

} // namespace tunegrid
