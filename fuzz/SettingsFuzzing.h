#pragma once

#include "core/Model.h"
#include "core/Settings.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

// A settings file in a folder of its own, in memory when the machine has /dev/shm: every run
// writes it, and a disk would make the fuzzer crawl.
inline const QString& fuzzSettingsPath() {
    static QTemporaryDir dir(QFile::exists(QStringLiteral("/dev/shm"))
                                 ? QStringLiteral("/dev/shm/tunegrid-fuzz-XXXXXX")
                                 : QString());
    static const QString path = dir.filePath(QStringLiteral("Tunegrid.ini"));
    return path;
}

inline bool writeWhole(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

inline QByteArray readWhole(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Everything the program reads at start, in the order it reads it.
struct StoredState {
    tunegrid::Model model;
    tunegrid::Placement placement;
};

inline StoredState readAll(const tunegrid::Settings& settings) {
    StoredState s;
    settings.ReadGridOptions(s.model.Grid);
    settings.ReadTrackTable(s.model.Tracks);
    settings.ReadPlacement(s.placement);
    settings.ReadPlaybackOptions(s.model.Playback);
    return s;
}

// The text with every carriage return that runs up to a line feed taken out. A line whose own
// text ends in carriage returns loses one of them at each writing (written before the line feed,
// it reads as part of the line end), so files are compared this way where it matters.
inline QByteArray withoutCarriageReturnsAtLineEnds(QByteArray bytes) {
    while (bytes.contains("\r\n"))
        bytes.replace("\r\n", "\n");
    return bytes;
}
