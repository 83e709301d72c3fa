#pragma once

#include "playback/MediaProbe.h"
#include "ui/grid/DropPlacer.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>

// Looks into files without a media framework: a regular file plays unless its contents start
// with "text"; its tags are those the test gave for it. `probes()` makes one for each worker
// thread, each with its own copy of the tags.
class FakeMediaProbe : public tunegrid::MediaProbe {
public:
    using Tags = QHash<QString, tunegrid::ProbedFile>; // by absolute path

    explicit FakeMediaProbe(Tags tags) : tags_(std::move(tags)) {}

    static tunegrid::MediaProbeFactory probes(const Tags& tags = {}) {
        return [tags] { return std::make_unique<FakeMediaProbe>(tags); };
    }

    bool playable(const QString& path) override {
        QFile file(path);
        return QFileInfo(path).isFile() && file.open(QIODevice::ReadOnly) &&
               !file.read(4).startsWith("text");
    }
    tunegrid::ProbedFile probe(const QString& path) override {
        tunegrid::ProbedFile result = tags_.value(path);
        result.playable = playable(path);
        if (!result.playable)
            result = {};
        return result;
    }

private:
    Tags tags_;
};
