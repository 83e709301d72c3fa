#pragma once

#include "core/Loudness.h"
#include "core/LoudnessCache.h"
#include "core/ThreadCheck.h"
#include "playback/LoudnessMeter.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace tunegrid {

// Measures the loudness of the table's files on a thread of its own, at low priority and on one
// core, and keeps what it finds in the cache. Three queues, served in this order: files clicked
// before they were measured, files just dropped or stored by the editor, and the quiet
// background scan of every entry not measured yet. Lives on the GUI thread; its signals arrive
// there.
//
// Its thread (docs/threads.md) keeps the queues and the cache and sends the signals; it hands
// each file to a thread in the background (BackgroundThread.h: the idle scheduling policy and
// one core, shared with the meter's streaming threads), which calls the meter while it waits, so
// that no thread the GUI thread may wait for runs under the idle policy. It saves the cache at
// most once a second while it measures, once more when nothing is left to do, and a last time
// in stop().
class LoudnessScanner : public QObject {
    Q_OBJECT
public:
    enum class State { NotMeasured, Measuring, Measured, Failed };

    LoudnessScanner(LoudnessCache& cache, std::unique_ptr<LoudnessMeter> meter,
                    QObject* parent = nullptr);
    // Cancels the file being measured and waits for the thread, which stops within a fraction
    // of a second whatever the file's length.
    ~LoudnessScanner() override;

    // What is known of that file as it is now (its size and time are checked, so a file
    // replaced since reads as not measured). Any thread; looks at the file's metadata only.
    std::optional<LoudnessMeasure> known(const QString& path) const;
    // Measuring while the thread is at it; Measured for a measured or silent file, Failed for
    // one that cannot be decoded (both kept in the cache like a measurement, so that it is not
    // tried again until it changes); NotMeasured otherwise (a missing file too). Any thread.
    State state(const QString& path) const;

    // The calls below belong to the GUI thread and return at once; a file the cache already
    // holds as it is now is passed over when its turn comes, and a file waits in one queue
    // only, the most urgent it was asked for in.

    // A file that plays now without a measurement: measured next, ahead of everything else (a
    // background file being measured is put back to make way).
    void measureNow(const QString& path);
    // Files dropped or stored by the editor: ahead of the background scan.
    void measureSoon(const QStringList& paths);
    // The table's files: those not measured are scanned quietly, in this order; replaces the
    // background list given before.
    void scanInBackground(const QStringList& paths);
    // While held (a drop or the start-up warm-up runs) the background scan waits, and a
    // background file being measured is put back; files asked for with measureNow or
    // measureSoon are still measured. Holds nest.
    void hold();
    void release();
    // Cancels the file being measured and every waiting one, waits for the thread and saves
    // the cache; measures nothing more. The destructor does the same.
    void stop();

    // The background scan's progress: entries of the list done so far (measured, failed, found
    // in the cache, or missing), and the entries of the list. Any thread.
    int backgroundDone() const;
    int backgroundTotal() const;

Q_SIGNALS:
    // A file was measured (or found undecodable); the cache holds it.
    void measured(const QString& path);
    // The background count changed: sent when the list is given, after each file of it that
    // was measured, and when done == total, once it is over.
    void progress(int done, int total);
    // Nothing is left that the thread may do now: the queues are empty, or only the held
    // background scan waits. Sent once each time the thread runs out of work.
    void idle();

private:
    class Worker;
    LoudnessCache& cache_;
    std::unique_ptr<Worker> worker_;
    ThreadCheck gui_{"the GUI thread"};
};

} // namespace tunegrid
