#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace tunegrid {

// One thread that runs jobs in the order they were posted. Pipeline state changes can wait on
// file systems, sound servers and streaming threads; they run here so that the GUI thread never
// waits on them.
class GstWorker {
public:
    GstWorker();
    // Runs the jobs still queued, then ends the thread.
    ~GstWorker();
    GstWorker(const GstWorker&) = delete;
    GstWorker& operator=(const GstWorker&) = delete;

    void post(std::function<void()> job);

private:
    void run();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    bool quit_ = false;
    std::thread thread_;
};

} // namespace tunegrid
