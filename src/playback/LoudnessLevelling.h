#pragma once

#include "core/TrackEntry.h"
#include "playback/ForwardingMediaEngine.h"

#include <QMetaObject>
#include <QString>
#include <QStringList>

namespace tunegrid {

class LoudnessScanner;

// Stands in front of the engine and gives every file its loudness gain just before the engine
// opens it or gets it ready to follow the playing track: measured files are brought to the
// target, a file not measured yet plays at its tags' gain (or as it is) and is measured at once.
// Turned off, every file plays as it is. The gain of a track is fixed when it starts, so
// turning it on or off, or a measurement that arrives meanwhile, changes the tracks that start
// later, never the one that sounds.
class LoudnessLevelling final : public ForwardingMediaEngine {
public:
    LoudnessLevelling(MediaEngine& inner, LoudnessScanner& scanner);
    ~LoudnessLevelling() override;
    LoudnessLevelling(const LoudnessLevelling&) = delete;
    LoudnessLevelling& operator=(const LoudnessLevelling&) = delete;

    void setEnabled(bool on);
    bool enabled() const { return enabled_; }
    // In LUFS.
    void setTarget(double lufs);

    int open(const QString& alias, const QString& fileUri, const QString& localPath) override;
    void prepareNext(const QString& fileUri) override;
    // Pre-listen hears the file at the level the room will.
    int preListen(const QString& fileUri, const QString& localPath,
                  const TrackTrim& window) override;

protected:
    MediaEngine& inner() override { return inner_; }

private:
    // Tells the engine the gain of that file as things stand now.
    void giveGain(const QString& fileUri, const QString& localPath);

    MediaEngine& inner_;
    LoudnessScanner& scanner_;
    bool enabled_ = true;
    double targetLufs_;
    QString next_; // the file named to follow, so that its measurement still reaches the engine
    QMetaObject::Connection measured_;
};

// The table's files in the order the background scan measures them: from `firstTrack` (the
// page in sight, the likeliest to be clicked) to the end, then from the start; each file once.
QStringList loudnessScanOrder(const TrackList& tracks, int firstTrack);

} // namespace tunegrid
