#pragma once

#include "playback/gst/GstDesk.h"
#include "playback/gst/GstTrimClip.h"

#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>

namespace tunegrid {

// What the players of one engine share to overlap a track's end with the next file's start:
// the overlap's length, the lengths of the files named next (a file shorter than twice the
// overlap is not overlapped), and a thread of their own that reads those lengths and the tails
// to be mixed, so that neither the GUI thread nor a streaming thread waits on a file.
class GstSegues {
public:
    // How long a decoding thread waits at its point for the length of the file named next, when
    // it is still being read: the decoders run seconds ahead of what is heard.
    static constexpr std::chrono::milliseconds kLengthWait{500};

    explicit GstSegues(std::shared_ptr<GstTrims> trims);
    ~GstSegues();
    GstSegues(const GstSegues&) = delete;
    GstSegues& operator=(const GstSegues&) = delete;

    // The engine's thread.
    void setMs(int ms) { ms_ = ms; }
    int ms() const { return ms_; }
    // The file named to follow the playing one: its length is read now, while overlaps are on.
    void named(const QString& uri);

    // A decoding thread, at the point where its file would overlap `next`: whether `next` is
    // long enough (trimmed) to be overlapped. Waits a little for its length while it is being
    // read, unless `gone` says the stream is flushing meanwhile.
    bool longEnough(const QString& next, const std::function<bool()>& gone);
    // A decoding thread: the tail of `uri`, from `fromNs` to `toNs`, is read and supplied to
    // `desk` with `gain` as the tail of its overlap `overlap`, unless the desk is gone by then.
    void readTail(const QString& uri, qint64 fromNs, qint64 toNs, double gain,
                  std::weak_ptr<GstDesk> desk, std::uint64_t overlap);

private:
    using Job = std::function<void(std::stop_token)>;
    void post(Job job);
    void run(std::stop_token stop);

    std::shared_ptr<GstTrims> trims_;
    std::atomic<int> ms_{0};
    std::mutex mutex_;
    std::condition_variable_any changed_;
    std::map<QString, std::optional<qint64>> lengths_; // by key; nothing: unknown (or reading)
    std::map<QString, bool> reading_;
    std::deque<Job> jobs_;
    std::jthread thread_; // last: stopped and joined first
};

} // namespace tunegrid
