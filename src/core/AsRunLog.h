#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

namespace tunegrid {

// Why a track stopped sounding; the log's last column, as the words end, stop, segue, quit,
// interrupted.
enum class AsRunEnd { End, Stop, Segue, Quit, Interrupted };

// One track that sounded, as broadcasters and venues must report it.
struct AsRunEntry {
    // Written as the wall time of their own zone with its offset from UTC; the day file is
    // the date of `start` in that zone.
    QDateTime start, end;
    qint64 heardMs = 0; // how long it was heard; written in tenths of a second, rounded
    QString code, description, path;
    AsRunEnd how = AsRunEnd::End;
};

// The first line of every day's file, with its CRLF.
QByteArray asRunCsvHeader();
// One record of the log (RFC 4180, UTF-8) with its CRLF.
QByteArray asRunCsvLine(const AsRunEntry& entry);

// The as-run log: one CSV file a day (YYYY-MM-DD.csv) in a folder of its own, each line
// appended by a thread of the log's own, so a hung or full disk never holds up the caller.
// Lines already written are never rewritten: a file is only ever appended to, or cut back
// to its last whole line when a write or a power cut left a piece of one behind it.
class AsRunLog {
public:
    // <state>/tunegrid/as-run: <state> is $XDG_STATE_HOME when that is set and absolute,
    // else ~/.local/state.
    static QString defaultFolder();

    explicit AsRunLog(QString folder);
    // Waits for the lines recorded so far, as flush() does; a thread held up by the disk
    // beyond that is left to it, and what it has not written is lost (and logged).
    ~AsRunLog();
    AsRunLog(const AsRunLog&) = delete;
    AsRunLog& operator=(const AsRunLog&) = delete;

    QString folder() const;

    // Queues the line and returns at once; lines are written in the order recorded. A line
    // that could not be written is reported (see setErrorListener) and never tried again.
    // Any thread.
    void record(const AsRunEntry& entry);
    // Waits until every line recorded before the call is written or has failed, for at most
    // `bound`; false when that was not reached. Not from within the error listener.
    bool flush(std::chrono::milliseconds bound = std::chrono::seconds(2));
    // Called on the log's thread with a message for the operator, once each time writing
    // starts to fail; again only after a line has been written since. Also logged. It must
    // not call setErrorListener, flush or the destructor.
    void setErrorListener(std::function<void(const QString& message)> listener);
    // Cuts from each file of the folder whose last byte is not a line end the piece of a
    // line a power cut left: everything after the last whole record goes, whole records stay
    // as they are, and files that end in a line end are not touched. Queued like a line, so
    // it runs before whatever is recorded after it; call it before the first record().
    void mend();

private:
    struct Shared;
    std::shared_ptr<Shared> shared_;
    std::thread thread_; // last: started once the rest is there
};

} // namespace tunegrid
