#include "playback/AudioOutputWatch.h"

namespace tunegrid {

AudioOutputWatch::~AudioOutputWatch() {
    {
        std::lock_guard lock(mutex_);
        quit_ = true;
    }
    wake_.notify_one();
    if (thread_.joinable())
        thread_.join();
}

void AudioOutputWatch::request() {
    {
        std::lock_guard lock(mutex_);
        requested_ = true;
        if (!thread_.joinable())
            thread_ = std::thread([this] { run(); });
    }
    wake_.notify_one();
}

void AudioOutputWatch::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return quit_ || requested_; });
        if (quit_)
            return;
        requested_ = false;
        lock.unlock();
        const std::optional<Clock::time_point> at = nextLookAt_();
        lock.lock();
        if (!at)
            continue;
        // A request while this waits may want an earlier look (a sound server that just came
        // up, while the silent stand-in's next look is seconds away): the time is asked anew.
        if (wake_.wait_until(lock, *at, [this] { return quit_ || requested_; })) {
            if (quit_)
                return;
            continue;
        }
        lock.unlock();
        look_();
        lock.lock();
    }
}

} // namespace tunegrid
