#pragma once

#include "core/SessionState.h"
#include "core/ThreadCheck.h"

#include <QString>

#include <chrono>
#include <memory>
#include <optional>
#include <thread>

namespace tunegrid {

// The session file, kept so that a crash loses neither the queue nor the track that was
// sounding. save() only hands the state over: a writer thread of its own writes the latest one
// (atomically, flushed to disk), at most one write in a burst of saves, so the GUI thread never
// waits for the disk. Every routine belongs to the thread that made the object (the GUI thread).
class SessionFile {
public:
    // The file is `folder`/session; the folder is made by the first write.
    explicit SessionFile(QString folder);
    // Stops the writer without writing what it has not begun; waits at most about two seconds
    // for a write in progress.
    ~SessionFile();
    SessionFile(const SessionFile&) = delete;
    SessionFile& operator=(const SessionFile&) = delete;

    // $XDG_STATE_HOME/tunegrid when that is set and absolute, else ~/.local/state/tunegrid.
    static QString defaultFolder();
    QString path() const;

    // What the last run left, read once at start before any save. Nothing when there is no file;
    // a file that is damaged or not ours is set aside next to it (session.damaged-<UTC time>,
    // never replacing an older one), logged, and gives nothing too. The caller decides by
    // `ended` whether the state is worth restoring.
    std::optional<SessionState> readLeftOver();

    // Returns at once; the state is written within about 250 ms, unless a later one replaces it
    // first. An invalid savedAt is taken as the moment of the call. A failed write is logged
    // once until one succeeds again, and not retried: the next save tries again. Ignored after
    // end().
    void save(const SessionState& state);

    // At a clean exit: writes `last` with ended set, after whatever the writer is busy with, and
    // stops the writer. Waits at most about two seconds, so that a hung disk does not hold up
    // quitting. True when the ended state is on disk. Only the first call does anything.
    bool end(const SessionState& last);

private:
    struct Shared;
    static void run(std::shared_ptr<Shared> shared);
    void stopWriter(std::chrono::steady_clock::time_point deadline);

    const QString folder_;
    const std::shared_ptr<Shared> shared_; // the writer keeps its own reference
    std::thread writer_;
    bool ended_ = false;
    ThreadCheck owner_{"the thread that made the session file"};
};

} // namespace tunegrid
