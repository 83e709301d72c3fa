#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

namespace tunegrid {

// One thread that runs jobs in the order they were posted. Pipeline state changes can wait on
// file systems, sound servers and streaming threads; they run here so that the GUI thread never
// waits on them.
//
// A job may carry its owner's tag, so that the owner can take back whatever of its work has not
// started yet: while a hung sound server holds the thread, the jobs of players that were opened
// and closed again in the meantime do not pile up, nor do the pipelines they hold.
//
// A job may also name the pipeline it works on. A job that does not return within `stuckAfter`
// is taken for lost inside the framework: its thread is left to it, the waiting jobs on the
// same pipeline are dropped (they would only wait on the same locks), `onStuck` is told which
// pipeline it was, and a fresh thread goes on with the rest. A second thread is given up only
// once the fresh one has finished a job of its own: while a hung sound server holds every state
// change, one pipeline is given up, not one every few seconds.
class GstWorker {
public:
    using Tag = std::uint64_t;
    static constexpr Tag kNoTag = 0;
    using Clock = std::chrono::steady_clock;

    explicit GstWorker(Clock::duration stuckAfter = std::chrono::seconds(3));
    // Runs the jobs still queued for at most the time `finish` allows, then ends the thread.
    ~GstWorker();
    GstWorker(const GstWorker&) = delete;
    GstWorker& operator=(const GstWorker&) = delete;

    // A tag no other owner of this worker has had.
    Tag newTag();
    // `pipeline` is the tag of the pipeline the job works on, kNoTag for none.
    void post(std::function<void()> job, Tag tag = kNoTag, Tag pipeline = kNoTag);
    // Removes the queued jobs of `tag` that have not started; returns how many there were. A job
    // already running is left to finish. Untagged jobs are never taken back.
    int cancel(Tag tag);
    // Called on a thread of the worker's own, with the pipeline tag of a job that did not
    // return (kNoTag when it named none). Set it before the first job is posted, or to nothing.
    void setOnStuck(std::function<void(Tag pipeline)> onStuck);
    // Runs what is queued and ends the thread, waiting at most `budget`. False when a thread
    // was left behind (stuck, or still busy at the end of the budget): whatever its job uses
    // must then outlive this worker.
    bool finish(Clock::duration budget = std::chrono::milliseconds(1500));

private:
    struct Shared;
    std::shared_ptr<Shared> shared_;
};

} // namespace tunegrid
