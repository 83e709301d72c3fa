#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace tunegrid {

// Whether a dropped file is a playlist, by its name's ending (.m3u, .m3u8, .pls).
bool isPlaylistName(const QString& path);

// The entries of a playlist, in its own order, as absolute local paths: relative ones are taken
// from the playlist's folder, `file://` addresses are decoded. Entries that cannot name a local
// file (another scheme, a malformed address) are counted in `*unusable`; whether each path
// exists is the caller's question. Names are UTF-8, or Latin-1 where a line is not valid UTF-8
// (older .m3u and .pls files); a byte order mark and carriage returns are dropped.
QStringList parsePlaylist(const QByteArray& bytes, const QString& playlistPath,
                          int* unusable = nullptr);

} // namespace tunegrid
