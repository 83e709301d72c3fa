#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace tunegrid {

// One thread that runs jobs in the order they were posted. Pipeline state changes can wait on
// file systems, sound servers and streaming threads; they run here so that the GUI thread never
// waits on them.
//
// A job may carry its owner's tag, so that the owner can take back whatever of its work has not
// started yet: while a hung sound server holds the thread, the jobs of players that were opened
// and closed again in the meantime do not pile up, nor do the pipelines they hold.
class GstWorker {
public:
    using Tag = std::uint64_t;
    static constexpr Tag kNoTag = 0;

    GstWorker();
    // Runs the jobs still queued, then ends the thread.
    ~GstWorker();
    GstWorker(const GstWorker&) = delete;
    GstWorker& operator=(const GstWorker&) = delete;

    // A tag no other owner of this worker has had.
    Tag newTag();
    void post(std::function<void()> job, Tag tag = kNoTag);
    // Removes the queued jobs of `tag` that have not started; returns how many there were. A job
    // already running is left to finish. Untagged jobs are never taken back.
    int cancel(Tag tag);

private:
    struct Job {
        std::function<void()> run;
        Tag tag = kNoTag;
    };
    void run();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> jobs_;
    Tag lastTag_ = kNoTag;
    bool quit_ = false;
    std::thread thread_;
};

} // namespace tunegrid
