#pragma once

// Track tables for tests whose media service is a recording fake: the files only have to exist.
#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <initializer_list>

// The folder the stand-in files live in, for as long as the test program runs.
inline QTemporaryDir& placeholderFolder() {
    static QTemporaryDir folder;
    return folder;
}

// The stand-in file of `track` ("track N.mp3", one byte), made when first asked for.
inline QString placeholderTrack(int track) {
    const QString path = placeholderFolder().filePath(QStringLiteral("track %1.mp3").arg(track));
    if (!QFile::exists(path)) {
        QFile f(path);
        if (f.open(QIODevice::WriteOnly))
            f.write("x");
    }
    return path;
}

// Settings text in which each of `tracks` is described "Track N" and holds its stand-in file,
// `boundary` is the last track in use, and `extra` follows.
inline QByteArray placeholderTable(std::initializer_list<int> tracks, int boundary,
                                   const QByteArray& extra = {}) {
    QByteArray descriptions = "[Track Description]\n", locations = "[Track Location]\n";
    for (int t : tracks) {
        const QByteArray key = "Number#" + QByteArray::number(t) + "=";
        descriptions += key + "Track " + QByteArray::number(t) + "\n";
        locations += key + placeholderTrack(t).toUtf8() + "\n";
    }
    return descriptions + locations +
           "[File Description]\nBoundry Limit=" + QByteArray::number(boundary) + "\n" + extra;
}
