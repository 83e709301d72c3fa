#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

namespace tunegrid {

// A thread of its own that takes another look at the sound outputs when asked, at the time the
// choice allows, so that the look never holds up a state change on the worker (nor the click
// behind it). It starts with the first request and ends with the object; a wait for the next
// look ends at once then.
class AudioOutputWatch {
public:
    using Clock = std::chrono::steady_clock;
    // `nextLookAt` tells when the next look may run, or nothing when none is wanted any more;
    // `look` runs it. Both are called on the watch's thread.
    AudioOutputWatch(std::function<std::optional<Clock::time_point>()> nextLookAt,
                     std::function<void()> look)
        : nextLookAt_(std::move(nextLookAt)), look_(std::move(look)) {}
    ~AudioOutputWatch();
    AudioOutputWatch(const AudioOutputWatch&) = delete;
    AudioOutputWatch& operator=(const AudioOutputWatch&) = delete;

    // One more look, at the earliest time allowed, asked of `nextLookAt` again even while a
    // look already waits for its time. Requests made before it runs are one.
    void request();

private:
    void run();

    const std::function<std::optional<Clock::time_point>()> nextLookAt_;
    const std::function<void()> look_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool requested_ = false;
    bool quit_ = false;
    std::thread thread_;
};

} // namespace tunegrid
