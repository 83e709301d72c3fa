#pragma once

#include <QString>
#include <QVariantMap>

namespace tunegrid {

// What the desktop's player controls (MPRIS on the session bus) may read and ask of Tunegrid.
class MprisControl {
public:
    virtual ~MprisControl() = default;

    virtual bool isPlaying() = 0;
    // The playing track's description and its file:// URI.
    virtual QString trackTitle() const = 0;
    virtual QString trackUri() const = 0;
    // Changes whenever another track is opened.
    virtual quint64 trackSerial() const = 0;

    // Stop Playing: ends the track; the next queued one starts.
    virtual void stopPlaying() = 0;
    virtual void raiseWindow() = 0;
    // The normal shutdown, as closing the window.
    virtual void quit() = 0;
};

namespace mpris {

inline constexpr char kServiceName[] = "org.mpris.MediaPlayer2.tunegrid";
inline constexpr char kObjectPath[] = "/org/mpris/MediaPlayer2";
inline constexpr char kRootInterface[] = "org.mpris.MediaPlayer2";
inline constexpr char kPlayerInterface[] = "org.mpris.MediaPlayer2.Player";
inline constexpr char kNoTrack[] = "/org/mpris/MediaPlayer2/TrackList/NoTrack";

// "Playing" or "Stopped": Tunegrid cannot pause.
QString playbackStatus(bool playing);
// The Metadata property: the track id, and while playing the title and location.
QVariantMap metadata(bool playing, quint64 serial, const QString& title, const QString& uri);

} // namespace mpris

} // namespace tunegrid
