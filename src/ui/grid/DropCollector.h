#pragma once

#include <QStringList>

#include <functional>

namespace tunegrid {

class MediaProbe;

// The music files a drop brings, in the order they go onto the grid.
struct CollectedDrop {
    QStringList files;
    int skipped = 0; // missing, unreadable or not music, and playlist lines that name no file
    bool cancelled = false;
};

// Expands what was dropped: a folder into its files (each folder's files in natural order, then
// its subfolders in natural order, all the way down; hidden ones and playlists left out), a
// playlist into its entries in its own
// order, a file as itself; keeps only files whose contents the probe finds playable. Blocking:
// it reads every file's start, so it runs off the GUI thread. `progress` hears how many files
// were looked at so far and returns false to stop (the files found until then are kept).
CollectedDrop collectDrop(const QStringList& dropped, MediaProbe& probe,
                          const std::function<bool(int looked)>& progress = {});

} // namespace tunegrid
