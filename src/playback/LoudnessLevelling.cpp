/*
 * Wraps an engine so that each file reaches it with a loudness gain. open, preListen and
 * prepareNext first work out the gain from the scanner's cache and pass it on through
 * setTrackGain, then forward the call. A file not measured yet is put in the scanner's urgent
 * queue. When the scanner reports that the file named to follow has been measured, that file's
 * gain is sent again. loudnessScanOrder builds the list the background scan works through.
 */
#include "playback/LoudnessLevelling.h"

#include "core/Loudness.h"
#include "playback/LoudnessScanner.h"

#include <QSet>
#include <QUrl>

#include <algorithm>

namespace tunegrid {

LoudnessLevelling::LoudnessLevelling(MediaEngine& inner, LoudnessScanner& scanner)
    : inner_(inner), scanner_(scanner), targetLufs_(kDefaultTargetLufs) {
    // A queued track measured before it starts is heard at its measured gain: its gain is only
    // taken when its first sample reaches the output.
    measured_ = QObject::connect(&scanner_, &LoudnessScanner::measured, &scanner_,
                                 [this](const QString& path) {
                                     // Only the file named to follow is updated; any other path
                                     // that was measured is ignored here.
                                     if (!next_.isEmpty() && QUrl(next_).toLocalFile() == path)
                                         giveGain(next_, path);
                                 });
}

LoudnessLevelling::~LoudnessLevelling() {
    // The lambda captures this, so the connection must end with this object even if the scanner
    // lives on.
    QObject::disconnect(measured_);
}

void LoudnessLevelling::setEnabled(bool on) {
    enabled_ = on;
    // Only the track named to follow picks up the new setting; the track already sounding keeps
    // its gain.
    if (!next_.isEmpty())
        giveGain(next_, QUrl(next_).toLocalFile());
}

void LoudnessLevelling::setTarget(double lufs) {
    targetLufs_ = lufs;
}

int LoudnessLevelling::open(const QString& alias, const QString& fileUri,
                            const QString& localPath) {
    giveGain(fileUri, localPath);
    return inner_.open(alias, fileUri, localPath);
}

int LoudnessLevelling::preListen(const QString& fileUri, const QString& localPath,
                                 const TrackTrim& window) {
    giveGain(fileUri, localPath);
    return inner_.preListen(fileUri, localPath, window);
}

void LoudnessLevelling::prepareNext(const QString& fileUri) {
    next_ = fileUri;
    if (!fileUri.isEmpty())
        giveGain(fileUri, QUrl(fileUri).toLocalFile());
    inner_.prepareNext(fileUri);
}

void LoudnessLevelling::giveGain(const QString& fileUri, const QString& localPath) {
    TrackGain gain;
    gain.targetLufs = targetLufs_;
    if (!enabled_) {
        gain.db = 0.0;
    } else if (const auto measure = scanner_.known(localPath)) {
        gain.db = loudnessGainDb(*measure, targetLufs_);
    } else if (!localPath.isEmpty()) {
        scanner_.measureNow(localPath);
    }
    inner_.setTrackGain(fileUri, gain);
}

QStringList loudnessScanOrder(const TrackList& tracks, int firstTrack) {
    const int count = int(tracks.size());
    // With no tracks, first stays 0 and the loop never runs, so an empty table gives an empty
    // order. With 4 tracks and firstTrack 9, first is clamped to 3 and the order is 3, 0, 1, 2.
    const int first = count > 0 ? std::clamp(firstTrack, 0, count - 1) : 0;
    QStringList order;
    QSet<QString> seen;
    for (int i = 0; i < count; ++i) {
        const QString& location = tracks[(first + i) % count].Location;
        if (location.trimmed().isEmpty() || seen.contains(location))
            continue;
        seen.insert(location);
        order << location;
    }
    return order;
}

} // namespace tunegrid
