#include "playback/LoudnessScanner.h"

#include "playback/BackgroundThread.h"
#include "playback/Logging.h"

#include <QSet>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace tunegrid {

namespace {

// While files are measured one after the other, the cache reaches the disk at most this often:
// a crash loses a second of work, and a scan of short files does not rewrite it for each one.
constexpr auto kSaveEvery = std::chrono::seconds(1);

enum class Queue { Now, Soon, Background };

} // namespace

class LoudnessScanner::Worker {
public:
    Worker(LoudnessScanner& owner, LoudnessCache& cache, std::unique_ptr<LoudnessMeter> meter)
        : owner_(owner), cache_(cache), meter_(std::move(meter)) {
        if (meter_)
            thread_ = std::thread([this] { run(); });
        else
            qCWarning(lcPlayback, "no loudness meter: tracks play at their own loudness");
    }
    ~Worker() { stop(); }

    void measureNow(const QString& path) {
        {
            const std::lock_guard lock(mutex_);
            if (stopping_)
                return;
            if (path == current_) {
                currentQueue_ = Queue::Now; // a hold no longer puts it back
                return;
            }
            if (waiting_.contains(path)) {
                const auto soon = std::find(soon_.begin(), soon_.end(), path);
                if (soon == soon_.end())
                    return; // already first in line
                soon_.erase(soon);
            }
            waiting_.insert(path);
            now_.push_back(path);
            if (currentQueue_ == Queue::Background)
                putBackCurrent();
        }
        wake_.notify_one();
    }

    void measureSoon(const QStringList& paths) {
        {
            const std::lock_guard lock(mutex_);
            if (stopping_)
                return;
            for (const QString& path : paths) {
                if (path == current_ && currentQueue_ == Queue::Background)
                    currentQueue_ = Queue::Soon; // a hold no longer puts it back
                if (path == current_ || waiting_.contains(path))
                    continue;
                waiting_.insert(path);
                soon_.push_back(path);
            }
        }
        wake_.notify_one();
    }

    void scanInBackground(const QStringList& paths) {
        {
            const std::lock_guard lock(mutex_);
            if (stopping_)
                return;
            ++generation_;
            background_ = paths; // shared with the caller's list, not copied
            nextBackground_ = 0;
            done_ = 0;
            total_ = int(paths.size());
            tellProgress();
        }
        wake_.notify_one();
    }

    void hold() {
        const std::lock_guard lock(mutex_);
        if (holds_++ == 0 && currentQueue_ == Queue::Background)
            putBackCurrent();
    }

    void release() {
        {
            const std::lock_guard lock(mutex_);
            if (holds_ == 0 || --holds_ > 0)
                return;
        }
        wake_.notify_one();
    }

    void stop() {
        {
            const std::lock_guard lock(mutex_);
            if (stopping_)
                return;
            stopping_ = true;
            cancel_ = true;
            now_.clear();
            soon_.clear();
            waiting_.clear();
            background_.clear();
        }
        wake_.notify_one();
        if (thread_.joinable())
            thread_.join();
        cache_.save();
    }

    bool measuring(const QString& path) const {
        const std::lock_guard lock(mutex_);
        return !current_.isEmpty() && path == current_;
    }
    int done() const {
        const std::lock_guard lock(mutex_);
        return done_;
    }
    int total() const {
        const std::lock_guard lock(mutex_);
        return total_;
    }

private:
    struct Job {
        QString path;
        Queue queue;
        quint64 generation = 0; // of the background list it came from
        qsizetype index = 0;    // its place in that list
    };

    // The worker thread. Of normal priority, as it takes the locks the GUI thread takes too; it
    // waits while the background thread measures.
    void run() {
        auto lastSave = std::chrono::steady_clock::now() - kSaveEvery;
        bool unsaved = false;
        bool worked = false; // since `idle` was last sent
        std::unique_lock lock(mutex_);
        while (!stopping_) {
            std::optional<Job> job = takeNext();
            if (!job) {
                if (unsaved) {
                    lock.unlock();
                    cache_.save();
                    lock.lock();
                    unsaved = false;
                    lastSave = std::chrono::steady_clock::now();
                    continue; // something may have come meanwhile
                }
                if (worked)
                    post([o = &owner_] { Q_EMIT o->idle(); });
                worked = false;
                wake_.wait(lock, [this] { return stopping_ || hasWork(); });
                continue;
            }
            current_ = job->path;
            currentQueue_ = job->queue;
            cancel_ = false;
            lock.unlock();

            const std::optional<LoudnessKey> key = LoudnessKey::of(job->path);
            const bool cached = key && cache_.find(*key);
            std::optional<LoudnessMeasure> result;
            if (key && !cached)
                measuring_.run([&] { result = meter_->measure(job->path, cancel_); });
            if (result) {
                cache_.store(*key, *result);
                unsaved = true;
                post([o = &owner_, path = job->path] { Q_EMIT o->measured(path); });
            }

            lock.lock();
            current_.clear();
            const bool putBack = key && !cached && !result && cancel_ && !stopping_;
            currentQueue_ = Queue::Now;
            worked = true;
            if (putBack && job->queue == Queue::Background && job->generation == generation_) {
                nextBackground_ = job->index; // measured again once the way is clear
                continue;
            }
            if (job->queue == Queue::Background && job->generation == generation_) {
                ++done_;
                if (result || done_ == total_)
                    tellProgress();
            }
            if (unsaved && std::chrono::steady_clock::now() - lastSave >= kSaveEvery) {
                lock.unlock();
                cache_.save();
                lock.lock();
                unsaved = false;
                lastSave = std::chrono::steady_clock::now();
            }
        }
    }

    // With the lock held.
    bool hasWork() const {
        return !now_.empty() || !soon_.empty() ||
               (holds_ == 0 && nextBackground_ < background_.size());
    }

    // With the lock held: the next file by the order of the queues.
    std::optional<Job> takeNext() {
        for (std::deque<QString>* queue : {&now_, &soon_}) {
            if (queue->empty())
                continue;
            Job job{queue->front(), queue == &now_ ? Queue::Now : Queue::Soon};
            queue->pop_front();
            waiting_.remove(job.path);
            return job;
        }
        if (holds_ > 0 || nextBackground_ >= background_.size())
            return std::nullopt;
        const qsizetype index = nextBackground_++;
        return Job{background_.at(index), Queue::Background, generation_, index};
    }

    // With the lock held: the background file being measured makes way; run() puts it back.
    void putBackCurrent() {
        if (!current_.isEmpty())
            cancel_ = true;
    }

    // With the lock held.
    void tellProgress() {
        post([o = &owner_, done = done_, total = total_] { Q_EMIT o->progress(done, total); });
    }

    template <typename F> void post(F&& call) {
        QMetaObject::invokeMethod(&owner_, std::forward<F>(call), Qt::QueuedConnection);
    }

    LoudnessScanner& owner_;
    LoudnessCache& cache_;
    const std::unique_ptr<LoudnessMeter> meter_;

    mutable std::mutex mutex_; // guards everything below but the thread
    std::condition_variable wake_;
    std::deque<QString> now_;
    std::deque<QString> soon_;
    QSet<QString> waiting_; // every path of now_ and soon_
    QStringList background_;
    qsizetype nextBackground_ = 0;
    quint64 generation_ = 0; // of background_
    int done_ = 0;
    int total_ = 0;
    int holds_ = 0;
    bool stopping_ = false;
    QString current_;                 // being measured
    Queue currentQueue_ = Queue::Now; // what current_ was asked for by, at most
    std::atomic<bool> cancel_{false}; // read by the meter without the lock
    BackgroundThread measuring_;      // calls the meter
    std::thread thread_;              // last: started when the rest is there
};

LoudnessScanner::LoudnessScanner(LoudnessCache& cache, std::unique_ptr<LoudnessMeter> meter,
                                 QObject* parent)
    : QObject(parent), cache_(cache),
      worker_(std::make_unique<Worker>(*this, cache, std::move(meter))) {}

LoudnessScanner::~LoudnessScanner() {
    gui_.check();
    worker_.reset();
}

std::optional<LoudnessMeasure> LoudnessScanner::known(const QString& path) const {
    const std::optional<LoudnessKey> key = LoudnessKey::of(path);
    return key ? cache_.find(*key) : std::nullopt;
}

LoudnessScanner::State LoudnessScanner::state(const QString& path) const {
    if (worker_->measuring(path))
        return State::Measuring;
    const std::optional<LoudnessMeasure> measure = known(path);
    if (!measure)
        return State::NotMeasured;
    return measure->kind == LoudnessMeasure::Kind::Undecodable ? State::Failed : State::Measured;
}

void LoudnessScanner::measureNow(const QString& path) {
    gui_.check();
    worker_->measureNow(path);
}

void LoudnessScanner::measureSoon(const QStringList& paths) {
    gui_.check();
    worker_->measureSoon(paths);
}

void LoudnessScanner::scanInBackground(const QStringList& paths) {
    gui_.check();
    worker_->scanInBackground(paths);
}

void LoudnessScanner::hold() {
    gui_.check();
    worker_->hold();
}

void LoudnessScanner::release() {
    gui_.check();
    worker_->release();
}

void LoudnessScanner::stop() {
    gui_.check();
    worker_->stop();
}

int LoudnessScanner::backgroundDone() const {
    return worker_->done();
}

int LoudnessScanner::backgroundTotal() const {
    return worker_->total();
}

} // namespace tunegrid
