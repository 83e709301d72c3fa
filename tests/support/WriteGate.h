#pragma once

#include "core/AtomicFile.h"

#include <climits>
#include <condition_variable>
#include <functional>
#include <mutex>

// Watches every atomic file write of the process while it lives, and can hold writers at their
// start: a test then knows exactly which writes happened, and can make a disk that hangs. A
// write that is held stays held until allow() lets it go or the gate goes. One at a time.
class WriteGate {
public:
    // `open`: how many writes may start before the gate holds the next ones.
    explicit WriteGate(int open = INT_MAX) {
        const std::lock_guard lock(mutex());
        state() = State{};
        state().allowed = open;
        tunegrid::setAtomicWriteHook(&reach);
    }
    ~WriteGate() {
        allow(INT_MAX);
        tunegrid::setAtomicWriteHook(nullptr);
    }
    WriteGate(const WriteGate&) = delete;
    WriteGate& operator=(const WriteGate&) = delete;

    // Lets writes start until `total` have started in all.
    void allow(int total) {
        {
            const std::lock_guard lock(mutex());
            state().allowed = total;
        }
        changed().notify_all();
    }
    // Writes that have begun (held ones too), and those whose new file is in place.
    int started() const {
        const std::lock_guard lock(mutex());
        return state().started;
    }
    int renamed() const {
        const std::lock_guard lock(mutex());
        return state().renamed;
    }
    // Called on the writing thread as soon as each new file is in place.
    void onRenamed(std::function<void()> call) {
        const std::lock_guard lock(mutex());
        state().onRenamed = std::move(call);
    }

private:
    struct State {
        int allowed = INT_MAX;
        int started = 0;
        int renamed = 0;
        std::function<void()> onRenamed;
    };
    static State& state() {
        static State s;
        return s;
    }
    static std::mutex& mutex() {
        static std::mutex m;
        return m;
    }
    static std::condition_variable& changed() {
        static std::condition_variable c;
        return c;
    }
    static void reach(tunegrid::AtomicWriteStage stage) {
        std::unique_lock lock(mutex());
        if (stage == tunegrid::AtomicWriteStage::Started) {
            const int me = ++state().started;
            changed().wait(lock, [me] { return me <= state().allowed; });
        } else if (stage == tunegrid::AtomicWriteStage::Renamed) {
            ++state().renamed;
            if (state().onRenamed)
                state().onRenamed();
        }
    }
};
