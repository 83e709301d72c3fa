#pragma once

#include <QString>
#include <QVariantMap>

#include <optional>

namespace tunegrid {

// What the desktop's player controls (MPRIS on the session bus) may read and ask of Tunegrid.
class MprisControl {
public:
    virtual ~MprisControl() = default;

    virtual bool isPlaying() = 0;
    // A track is open and held where it was.
    virtual bool isPaused() = 0;
    // The playing track's description and its file:// URI.
    virtual QString trackTitle() const = 0;
    virtual QString trackUri() const = 0;
    // Changes whenever another track is opened.
    virtual quint64 trackSerial() const = 0;
    // The open track's time played and its length, in milliseconds; nothing while unknown.
    virtual std::optional<qint64> positionMs() = 0;
    virtual std::optional<qint64> lengthMs() = 0;
    // The volume knob, 0 to 100.
    virtual int volume() const = 0;
    virtual void setVolume(int percent) = 0;

    // Stop Playing: ends the track; the next queued one starts.
    virtual void stopPlaying() = 0;
    // As Stop Playing, but tracks held by Stop After Current Track go on instead.
    virtual void next() = 0;
    // Holds the playing track / carries the paused one on; with none, resume sets tracks held
    // by Stop After Current Track going again.
    virtual void pause() = 0;
    virtual void resume() = 0;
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

enum class Status { Stopped, Playing, Paused };

// The player as the desktop sees it at one moment. The watch compares one with the last it
// announced; the time played is not part of it, as players read that when they need it.
struct PlayerState {
    Status status = Status::Stopped;
    quint64 serial = 0;
    QString title;
    QString uri;
    std::optional<qint64> lengthMs;
    int volume = 100;
};

PlayerState playerState(MprisControl& control);

// "Playing", "Paused" or "Stopped".
QString playbackStatus(Status status);
// The Metadata property: the track id, and while a track is open (playing or paused) its title,
// location and, once known, its length in microseconds.
QVariantMap metadata(bool open, quint64 serial, const QString& title, const QString& uri,
                     std::optional<qint64> lengthMs = std::nullopt);
QVariantMap metadata(const PlayerState& state);
// The knob's percent as the bus's Volume (0.0 to 1.0), and back: a value from the bus is held to
// 0..1 and rounded to a whole percent; NaN says nothing.
double volumeFraction(int percent);
std::optional<int> volumePercent(double fraction);
// The player properties that differ between `told` and `now`, as PropertiesChanged carries them.
QVariantMap changedProperties(const PlayerState& told, const PlayerState& now);

} // namespace mpris

} // namespace tunegrid
