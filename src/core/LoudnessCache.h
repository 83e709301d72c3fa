#pragma once

#include "core/Loudness.h"

#include <QHash>
#include <QString>

#include <mutex>
#include <optional>

namespace tunegrid {

// Which version of a file a measurement belongs to: a file replaced or changed since reads as
// another key, so it is measured again.
struct LoudnessKey {
    QString path; // absolute, as the track table holds it
    qint64 size = 0;
    qint64 modifiedMs = 0; // modification time, ms since the epoch

    // The key of the file at `path` as it is now; nothing when it is not a readable file.
    static std::optional<LoudnessKey> of(const QString& path);
    friend bool operator==(const LoudnessKey&, const LoudnessKey&) = default;
};

// The loudness measurements of every file measured, kept in a file of their own, apart from the
// settings. Safe to use from any thread.
class LoudnessCache {
public:
    // `filePath`: where the cache is kept; empty, it is kept in memory only.
    explicit LoudnessCache(QString filePath);
    // $XDG_CACHE_HOME/tunegrid/loudness.cache (by default ~/.cache/tunegrid/...).
    static QString defaultPath();

    // Reads the file, in place of what the cache held. A damaged file is set aside (renamed to
    // <file>.damaged, replacing an older one; never trusted) and the cache starts empty, to be
    // written anew by the next save; a missing one starts empty. False, with one log line, when
    // the file was damaged or could not be read.
    bool load();
    // The measurement of exactly that version of the file.
    std::optional<LoudnessMeasure> find(const LoudnessKey& key) const;
    // Keeps `measure` for `key`, replacing what the path had before.
    void store(const LoudnessKey& key, const LoudnessMeasure& measure);
    // Writes the file atomically when anything changed since the last save. False when it could
    // not be written: the measurements stay in memory, and one log line tells it until a save
    // succeeds again. Readers and store() are not held up by the disk.
    bool save();
    int size() const;

private:
    const QString filePath_;
    std::mutex saveMutex_; // one writer at a time; taken before mutex_
    mutable std::mutex mutex_;
    QHash<QString, std::pair<LoudnessKey, LoudnessMeasure>> entries_; // by path
    bool dirty_ = false;
    bool saveFailedLogged_ = false;
};

} // namespace tunegrid
