/*
 * Places a drop onto the grid in two background passes. drop() starts a worker that collects
 * files, sharing progress and cancellation through a Job. collected() then runs on the GUI thread:
 * it asks whether to replace occupied entries, then writes file-name descriptions and captions.
 * readTags() starts a second worker that probes tags and posts better descriptions in batches to
 * applyTags. Only one collection runs at a time, held in collecting_. Workers are deleted by
 * reapWorkers once they finish, or waited for in the destructor.
 */
#include "ui/grid/DropPlacer.h"

#include "core/DropFill.h"
#include "core/Settings.h"
#include "core/TagDescription.h"
#include "playback/Logging.h"
#include "playback/MediaProbe.h"
#include "ui/grid/CellActions.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>
#include <QUrl>

namespace tunegrid {

namespace {
constexpr int kProgressTickMs = 100;
} // namespace

// The worker writes looked and reads cancelled while the GUI thread reads looked and sets
// cancelled, hence the atomics.
struct DropPlacer::Job {
    int track = 0;
    std::atomic<bool> cancelled{false};
    std::atomic<int> looked{0};
};

DropPlacer::DropPlacer(Model& model, const Settings& settings, CellView& cells,
                       CellDialogs& dialogs, DropView& view, MediaProbeFactory probes)
    : model_(model), settings_(settings), cells_(cells), dialogs_(dialogs), view_(view),
      probes_(std::move(probes)) {
    progressDelay_.setSingleShot(true);
    progressDelay_.setInterval(kProgressDelayMs);
    // The progress view appears only if collecting outlasts the delay; collected() stops the
    // delay, so short drops show none.
    connect(&progressDelay_, &QTimer::timeout, this, [this] {
        view_.showDropProgress();
        progressTick_.start();
    });
    progressTick_.setInterval(kProgressTickMs);
    connect(&progressTick_, &QTimer::timeout, this, [this] {
        // After collected(), collecting_ is empty, so a late tick shows nothing.
        if (collecting_)
            view_.setDropProgress(collecting_->looked);
    });
}

DropPlacer::~DropPlacer() {
    gui_.check();
    // stopping_ ends the tag loop and cancelled ends collecting, so the waits below return
    // promptly, and no worker still runs when the members it uses are destroyed.
    stopping_ = true;
    if (collecting_)
        collecting_->cancelled = true;
    for (QThread* worker : workers_) {
        worker->wait();
        delete worker;
    }
}

// All or nothing: one non-local URL, or one path that is neither a file nor a folder, refuses the
// whole drop with an empty list.
QStringList DropPlacer::droppablePaths(const QList<QUrl>& urls) {
    QStringList paths;
    for (const QUrl& url : urls) {
        if (!url.isLocalFile())
            return {};
        const QFileInfo info(url.toLocalFile());
        if (!info.isFile() && !info.isDir())
            return {};
        paths << info.absoluteFilePath();
    }
    return paths;
}

void DropPlacer::startWorker(std::function<void(MediaProbe*)> work) {
    QThread* worker = QThread::create([this, work = std::move(work)] {
        // One probe a thread: the media framework's objects stay with the thread that made them.
        const std::unique_ptr<MediaProbe> probe = probes_ ? probes_() : nullptr;
        if (!probe)
            qCWarning(lcPlayback) << "the media framework cannot look into dropped files";
        work(probe.get());
    });
    // A queued call, so reaping runs on this object's thread after the thread has ended. It sweeps
    // every finished worker, not just the sender.
    connect(worker, &QThread::finished, this, &DropPlacer::reapWorkers, Qt::QueuedConnection);
    workers_.push_back(worker);
    worker->start(QThread::LowPriority);
}

void DropPlacer::reapWorkers() {
    for (auto it = workers_.begin(); it != workers_.end();) {
        if ((*it)->isFinished()) {
            (*it)->wait();
            delete *it;
            it = workers_.erase(it);
        } else {
            ++it;
        }
    }
}

void DropPlacer::drop(int track, const QStringList& paths) {
    gui_.check();
    // A drop while another is collecting is ignored, as are empty drops and negative tracks.
    if (collecting_ || paths.isEmpty() || track < 0)
        return;
    auto job = std::make_shared<Job>();
    job->track = track;
    collecting_ = job;
    progressDelay_.start();
    Q_EMIT started();
    startWorker([this, job, paths](MediaProbe* probe) {
        CollectedDrop found;
        if (probe)
            found = collectDrop(paths, *probe, [&job](int looked) {
                job->looked = looked;
                return !job->cancelled;
            });
        // This catches a cancel that arrived after the last progress call.
        found.cancelled = found.cancelled || job->cancelled;
        QMetaObject::invokeMethod(
            this, [this, found] { collected(found); }, Qt::QueuedConnection);
    });
}

void DropPlacer::cancel() {
    gui_.check();
    if (collecting_)
        collecting_->cancelled = true;
}

void DropPlacer::collected(const CollectedDrop& drop) {
    gui_.check();
    // collecting_ is set from drop() until here, and each drop's worker posts exactly one call to
    // this method.
    const int track = collecting_->track;
    const bool cancelled = drop.cancelled || collecting_->cancelled;
    collecting_.reset();
    progressDelay_.stop();
    progressTick_.stop();
    view_.hideDropProgress();
    // A cancelled or fruitless drop still reports its skips and ends with no files.
    if (cancelled || drop.files.isEmpty()) {
        Q_EMIT placed(0, drop.skipped);
        Q_EMIT ended({});
        return;
    }
    const int last = model_.Grid.lastReachableTrack();
    // The first pass passes false, taking its targets whatever they hold. If some are occupied, No
    // asks again with true, the answer the dialog describes as filling only the empty entries.
    QList<int> targets = dropTargets(model_.Tracks, track, last, int(drop.files.size()), false);
    if (const int occupied = occupiedTargets(model_.Tracks, targets); occupied > 0) {
        switch (dialogs_.confirmReplace(occupied)) {
        case ReplaceAnswer::Yes:
            break;
        case ReplaceAnswer::No:
            targets = dropTargets(model_.Tracks, track, last, int(drop.files.size()), true);
            break;
        case ReplaceAnswer::Cancel:
            Q_EMIT placed(0, drop.skipped);
            Q_EMIT ended({});
            return;
        }
    }
    // Files beyond the last target are not placed, and they are not counted as skipped.
    const QStringList files = drop.files.mid(0, targets.size());
    fill(targets, files);
    Q_EMIT placed(int(targets.size()), drop.skipped);
    // ended comes only after the tags are read, or at once when nothing was placed.
    if (!targets.isEmpty())
        readTags(targets, files);
    else
        Q_EMIT ended({});
}

void DropPlacer::fill(const QList<int>& targets, const QStringList& files) {
    if (targets.isEmpty())
        return;
    extendTracksTo(model_.Tracks, targets.last());
    const GridState& g = model_.Grid;
    const int firstOnPage = g.firstTrackOnPage();
    for (int i = 0; i < targets.size(); ++i) {
        TrackEntry& entry = model_.Tracks[targets.at(i)];
        // applyTags later recognises an untouched entry by this same file-name description.
        entry.Description = descriptionFromFileName(files.at(i));
        // The trim was of the file that was there; the same file dropped again keeps it.
        if (entry.Location != files.at(i))
            entry.Trim = {};
        entry.Location = files.at(i);
        // A track's cell is its index minus the page's first track.
        if (g.isOnPage(targets.at(i) - firstOnPage))
            cells_.setCellCaption(targets.at(i) - firstOnPage, cellCaption(entry));
    }
    // applyTags writes again only the entries whose tags change them.
    settings_.WriteTrackEntriesInBackground(model_.Tracks, targets);
    view_.showTrack(targets.first());
}

void DropPlacer::readTags(const QList<int>& targets, const QStringList& files) {
    startWorker([this, targets, files](MediaProbe* probe) {
        QList<TagResult> batch;
        QElapsedTimer sinceSent;
        sinceSent.start();
        // The batch is copied into the posted call before it is cleared. The final send may post
        // an empty batch, which applyTags passes over.
        const auto send = [this, &batch, &sinceSent] {
            QMetaObject::invokeMethod(
                this, [this, batch] { applyTags(batch); }, Qt::QueuedConnection);
            batch.clear();
            sinceSent.restart();
        };
        // Checked for each file, so the destructor's wait ends soon after the current probe.
        for (int i = 0; probe && i < targets.size() && !stopping_; ++i) {
            const ProbedFile tags = probe->probe(files.at(i));
            const QString description = descriptionFromTags(tags.artist, tags.title, files.at(i));
            // Only descriptions that differ from the file-name one are sent.
            if (description != descriptionFromFileName(files.at(i)))
                batch.append({targets.at(i), files.at(i), description});
            // tagBatchDue decides from the batch's size and the time since the last send.
            if (tagBatchDue(int(batch.size()), sinceSent.elapsed()))
                send();
        }
        send();
        // This is posted after the last batch to the same object, so every applyTags call runs
        // before tagsRead.
        QMetaObject::invokeMethod(
            this,
            [this, files] {
                Q_EMIT tagsRead();
                Q_EMIT ended(files);
            },
            Qt::QueuedConnection);
    });
}

void DropPlacer::applyTags(const QList<TagResult>& batch) {
    gui_.check();
    QList<int> changed;
    const GridState& g = model_.Grid;
    const int firstOnPage = g.firstTrackOnPage();
    for (const TagResult& r : batch) {
        // The table may have shrunk since the drop.
        if (r.track >= model_.Tracks.size())
            continue;
        TrackEntry& entry = model_.Tracks[r.track];
        // An entry that was edited, deleted or dropped on again meanwhile keeps what it has now.
        if (entry.Location != r.location ||
            entry.Description != descriptionFromFileName(r.location))
            continue;
        // Only this description changes; location and trim stay as they are.
        entry.Description = r.description;
        changed.append(r.track);
        if (g.isOnPage(r.track - firstOnPage))
            cells_.setCellCaption(r.track - firstOnPage, cellCaption(entry));
    }
    // Only entries that actually changed are written.
    if (!changed.isEmpty())
        settings_.WriteTrackEntriesInBackground(model_.Tracks, changed);
}

} // namespace tunegrid
