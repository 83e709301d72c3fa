#pragma once

#include "playback/MediaService.h"

#include <QString>

namespace tunegrid {

// Passes every media command through to the real service and notes which file the channel has
// open: the desktop's player controls show its location, which the cue and the cells do not
// keep once a track has started.
class OpenedTrackTap : public MediaService {
public:
    explicit OpenedTrackTap(MediaService& inner) : inner_(inner) {}

    int mciSendString(const QString& command, QString* reply, int replySize) override;
    int mciGetDeviceID(const QString& alias) override { return inner_.mciGetDeviceID(alias); }
    void setEndListener(std::function<void()> listener) override {
        inner_.setEndListener(std::move(listener));
    }
    void prepareNext(const QString& fileUri) override { inner_.prepareNext(fileUri); }
    void warmUp(const QStringList& fileUris) override { inner_.warmUp(fileUris); }
    void setVolume(double gain) override { inner_.setVolume(gain); }
    std::optional<StereoLevel> levels() override { return inner_.levels(); }

    // The file:// URI of the open track, empty when nothing is open.
    QString uri() const { return uri_; }
    // Counts the opens that succeeded: a new value is a new track, even of the same file.
    quint64 serial() const { return serial_; }

private:
    MediaService& inner_;
    QString uri_;
    quint64 serial_ = 0;
};

} // namespace tunegrid
