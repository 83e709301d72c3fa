#pragma once

// A loudness meter that reads no file. It answers what the test set for a path (a measurement
// of -20 LUFS unless told otherwise), records every file it is asked for in order, and holds a
// file, when told to, until the test lets it go or the caller cancels. The scanner owns the
// meter; the test keeps the script both share, which outlives them.
#include "playback/LoudnessMeter.h"

#include <QHash>
#include <QSet>
#include <QStringList>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

class FakeMeterScript {
public:
    static constexpr auto kHangGuard = std::chrono::seconds(30); // far beyond any honest wait

    void answer(const QString& path, const tunegrid::LoudnessMeasure& measure) {
        const std::lock_guard lock(mutex_);
        answers_.insert(path, measure);
    }
    // The next time `path` is measured, the meter waits until letGo(path) or a cancel.
    void hold(const QString& path) {
        const std::lock_guard lock(mutex_);
        held_.insert(path);
    }
    void letGo(const QString& path) {
        const std::lock_guard lock(mutex_);
        held_.remove(path);
        changed_.notify_all();
    }
    // Blocks the test until `path` was asked for `times` times in all. False at the hang guard.
    bool waitUntilAsked(const QString& path, int times = 1) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, kHangGuard, [&] { return asked_.count(path) >= times; });
    }
    QStringList asked() const {
        const std::lock_guard lock(mutex_);
        return asked_;
    }
    // The files whose measuring ended by a cancel, in order.
    QStringList cancelled() const {
        const std::lock_guard lock(mutex_);
        return cancelled_;
    }
    // How the thread that called the meter last was scheduled.
    struct Caller {
        int policy = -1;
        int niceness = 0;
        int cores = 0; // it may run on
    };
    Caller lastCaller() const {
        const std::lock_guard lock(mutex_);
        return caller_;
    }

    std::optional<tunegrid::LoudnessMeasure> measure(const QString& path,
                                                     const std::atomic<bool>& cancel) {
        cpu_set_t cores;
        CPU_ZERO(&cores);
        sched_getaffinity(0, sizeof cores, &cores);
        const Caller caller{sched_getscheduler(0), getpriority(PRIO_PROCESS, id_t(gettid())),
                            CPU_COUNT(&cores)};
        std::unique_lock lock(mutex_);
        caller_ = caller;
        asked_ << path;
        changed_.notify_all();
        // The cancel flag has no way to wake a waiter: it is looked at every millisecond.
        while (held_.contains(path) && !cancel)
            changed_.wait_for(lock, std::chrono::milliseconds(1));
        if (cancel) {
            cancelled_ << path;
            held_.remove(path);
            changed_.notify_all();
            return std::nullopt;
        }
        return answers_.value(path, tunegrid::LoudnessMeasure{
                                        tunegrid::LoudnessMeasure::Kind::Measured, -20.0, -3.0});
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    QHash<QString, tunegrid::LoudnessMeasure> answers_;
    QSet<QString> held_;
    QStringList asked_;
    QStringList cancelled_;
    Caller caller_;
};

class FakeLoudnessMeter : public tunegrid::LoudnessMeter {
public:
    explicit FakeLoudnessMeter(std::shared_ptr<FakeMeterScript> script)
        : script_(std::move(script)) {}
    std::optional<tunegrid::LoudnessMeasure> measure(const QString& localPath,
                                                     const std::atomic<bool>& cancel) override {
        return script_->measure(localPath, cancel);
    }

private:
    const std::shared_ptr<FakeMeterScript> script_;
};
