#pragma once

#include <QByteArray>
#include <QString>

namespace tunegrid {

// Replaces the file at `path` with `bytes` so that a reader sees either the old file or the new
// one whole, never a half-written one: a temporary file in the same folder is written, flushed
// to disk and renamed over the old one. The folder is created when needed. A symbolic link is
// followed, so the file it names is replaced and the link stays. A file that may not be written
// (read-only to this user) is not replaced. On failure the old file is untouched and `error`
// says why. Temporary files left by writers that were killed are removed by the next save.
bool writeFileAtomically(const QString& path, const QByteArray& bytes, QString* error);

// Moments of a replacement at which a crash test stops a writer for good, so that every stretch
// of the save is hit on every run rather than when a timed kill happens to land there.
enum class AtomicWriteStage {
    Started,      // nothing touched yet
    TempCreated,  // the temporary file exists, empty
    PartWritten,  // after each piece of the bytes but the last
    TempComplete, // all bytes written, neither flushed nor renamed
    TempSynced,   // flushed and closed, not yet renamed
    Renamed,      // the new file is in place; the folder is not flushed yet
};
using AtomicWriteHook = void (*)(AtomicWriteStage);
// Process-wide; null (the default) turns it off. Not for use outside tests.
void setAtomicWriteHook(AtomicWriteHook hook);

} // namespace tunegrid
