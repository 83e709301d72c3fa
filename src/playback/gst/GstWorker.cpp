#include "playback/gst/GstWorker.h"

#include <vector>

namespace tunegrid {

GstWorker::GstWorker() : thread_([this] { run(); }) {}

GstWorker::~GstWorker() {
    {
        std::lock_guard lock(mutex_);
        quit_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

GstWorker::Tag GstWorker::newTag() {
    std::lock_guard lock(mutex_);
    return ++lastTag_;
}

void GstWorker::post(std::function<void()> job, Tag tag) {
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(Job{std::move(job), tag});
    }
    wake_.notify_one();
}

int GstWorker::cancel(Tag tag) {
    if (tag == kNoTag)
        return 0;
    // What the jobs hold (pipelines, buses) is released after the lock, on the caller's thread.
    std::vector<Job> taken;
    {
        std::lock_guard lock(mutex_);
        for (auto it = jobs_.begin(); it != jobs_.end();) {
            if (it->tag == tag) {
                taken.push_back(std::move(*it));
                it = jobs_.erase(it);
            } else {
                ++it;
            }
        }
    }
    return int(taken.size());
}

void GstWorker::run() {
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return quit_ || !jobs_.empty(); });
            if (jobs_.empty())
                return; // quit_ and nothing left
            job = std::move(jobs_.front().run);
            jobs_.pop_front();
        }
        job();
    }
}

} // namespace tunegrid
