#pragma once

#include "core/Model.h"
#include "core/ThreadCheck.h"
#include "ui/grid/DropCollector.h"

#include <QList>
#include <QObject>
#include <QStringList>
#include <QTimer>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class QThread;
class QUrl;

namespace tunegrid {

class CellDialogs;
class CellView;
class MediaProbe;
class Settings;

// Makes the probe of one worker thread; may give null when the media framework cannot start.
using MediaProbeFactory = std::function<std::unique_ptr<MediaProbe>()>;

// What a drop shows beyond the cells: its progress while the files are looked at, and the page.
class DropView {
public:
    virtual ~DropView() = default;
    // Only for a drop that takes longer than DropPlacer::kProgressDelayMs; Cancel calls
    // DropPlacer::cancel().
    virtual void showDropProgress() = 0;
    virtual void setDropProgress(int looked) = 0;
    virtual void hideDropProgress() = 0;
    // Pages the grid so that `track`'s cell is on the page.
    virtual void showTrack(int track) = 0;
};

// Places dropped folders, playlists and files on the grid from the dropped-on track onwards.
// The files are looked at on a worker thread; then, on the GUI thread, the entries get the file
// names at once, in one save; the tags are read on another worker thread afterwards and replace
// the file names batch by batch, one save a batch.
class DropPlacer : public QObject {
    Q_OBJECT
public:
    static constexpr int kProgressDelayMs = 500;
    // The longest a read tag waits for its batch: the cells catch up about this often.
    static constexpr int kTagBatchMs = 250;
    // The most entries a batch brings, however fast the tags are read: the GUI thread writes
    // them (and fits the captions of those on the page) between two frames.
    static constexpr int kTagBatchEntries = 100;
    // Whether a batch of `entries` read tags, begun `sinceSentMs` after the last one was sent,
    // goes to the GUI thread now. An empty batch never does.
    static bool tagBatchDue(int entries, qint64 sinceSentMs) {
        return entries > 0 && (entries >= kTagBatchEntries || sinceSentMs >= kTagBatchMs);
    }

    DropPlacer(Model& model, const Settings& settings, CellView& cells, CellDialogs& dialogs,
               DropView& view, MediaProbeFactory probes);
    // Stops the workers between two files and waits for them.
    ~DropPlacer() override;

    // The paths a drop of `urls` brings: local files and folders that exist, or nothing at all
    // when any of them is something else: a drop is taken whole or not at all.
    static QStringList droppablePaths(const QList<QUrl>& urls);

    // While the files of a drop are looked at, another drop is not taken.
    bool collecting() const { return collecting_ != nullptr; }
    // Starts placing `paths` from `track` on; returns at once.
    void drop(int track, const QStringList& paths);
    // The progress dialog's Cancel: nothing of the drop is placed.
    void cancel();

Q_SIGNALS:
    // A drop was taken: its files are looked at from now on.
    void started();
    // Once for every drop taken, after its last step: the files it placed, once their tags
    // are read; none when it was cancelled or placed nothing.
    void ended(const QStringList& placedFiles);
    // The files went onto the grid under their file names (`filled` entries; 0 when the drop was
    // cancelled or brought nothing playable).
    void placed(int filled, int skipped);
    // Every tag of the placed files has been read and written.
    void tagsRead();

private:
    struct Job;
    struct TagResult {
        int track;
        QString location;
        QString description;
    };

    void collected(const CollectedDrop& drop);
    void fill(const QList<int>& targets, const QStringList& files);
    void readTags(const QList<int>& targets, const QStringList& files);
    void applyTags(const QList<TagResult>& batch);
    void startWorker(std::function<void(MediaProbe*)> work);
    void reapWorkers();

    Model& model_;
    const Settings& settings_;
    CellView& cells_;
    CellDialogs& dialogs_;
    DropView& view_;
    MediaProbeFactory probes_;
    QTimer progressDelay_;
    QTimer progressTick_;
    std::shared_ptr<Job> collecting_;
    std::atomic<bool> stopping_{false};
    std::vector<QThread*> workers_;
    // The model, the cells and the settings are the GUI thread's: the workers only send to it.
    ThreadCheck gui_{"the GUI thread"};
};

} // namespace tunegrid
