#pragma once

#include "core/Model.h"
#include "core/ThreadCheck.h"

#include <QString>

#include <memory>

class QThreadPool;

namespace tunegrid {

// The main window's placement as the settings file keeps it: twips (1/1440 inch).
struct Placement {
    double Height = 0;
    double Left = 0;
    double Top = 0;
    double Width = 0;
    friend bool operator==(const Placement&, const Placement&) = default;
};

// The only code that reads or writes the settings file. Every routine re-reads the file, so
// whatever another hand put into it (comments, unknown sections) is kept by the next write.
// Its reads and writes belong to the thread that made it (the GUI thread): the order of the
// background writes against the others holds only for one asker.
class Settings {
public:
    explicit Settings(QString path);

    // $XDG_CONFIG_HOME/tunegrid/Tunegrid.ini (~/.config/tunegrid/Tunegrid.ini by default).
    static QString defaultPath();
    const QString& path() const { return path_; }

    void ReadGridOptions(GridState& grid) const;
    // With each entry that holds a file, its trim (see trimFromSettings; none for the others).
    void ReadTrackTable(TrackList& tracks) const;
    // The volume: a number from 0 to 100 (a fraction rounds to the nearest whole, a half to the
    // even one); anything else, or nothing, reads as 100. Even loudness: 1 or 0; anything else
    // reads as on. The target loudness: a number from -30 to -10; anything else reads as -18.
    // The fade of a stop, the overlap of queued tracks and the warning before the end: whole
    // numbers from 0 to their most; anything else reads as their default. The outputs: names,
    // blanks at their ends dropped; the pre-listen volume a whole number from 0 to 100, anything
    // else reads as 100.
    void ReadPlaybackOptions(PlaybackOptions& options) const;
    // Applies every stored placement value that is present and not empty.
    void ReadPlacement(Placement& placement) const;
    // Writes the whole file in one atomic save. False (and a line on standard error) when the
    // file could not be written; the old file then stays as it was.
    bool SaveSettings(const Model& model, const Placement& placement) const;
    // Writes the output, pre-listen output and pre-listen volume keys in one atomic save,
    // leaving every other key as it is in the file. SaveSettings leaves them alone: they are
    // written when they are chosen.
    bool WriteOutputChoices(const PlaybackOptions& options) const;
    // Writes both keys of entry n in one atomic save, and its trim key (taken out when the entry
    // has no trim or no file); so do the two below.
    bool WriteTrackEntry(const TrackList& tracks, int n) const;
    // Writes both keys of every listed entry in one atomic save (a drop fills many at once).
    // False, writing nothing, when one of them lies outside the table.
    bool WriteTrackEntries(const TrackList& tracks, const QList<int>& entries) const;
    // WriteTrackEntries on a thread of the settings' own, for writes too large to wait for on
    // the GUI thread: returns at once. The background writes are made in the order they were
    // asked for, and every other read or write waits until those asked before it are done, so
    // that a later edit is never overwritten by an earlier drop.
    void WriteTrackEntriesInBackground(const TrackList& tracks, const QList<int>& entries) const;
    void waitForBackgroundWrites() const;

private:
    static bool writeEntries(const QString& path, const TrackList& tracks,
                             const QList<int>& entries);

    QString path_;
    std::shared_ptr<QThreadPool> writer_;
    ThreadCheck owner_{"the GUI thread"};
};

} // namespace tunegrid
