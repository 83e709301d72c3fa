#pragma once

#include "playback/MediaEngine.h"
#include "playback/gst/GstHandles.h"

#include <QString>

#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace tunegrid {

// The loudness gains the engine was given, by file, for the streaming threads of all its players
// to look up as each file's stream starts. Only the latest few are kept: each is set right before
// its file is opened or named next.
class GstTrackGains {
public:
    static constexpr std::size_t kMostFiles = 32;

    // What a file is known by: its local path, cleaned, whichever way its URI spells it (the
    // engine's callers encode more characters than the framework's file source does); anything
    // that is no local file, its URI as it is.
    static QString keyOf(const QString& uri);

    // The engine's thread.
    void set(const QString& fileUri, const TrackGain& gain);
    // Any thread; takes the lock for a moment and allocates nothing.
    std::optional<TrackGain> find(const QString& key) const;

private:
    mutable std::mutex mutex_;
    std::deque<std::pair<QString, TrackGain>> entries_; // oldest first
};

// Gives `playbin` its gain stage, before it first plays: a volume element as its audio filter,
// ahead of the queue in front of the output (and so ahead of the knob's volume, which stays in
// the output). Each stream that starts through it gets its file's gain, set in order with the
// data, so that it holds from the file's first sample to its last, also where the next file goes
// on in the same stream. False when no volume element could be made: the files then play as they
// are.
bool fitTrackGain(GstElement* playbin, std::shared_ptr<GstTrackGains> gains);

} // namespace tunegrid
