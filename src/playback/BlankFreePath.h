#pragma once

#include <QString>

namespace tunegrid {

// The form of a path that goes into a media command: its percent-encoded file:// URI, which has
// no blank, quote or other character that could split the command or add words to it. Empty when
// the path does not name an existing, regular, readable file (a directory, FIFO or device would
// stall or mislead the player).
QString blankFreePath(const QString& path);

// The URI form alone, for an absolute path, without looking at the file; empty when the path
// cannot be put into that form.
QString commandUri(const QString& absolutePath);

// Whether a local path names a regular file that this process may read (symbolic links followed).
bool isReadableRegularFile(const QString& localPath);

} // namespace tunegrid
