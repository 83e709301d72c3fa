#pragma once

#include "playback/ForwardingMediaEngine.h"

#include <QString>

namespace tunegrid {

// Passes every call through to the real engine and notes which file the channel has open: the
// desktop's player controls show its location, which the cue and the cells do not keep once a
// track has started.
class OpenedTrackTap : public ForwardingMediaEngine {
public:
    explicit OpenedTrackTap(MediaEngine& inner) : inner_(inner) {}

    int open(const QString& alias, const QString& fileUri, const QString& localPath) override;
    int closeAll() override;

    // The file:// URI of the open track, empty when nothing is open.
    QString uri() const { return uri_; }
    // Counts the opens that succeeded: a new value is a new track, even of the same file.
    quint64 serial() const { return serial_; }

protected:
    MediaEngine& inner() override { return inner_; }

private:
    MediaEngine& inner_;
    QString uri_;
    quint64 serial_ = 0;
};

} // namespace tunegrid
