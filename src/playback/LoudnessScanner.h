#pragma once

#include "core/Loudness.h"
#include "core/LoudnessCache.h"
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
    // replaced since reads as not measured).
    std::optional<LoudnessMeasure> known(const QString& path) const;
    State state(const QString& path) const;

    // A file that plays now without a measurement: measured next, ahead of everything else.
    void measureNow(const QString& path);
    // Files dropped or stored by the editor: ahead of the background scan.
    void measureSoon(const QStringList& paths);
    // The table's files: those not measured are scanned quietly, in this order; replaces the
    // background list given before.
    void scanInBackground(const QStringList& paths);
    // While held (a drop or the start-up warm-up runs) the background scan waits; files asked
    // for with measureNow or measureSoon are still measured. Holds nest.
    void hold();
    void release();
    // Cancels the file being measured and every waiting one; measures nothing more.
    void stop();

    // The background scan's progress: files of the list measured (or failed) so far.
    int backgroundDone() const;
    int backgroundTotal() const;

Q_SIGNALS:
    // A file was measured (or found undecodable); the cache holds it.
    void measured(const QString& path);
    // The background count changed; done == total once it is over.
    void progress(int done, int total);

private:
    class Worker;
    std::unique_ptr<Worker> worker_;
};

} // namespace tunegrid
