#include "playback/BackgroundThread.h"

#include <algorithm>
#include <cerrno>

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace tunegrid {

namespace {

// From linux/ioprio.h, which the C library does not wrap.
constexpr int kIoprioWhoProcess = 1; // with 0: the calling thread
constexpr int kIoprioClassIdle = 3;
constexpr int kIoprioClassShift = 13;

} // namespace

int backgroundCore() {
    static const int core = [] {
        cpu_set_t allowed;
        CPU_ZERO(&allowed);
        if (::sched_getaffinity(0, sizeof allowed, &allowed) != 0)
            return -1;
        for (int cpu = CPU_SETSIZE - 1; cpu >= 0; --cpu)
            if (CPU_ISSET(cpu, &allowed))
                return cpu;
        return -1;
    }();
    return core;
}

BackgroundLevel enterBackground() {
    BackgroundLevel level = BackgroundLevel::Idle;
    const sched_param param{};
    if (::pthread_setschedparam(::pthread_self(), SCHED_IDLE, &param) != 0)
        level = ::setpriority(PRIO_PROCESS, id_t(::gettid()), 19) == 0 ? BackgroundLevel::Nice19
                                                                       : BackgroundLevel::Normal;
    // Disk reads wait for every other reader; a refusal leaves the class the policy implies.
    ::syscall(SYS_ioprio_set, kIoprioWhoProcess, 0, kIoprioClassIdle << kIoprioClassShift);
    if (const int core = backgroundCore(); core >= 0) {
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(core, &one);
        ::pthread_setaffinity_np(::pthread_self(), sizeof one, &one);
    }
    return level;
}

void enterLowerPriority(int steps) {
    // From the process's main thread, not this one: a thread started by a thread that was put
    // back already starts there.
    errno = 0;
    const int base = ::getpriority(PRIO_PROCESS, id_t(::getpid()));
    if (errno != 0)
        return;
    const auto self = id_t(::gettid());
    const int target = std::min(base + steps, 19);
    if (::getpriority(PRIO_PROCESS, self) < target)
        ::setpriority(PRIO_PROCESS, self, target);
}

BackgroundThread::BackgroundThread() : thread_([this] { loop(); }) {}

BackgroundThread::~BackgroundThread() {
    {
        const std::lock_guard lock(mutex_);
        quit_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

void BackgroundThread::run(const std::function<void()>& call) {
    std::unique_lock lock(mutex_);
    call_ = &call;
    changed_.notify_all();
    changed_.wait(lock, [this] { return call_ == nullptr; });
}

void BackgroundThread::loop() {
    enterBackground();
    std::unique_lock lock(mutex_);
    while (true) {
        changed_.wait(lock, [this] { return quit_ || call_; });
        if (!call_)
            return;
        lock.unlock();
        (*call_)();
        lock.lock();
        call_ = nullptr;
        changed_.notify_all();
    }
}

} // namespace tunegrid
