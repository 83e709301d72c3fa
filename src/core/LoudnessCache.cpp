#include "core/LoudnessCache.h"

#include "core/AtomicFile.h"
#include "core/Logging.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace tunegrid {

// The file is text, one measurement a line, between a header that names the format and a last
// line with the count of entries and a hash of everything before it: a file cut short, written
// over in part or of another format never passes for a cache.
//
//   tunegrid loudness cache 1
//   <path, percent-encoded UTF-8> <size> <modified ms> measured|silent|undecodable <LUFS> <dBTP>
//   ...
//   end <count> <SHA-1 of the lines above, in hex>
namespace {

const QByteArray kHeader = QByteArrayLiteral("tunegrid loudness cache 1");
const QByteArray kEnd = QByteArrayLiteral("end");
// Percent-encoding leaves these as they are; everything else (blanks, line breaks, '%', bytes
// of UTF-8 beyond ASCII) becomes %XX, so a field never holds a space or a newline.
const QByteArray kPlainInPath = QByteArrayLiteral("/");

using Entry = std::pair<LoudnessKey, LoudnessMeasure>;

QByteArray kindName(LoudnessMeasure::Kind kind) {
    switch (kind) {
    case LoudnessMeasure::Kind::Measured:
        return QByteArrayLiteral("measured");
    case LoudnessMeasure::Kind::Silent:
        return QByteArrayLiteral("silent");
    case LoudnessMeasure::Kind::Undecodable:
        break;
    }
    return QByteArrayLiteral("undecodable");
}

std::optional<LoudnessMeasure::Kind> kindNamed(const QByteArray& name) {
    for (const auto kind : {LoudnessMeasure::Kind::Measured, LoudnessMeasure::Kind::Silent,
                            LoudnessMeasure::Kind::Undecodable})
        if (name == kindName(kind))
            return kind;
    return std::nullopt;
}

QByteArray line(const Entry& entry) {
    const auto& [key, measure] = entry;
    return key.path.toUtf8().toPercentEncoding(kPlainInPath) + ' ' + QByteArray::number(key.size) +
           ' ' + QByteArray::number(key.modifiedMs) + ' ' + kindName(measure.kind) + ' ' +
           QByteArray::number(measure.integratedLufs, 'g', 17) + ' ' +
           QByteArray::number(measure.truePeakDbtp, 'g', 17);
}

// Accepts exactly what line() writes and nothing else: whatever parses is written back and
// must come out as the same bytes, so a stray blank, sign or digit marks the file damaged.
std::optional<Entry> parseLine(const QByteArray& text) {
    const QList<QByteArray> fields = text.split(' ');
    if (fields.size() != 6 || fields[0].isEmpty())
        return std::nullopt;
    bool sizeOk = false, timeOk = false, loudnessOk = false, peakOk = false;
    Entry entry;
    auto& [key, measure] = entry;
    key.path = QString::fromUtf8(QByteArray::fromPercentEncoding(fields[0]));
    key.size = fields[1].toLongLong(&sizeOk);
    key.modifiedMs = fields[2].toLongLong(&timeOk);
    const std::optional<LoudnessMeasure::Kind> kind = kindNamed(fields[3]);
    measure.integratedLufs = fields[4].toDouble(&loudnessOk);
    measure.truePeakDbtp = fields[5].toDouble(&peakOk);
    if (!sizeOk || !timeOk || !kind || !loudnessOk || !peakOk || key.size < 0)
        return std::nullopt;
    measure.kind = *kind;
    if (line(entry) != text)
        return std::nullopt;
    return entry;
}

QByteArray hashOf(const QByteArray& bytes, qsizetype length) {
    return QCryptographicHash::hash(QByteArrayView(bytes.constData(), length),
                                    QCryptographicHash::Sha1)
        .toHex();
}

using Entries = QHash<QString, Entry>;

// The entries of a whole file; nothing when anything in it is out of place.
std::optional<Entries> parse(const QByteArray& bytes) {
    if (!bytes.startsWith(kHeader + '\n') || !bytes.endsWith('\n'))
        return std::nullopt;
    // The last line: "end <count> <hash>".
    const qsizetype lastStart = bytes.lastIndexOf('\n', bytes.size() - 2) + 1;
    const QList<QByteArray> end = bytes.mid(lastStart, bytes.size() - 1 - lastStart).split(' ');
    bool countOk = false;
    const qsizetype count = end.size() == 3 && end[0] == kEnd ? end[1].toLongLong(&countOk) : -1;
    if (!countOk || end[2] != hashOf(bytes, lastStart) || lastStart < kHeader.size() + 1)
        return std::nullopt;
    Entries entries;
    qsizetype at = kHeader.size() + 1;
    while (at < lastStart) {
        const qsizetype next = bytes.indexOf('\n', at);
        const std::optional<Entry> entry = parseLine(bytes.mid(at, next - at));
        if (!entry || entries.contains(entry->first.path))
            return std::nullopt;
        entries.insert(entry->first.path, *entry);
        at = next + 1;
    }
    if (entries.size() != count)
        return std::nullopt;
    return entries;
}

QByteArray serialize(const Entries& entries) {
    QByteArray bytes = kHeader + '\n';
    for (const Entry& entry : entries)
        bytes += line(entry) + '\n';
    bytes +=
        kEnd + ' ' + QByteArray::number(entries.size()) + ' ' + hashOf(bytes, bytes.size()) + '\n';
    return bytes;
}

} // namespace

std::optional<LoudnessKey> LoudnessKey::of(const QString& path) {
    if (path.isEmpty())
        return std::nullopt;
    const QByteArray name = QFile::encodeName(path);
    struct stat info {};
    if (::stat(name.constData(), &info) != 0 || !S_ISREG(info.st_mode) ||
        ::access(name.constData(), R_OK) != 0)
        return std::nullopt;
    return LoudnessKey{path, qint64(info.st_size),
                       qint64(info.st_mtim.tv_sec) * 1000 + info.st_mtim.tv_nsec / 1000000};
}

LoudnessCache::LoudnessCache(QString filePath) : filePath_(std::move(filePath)) {}

QString LoudnessCache::defaultPath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
           QStringLiteral("/tunegrid/loudness.cache");
}

bool LoudnessCache::load() {
    const QFileInfo info(filePath_);
    if (!info.exists()) {
        const std::lock_guard lock(mutex_);
        entries_.clear();
        return true;
    }
    QFile file(filePath_);
    QByteArray bytes;
    bool read = info.isFile() && file.open(QIODevice::ReadOnly);
    if (read) {
        bytes = file.readAll();
        read = file.error() == QFileDevice::NoError;
    }
    if (!read) {
        qCWarning(lcSettings, "the loudness cache %s cannot be read (%s): files are measured again",
                  qUtf8Printable(filePath_),
                  qUtf8Printable(info.isFile() ? file.errorString() : QStringLiteral("no file")));
        const std::lock_guard lock(mutex_);
        entries_.clear();
        return false;
    }
    file.close();
    std::optional<Entries> entries = parse(bytes);
    const std::lock_guard lock(mutex_);
    if (entries) {
        entries_ = std::move(*entries);
        return true;
    }
    entries_.clear();
    // Kept for a look, never read again: the next save writes a new file.
    const QString aside = filePath_ + QStringLiteral(".damaged");
    const bool setAside = ::rename(QFile::encodeName(filePath_).constData(),
                                   QFile::encodeName(aside).constData()) == 0;
    const QString where =
        setAside ? QStringLiteral("set aside as ") + aside
                 : QStringLiteral("left in place: ") + QString::fromLocal8Bit(std::strerror(errno));
    qCWarning(lcSettings, "the loudness cache %s is damaged, %s; files are measured again",
              qUtf8Printable(filePath_), qUtf8Printable(where));
    // Whatever is measured from now on replaces the damaged file, even one that stayed.
    dirty_ = true;
    return false;
}

std::optional<LoudnessMeasure> LoudnessCache::find(const LoudnessKey& key) const {
    const std::lock_guard lock(mutex_);
    const auto it = entries_.constFind(key.path);
    if (it == entries_.cend() || !(it->first == key))
        return std::nullopt;
    return it->second;
}

void LoudnessCache::store(const LoudnessKey& key, const LoudnessMeasure& measure) {
    const std::lock_guard lock(mutex_);
    entries_.insert(key.path, {key, measure});
    dirty_ = true;
}

bool LoudnessCache::save() {
    // One writer at a time, in order; readers and store() only wait for the copy below, never
    // for the disk.
    const std::lock_guard saving(saveMutex_);
    if (filePath_.isEmpty())
        return true;
    Entries snapshot;
    {
        const std::lock_guard lock(mutex_);
        if (!dirty_)
            return true;
        snapshot = entries_; // shared until the next store()
        dirty_ = false;
    }
    QString error;
    if (writeFileAtomically(filePath_, serialize(snapshot), &error)) {
        const std::lock_guard lock(mutex_);
        saveFailedLogged_ = false;
        return true;
    }
    const std::lock_guard lock(mutex_);
    dirty_ = true;
    if (!saveFailedLogged_)
        qCWarning(lcSettings, "the loudness cache was not written: %s; measurements stay in memory",
                  qUtf8Printable(error));
    saveFailedLogged_ = true;
    return false;
}

int LoudnessCache::size() const {
    const std::lock_guard lock(mutex_);
    return int(entries_.size());
}

} // namespace tunegrid
