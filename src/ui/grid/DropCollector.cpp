/*
 * Expands dropped paths into a flat list of playable files through a depth-first walk. Collector
 * gathers into its public result, counts each file it looks at for progress, and stops once
 * progress returns false. Each folder is visited once by canonical path, with its files taken
 * before its subfolders, both in natural order. A playlist is expanded only when it is dropped
 * directly.
 */
#include "ui/grid/DropCollector.h"

#include "core/NaturalOrder.h"
#include "core/Playlist.h"
#include "playback/MediaProbe.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

namespace tunegrid {

namespace {

class Collector {
public:
    Collector(MediaProbe& probe, const std::function<bool(int)>& progress)
        : probe_(probe), progress_(progress) {}

    CollectedDrop result;

    void addDropped(const QString& path) {
        const QFileInfo info(path);
        if (info.isDir())
            addFolder(info.absoluteFilePath());
        else if (isPlaylistName(path) && info.isFile())
            addPlaylist(info.absoluteFilePath());
        else
            addFile(info.absoluteFilePath());
    }
    // Cancellation is the only stop flag, and each adding step checks it.
    bool stopped() const { return result.cancelled; }

private:
    void addFile(const QString& path) {
        if (stopped())
            return;
        if (probe_.playable(path))
            result.files << path;
        else
            ++result.skipped;
        // Unplayable files count as looked at as well. A file added just before progress returns
        // false is kept.
        ++looked_;
        if (progress_ && !progress_(looked_))
            result.cancelled = true;
    }

    void addPlaylist(const QString& path) {
        QFile file(path);
        // A playlist that cannot be opened counts as one skip.
        if (!file.open(QIODevice::ReadOnly)) {
            ++result.skipped;
            return;
        }
        int unusable = 0;
        // Each entry goes to addFile and is probed as a file, not expanded as a folder or a
        // playlist.
        const QStringList entries = parsePlaylist(file.readAll(), path, &unusable);
        result.skipped += unusable;
        for (const QString& entry : entries)
            addFile(entry);
    }

    void addFolder(const QString& path) {
        // A link back up the tree would otherwise be walked for ever.
        const QString real = QFileInfo(path).canonicalFilePath();
        // A path with no canonical form is passed over without counting as a skip.
        if (real.isEmpty() || visited_.contains(real))
            return;
        visited_.insert(real);
        const QDir dir(path);
        // What the user sees of the folder: hidden files and folders stay out.
        QStringList files = dir.entryList(QDir::Files);
        QStringList folders = dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        sortNaturally(files);
        sortNaturally(folders);
        for (const QString& name : files) {
            if (stopped())
                return;
            // Playlists in a folder are lists of what the folder already holds, mostly.
            if (!isPlaylistName(name))
                addFile(dir.filePath(name));
        }
        for (const QString& name : folders) {
            if (stopped())
                return;
            addFolder(dir.filePath(name));
        }
    }

    MediaProbe& probe_;
    // This holds a reference to the caller's function, which outlives the Collector because both
    // live within one collectDrop call.
    const std::function<bool(int)>& progress_;
    QSet<QString> visited_;
    int looked_ = 0;
};

} // namespace

CollectedDrop collectDrop(const QStringList& dropped, MediaProbe& probe,
                          const std::function<bool(int)>& progress) {
    Collector c(probe, progress);
    // Cancellation also stops the walk between dropped items.
    for (const QString& path : dropped) {
        if (c.stopped())
            break;
        c.addDropped(path);
    }
    return c.result;
}

} // namespace tunegrid
