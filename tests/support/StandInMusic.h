#pragma once

#include <QFile>
#include <QString>
#include <QTemporaryDir>

// A stand-in music file of one byte, `name` in a folder that lasts as long as the test program:
// enough for the grid, which only checks that a file is there; the fake media service plays it.
inline QTemporaryDir& standInMusicFolder() {
    static QTemporaryDir folder;
    return folder;
}

inline QString standInMusic(const char* name) {
    const QString path = standInMusicFolder().filePath(QLatin1String(name));
    if (!QFile::exists(path)) {
        QFile f(path);
        if (f.open(QIODevice::WriteOnly))
            f.write("x");
    }
    return path;
}
