/*
 * Runs one thread of its own that takes queued jobs in order, reading the next file's length and
 * the tails to be mixed when a track's end overlaps the next file. named() queues a length read
 * once per key and marks the key as reading. longEnough() waits briefly on the shared mutex and
 * condition for that result, then weighs it against the trims and the overlap length.
 */
#include "playback/gst/GstSegues.h"

#include "playback/gst/GstStretchReader.h"

#include <algorithm>

namespace tunegrid {

namespace {

// The lengths of the files named lately; a queue rarely holds more that are named in turn.
constexpr std::size_t kMostLengths = 64;

} // namespace

GstSegues::GstSegues(std::shared_ptr<GstTrims> trims)
    : trims_(std::move(trims)), thread_([this](std::stop_token stop) { run(stop); }) {}

// The stop wakes the wait in run and reaches a job in progress through its token. thread_,
// destroyed first as the last member, then joins, and jobs still queued are dropped undone.
GstSegues::~GstSegues() {
    thread_.request_stop();
    changed_.notify_all();
}

void GstSegues::post(Job job) {
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
    }
    changed_.notify_all();
}

void GstSegues::run(std::stop_token stop) {
    std::unique_lock lock(mutex_);
    while (!stop.stop_requested()) {
        if (jobs_.empty()) {
            changed_.wait(lock, stop, [this] { return !jobs_.empty(); });
            continue;
        }
        Job job = std::move(jobs_.front());
        jobs_.pop_front();
        // The job runs unlocked, so posting and longEnough are not held up while a file is read.
        lock.unlock();
        job(stop);
        lock.lock();
    }
}

void GstSegues::named(const QString& uri) {
    if (uri.isEmpty() || ms_ <= 0)
        return;
    const QString key = GstTrims::keyOf(uri);
    {
        std::lock_guard lock(mutex_);
        // A key already known, even as unknown, or already being read is not read again.
        if (lengths_.count(key) || reading_[key])
            return;
        reading_[key] = true;
    }
    post([this, uri, key](std::stop_token stop) {
        const std::optional<qint64> length = readLengthNs(uri, stop);
        std::lock_guard lock(mutex_);
        reading_.erase(key);
        // Past the bound the whole cache is dropped, not just the oldest entry.
        if (lengths_.size() >= kMostLengths)
            lengths_.clear();
        lengths_[key] = length;
        changed_.notify_all();
    });
}

bool GstSegues::longEnough(const QString& next, const std::function<bool()>& gone) {
    const QString key = GstTrims::keyOf(next);
    std::optional<qint64> length;
    {
        std::unique_lock lock(mutex_);
        const auto deadline = std::chrono::steady_clock::now() + kLengthWait;
        // This polls every 10 ms because `gone` cannot wake the wait; it ends once the length
        // arrives, the read ends without one, or the deadline passes.
        while (!lengths_.count(key) && reading_.count(key) && !gone() &&
               std::chrono::steady_clock::now() < deadline)
            changed_.wait_for(lock, std::chrono::milliseconds(10));
        const auto it = lengths_.find(key);
        if (it == lengths_.end() || !it->second)
            return false;
        length = it->second;
    }
    const TrackTrim trim = trims_->find(key).value_or(TrackTrim{});
    const qint64 lengthMs = *length / 1000000;
    const qint64 endMs = std::min(lengthMs, trim.endMs.value_or(lengthMs));
    // Example: with an overlap of 5000 ms, a 12,000 ms file trimmed to start at 3000 ms leaves
    // 9000 ms, under 10,000, so it is not overlapped.
    return endMs - trim.startMs.value_or(0) >= 2 * qint64(ms_);
}

void GstSegues::readTail(const QString& uri, qint64 fromNs, qint64 toNs, double gain,
                         std::weak_ptr<GstDesk> desk, std::uint64_t overlap) {
    post([uri, fromNs, toNs, gain, desk = std::move(desk), overlap](std::stop_token stop) {
        std::optional<std::vector<float>> tail = readStretch(uri, fromNs, toNs, stop);
        // A read that failed or was stopped still supplies an empty tail, so the desk gets an
        // answer for this overlap.
        if (const auto alive = desk.lock())
            alive->supplyTail(overlap,
                              GstTail{tail ? std::move(*tail) : std::vector<float>{}, gain});
    });
}

} // namespace tunegrid
