#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

// A 200 ms timer of its own on the GUI thread, with the gaps between its ticks: a GUI thread
// that waits on anything (a file that never ends, a stalled pipeline) shows as a gap of seconds.
//
// While armed, a watchdog thread ends the process with a message once no tick has come for
// `hangMs`: a hang then fails at once and says so, not at the test runner's time limit.
class TickGaps : public QObject {
public:
    static constexpr int kIntervalMs = 200;

    explicit TickGaps(qint64 hangMs = 30000) : hangMs_(hangMs) {
        clock_.start();
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(kIntervalMs);
        connect(&timer_, &QTimer::timeout, this, [this] { tick(); });
        watchdog_ = std::thread([this] { watch(); }); // after the clock started: it reads it
    }
    ~TickGaps() override {
        quit_ = true;
        watchdog_.join();
    }

    // Starts a new measurement: the gaps so far are dropped, the watchdog armed.
    void start() {
        gaps_.clear();
        last_ = -1;
        lastBeatMs_ = clock_.elapsed();
        armed_ = true;
        timer_.start();
    }
    // Ends the measurement and disarms the watchdog; the gaps stay for reading.
    void stop() {
        armed_ = false;
        timer_.stop();
    }

    const QList<qint64>& gaps() const { return gaps_; }
    qint64 maxGap() const {
        return gaps_.isEmpty() ? 0 : *std::max_element(gaps_.begin(), gaps_.end());
    }
    static qint64 median(QList<qint64> values) {
        if (values.isEmpty())
            return 0;
        std::sort(values.begin(), values.end());
        return values.at(values.size() / 2);
    }

private:
    void tick() {
        const qint64 now = clock_.elapsed();
        if (last_ >= 0)
            gaps_ << now - last_;
        last_ = now;
        lastBeatMs_ = now;
    }
    void watch() {
        while (!quit_) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            const qint64 silent = clock_.elapsed() - lastBeatMs_;
            if (armed_ && silent > hangMs_) {
                std::fprintf(stderr, "FAIL: the GUI thread has not ticked for %lld ms: it hangs\n",
                             static_cast<long long>(silent));
                std::fflush(stderr);
                std::abort();
            }
        }
    }

    const qint64 hangMs_;
    QElapsedTimer clock_; // read by both threads; elapsed() only reads the monotonic clock
    QTimer timer_;
    QList<qint64> gaps_;
    qint64 last_ = -1;
    std::atomic<qint64> lastBeatMs_{0};
    std::atomic<bool> armed_{false};
    std::atomic<bool> quit_{false};
    std::thread watchdog_;
};
