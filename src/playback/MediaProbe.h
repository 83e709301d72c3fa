#pragma once

#include <QString>
#include <QtGlobal>

#include <memory>
#include <optional>

namespace tunegrid {

// What a look into a music file tells before it is placed on the grid.
struct ProbedFile {
    bool playable = false; // a kind of file the media service has a decoder for
    QString artist;        // from its tags; empty when it has none
    QString title;
    std::optional<qint64> lengthMs; // how long it plays, when its container or stream tells
};

// Looks into files without playing them. Calls block (tags may need the file decoded up to its
// first sound), so they belong on a thread of their own; one object serves one thread.
class MediaProbe {
public:
    virtual ~MediaProbe() = default;
    // Whether the file's contents (not its name) are of a kind that plays. Reads its first
    // kilobytes only.
    virtual bool playable(const QString& path) = 0;
    // Playability, tags and length. A file that cannot be read is not playable and has neither.
    virtual ProbedFile probe(const QString& path) = 0;
};

// The GStreamer implementation. Null when the media framework cannot be started.
std::unique_ptr<MediaProbe> createGstMediaProbe();

} // namespace tunegrid
