#include "playback/gst/GstWorker.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace tunegrid {

namespace {

struct Job {
    std::function<void()> run;
    GstWorker::Tag tag = GstWorker::kNoTag;
    GstWorker::Tag pipeline = GstWorker::kNoTag;
};

} // namespace

// Shared with every thread the worker started: a thread left to a stuck job may come back long
// after the worker itself is gone.
struct GstWorker::Shared {
    std::mutex mutex;
    std::condition_variable wake;    // jobs posted, quit, a thread given up
    std::condition_variable changed; // a job began or ended, the runner ended, quit
    std::deque<Job> jobs;
    Tag lastTag = kNoTag;
    bool quit = false;
    Clock::duration stuckAfter{};

    std::uint64_t runner = 0; // which thread runs the jobs; the others were given up
    std::thread thread;       // that thread
    bool runnerEnded = false; // it ran out of jobs after quit
    bool busy = false;
    Clock::time_point busySince;
    Tag busyPipeline = kNoTag;
    std::uint64_t jobsBegun = 0;
    bool finishedAJob = true; // the runner finished a job since the last thread was given up
    int leftBehind = 0;       // threads given up whose job has not returned yet

    std::thread watchdog;
    bool watchdogQuit = false;

    std::mutex callbackMutex; // held while onStuck runs, so that it can be taken away safely
    std::function<void(Tag)> onStuck;

    // Under `mutex`: the queued jobs that `which` picks, taken out of the queue.
    template <typename Pick> std::vector<Job> takeJobs(Pick which) {
        std::vector<Job> taken;
        for (auto it = jobs.begin(); it != jobs.end();) {
            if (which(*it)) {
                taken.push_back(std::move(*it));
                it = jobs.erase(it);
            } else {
                ++it;
            }
        }
        return taken;
    }

    void startRunner(const std::shared_ptr<Shared>& self) {
        thread = std::thread([self, id = runner] { runJobs(self, id); });
    }

    static void runJobs(const std::shared_ptr<Shared>& s, std::uint64_t id) {
        for (;;) {
            Job job;
            {
                std::unique_lock lock(s->mutex);
                s->wake.wait(lock, [&] { return s->runner != id || s->quit || !s->jobs.empty(); });
                if (s->runner != id)
                    return;
                if (s->jobs.empty()) { // quit, and nothing left
                    s->runnerEnded = true;
                    s->changed.notify_all();
                    return;
                }
                job = std::move(s->jobs.front());
                s->jobs.pop_front();
                s->busy = true;
                s->busySince = Clock::now();
                s->busyPipeline = job.pipeline;
                ++s->jobsBegun;
                s->changed.notify_all();
            }
            job.run();
            // What the job holds (pipelines, buses) goes before the lock is taken.
            job.run = nullptr;
            std::lock_guard lock(s->mutex);
            if (s->runner != id) {
                --s->leftBehind;
                s->changed.notify_all();
                return;
            }
            s->busy = false;
            s->finishedAJob = true;
            s->changed.notify_all();
        }
    }

    static void watch(const std::shared_ptr<Shared>& s) {
        std::unique_lock lock(s->mutex);
        while (!s->watchdogQuit) {
            if (!s->busy) {
                s->changed.wait(lock);
                continue;
            }
            const std::uint64_t begun = s->jobsBegun;
            const Clock::time_point deadline = s->busySince + s->stuckAfter;
            if (s->changed.wait_until(lock, deadline, [&] {
                    return s->watchdogQuit || !s->busy || s->jobsBegun != begun;
                }))
                continue;
            if (!s->finishedAJob) {
                // The fresh thread is stuck too: whatever holds it holds every pipeline.
                s->changed.wait(
                    lock, [&] { return s->watchdogQuit || !s->busy || s->jobsBegun != begun; });
                continue;
            }
            giveUpRunner(s, lock);
        }
    }

    static void giveUpRunner(const std::shared_ptr<Shared>& s, std::unique_lock<std::mutex>& lock) {
        const Tag pipeline = s->busyPipeline;
        std::vector<Job> dropped;
        if (pipeline != kNoTag)
            dropped = s->takeJobs([pipeline](const Job& job) { return job.pipeline == pipeline; });
        s->thread.detach();
        ++s->runner;
        ++s->leftBehind;
        s->busy = false;
        s->finishedAJob = false;
        s->startRunner(s);
        s->wake.notify_all();
        lock.unlock();
        dropped.clear();
        {
            std::lock_guard callback(s->callbackMutex);
            if (s->onStuck)
                s->onStuck(pipeline);
        }
        lock.lock();
    }
};

GstWorker::GstWorker(Clock::duration stuckAfter) : shared_(std::make_shared<Shared>()) {
    shared_->stuckAfter = stuckAfter;
    std::lock_guard lock(shared_->mutex);
    shared_->startRunner(shared_);
    shared_->watchdog = std::thread([s = shared_] { Shared::watch(s); });
}

GstWorker::~GstWorker() {
    finish();
}

GstWorker::Tag GstWorker::newTag() {
    std::lock_guard lock(shared_->mutex);
    return ++shared_->lastTag;
}

void GstWorker::post(std::function<void()> job, Tag tag, Tag pipeline) {
    {
        std::lock_guard lock(shared_->mutex);
        shared_->jobs.push_back(Job{std::move(job), tag, pipeline});
    }
    shared_->wake.notify_all();
}

int GstWorker::cancel(Tag tag) {
    if (tag == kNoTag)
        return 0;
    // What the jobs hold (pipelines, buses) is released after the lock, on the caller's thread.
    std::vector<Job> taken;
    {
        std::lock_guard lock(shared_->mutex);
        taken = shared_->takeJobs([tag](const Job& job) { return job.tag == tag; });
    }
    return int(taken.size());
}

void GstWorker::setOnStuck(std::function<void(Tag)> onStuck) {
    std::lock_guard callback(shared_->callbackMutex);
    shared_->onStuck = std::move(onStuck);
}

bool GstWorker::finish(Clock::duration budget) {
    Shared& s = *shared_;
    std::unique_lock lock(s.mutex);
    if (!s.watchdog.joinable())
        return s.leftBehind == 0;
    s.quit = true;
    s.wake.notify_all();
    const bool ended = s.changed.wait_for(lock, budget, [&] { return s.runnerEnded; });
    s.watchdogQuit = true;
    s.changed.notify_all();
    std::thread watchdog = std::move(s.watchdog);
    std::thread runner = std::move(s.thread);
    lock.unlock();
    watchdog.join();
    if (ended) {
        runner.join();
    } else {
        // Still busy: its jobs and what they use are left to it.
        runner.detach();
        lock.lock();
        ++s.runner;
        if (s.busy)
            ++s.leftBehind;
        s.busy = false;
        s.wake.notify_all();
        lock.unlock();
    }
    setOnStuck(nullptr);
    lock.lock();
    return s.leftBehind == 0;
}

} // namespace tunegrid
