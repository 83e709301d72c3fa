#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace tunegrid {

// How far the calling thread could be put in the background.
enum class BackgroundLevel {
    Idle,   // SCHED_IDLE: runs only on time no other thread of the machine wants
    Nice19, // SCHED_IDLE refused (a sandbox): the lowest nice value instead
    Normal, // neither was allowed
};

// Puts the calling thread in the background for good: the idle scheduling policy (nice 19 where
// that is refused), the idle I/O class, and backgroundCore() alone, so that every background
// thread together takes at most one core. An unprivileged thread cannot come back from the idle
// policy, so this is only for threads that exist for background work and end with it, never for
// a thread a pool may hand to other work later.
BackgroundLevel enterBackground();

// Makes the calling thread give way to the rest of the program without leaving it the machine's
// idle time only: its nice value `steps` above the process's main thread's (19 at most). For
// good, like enterBackground(), and so for the same threads only.
void enterLowerPriority(int steps);

// The core the background threads share: the last one the process may run on when first asked.
int backgroundCore();

// A thread of its own in the background that runs one call at a time for a thread that waits for
// it. A thread of the idle policy gets the processor back only once its core has nothing else to
// do, so it must hold no lock a thread of normal priority may need: what it shares with the
// rest of the program goes through a waiting thread of normal priority, which takes the locks.
class BackgroundThread {
public:
    BackgroundThread();
    // Waits for the call under way.
    ~BackgroundThread();

    // Runs `call` on the background thread; returns once it has returned.
    void run(const std::function<void()>& call);

private:
    void loop();

    std::mutex mutex_;
    std::condition_variable changed_;
    const std::function<void()>* call_ = nullptr; // the call waiting or under way
    bool quit_ = false;
    std::thread thread_; // last: started once the rest is there
};

} // namespace tunegrid
