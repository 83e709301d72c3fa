#pragma once

#include <QString>

#include <algorithm>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <utility>

namespace tunegrid {

// What the engine's tables know a file by: its local path, cleaned, whichever way its URI spells
// it (the engine's callers encode more characters than the framework's file source does);
// anything that is no local file, its URI as it is.
QString gstFileKey(const QString& uri);

// What the engine was told of each file (its gain, its trim), for the streaming threads of all
// its players to look up as each file's stream starts. Only the latest few are kept: each is set
// right before its file is opened or named next.
template <typename T> class GstFileTable {
public:
    static constexpr std::size_t kMostFiles = 32;

    static QString keyOf(const QString& uri) { return gstFileKey(uri); }

    // The engine's thread.
    void set(const QString& fileUri, const T& value) {
        QString key = keyOf(fileUri);
        std::lock_guard lock(mutex_);
        std::erase_if(entries_, [&key](const auto& entry) { return entry.first == key; });
        entries_.emplace_back(std::move(key), value);
        if (entries_.size() > kMostFiles)
            entries_.pop_front();
    }
    // Any thread; takes the lock for a moment and allocates nothing.
    std::optional<T> find(const QString& key) const {
        std::lock_guard lock(mutex_);
        for (auto it = entries_.rbegin(); it != entries_.rend(); ++it)
            if (it->first == key)
                return it->second;
        return std::nullopt;
    }

private:
    mutable std::mutex mutex_;
    std::deque<std::pair<QString, T>> entries_; // oldest first
};

} // namespace tunegrid
