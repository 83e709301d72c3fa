#pragma once

#include "core/TrackEntry.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace tunegrid {

// Result codes of the media engine and of its command strings; 0 is success.
enum MediaResult : int {
    MediaOk = 0,
    MediaUnknownCommand = 1, // not one of the command strings
    MediaBadArgument = 2,    // the right verb with wrong, missing or extra words
    MediaNoDevice = 3,       // no open device has that alias
    MediaAliasInUse = 4,     // an open under an alias that is already open
    MediaFileNotFound = 5,   // the file is missing or not a regular readable file
    MediaUnavailable = 6,    // the media framework could not be started or built the player
};

// What an open device is doing. A device not ready yet is still loading its file.
enum class MediaMode { NotReady, Stopped, Playing, Paused };

// The levels of the two channels of what sounds now, in dB below full scale (0 is full scale,
// silence is far below -100).
struct StereoLevel {
    double leftDb = -200;
    double rightDb = -200;
};

// The loudness gain a file plays at. It is fixed at the file's first sample and holds until its
// end, so that a measurement that arrives meanwhile never makes the level jump.
struct TrackGain {
    // The gain in dB when it is known: from a measurement, or 0 to play the file as it is.
    std::optional<double> db;
    // When `db` is unknown: the file's own ReplayGain track gain and peak, if it has them, bring
    // it to this loudness (see replayGainDb); a file without them plays as it is.
    double targetLufs = -18;

    friend bool operator==(const TrackGain&, const TrackGain&) = default;
};

// What plays the sound: devices opened under an alias (lower case), each on one file, and the
// controls that act on whatever plays. Every call returns at once, on the thread that made the
// engine; a call that fails changes nothing. The command strings of the design reach it through
// MciCommands, which parses them into these calls.
//
// A new control is one more pure virtual here, carried out by the GStreamer engine, recorded by
// the fake, and passed on by ForwardingMediaEngine.
class MediaEngine {
public:
    static constexpr qint64 kUnknownLength = -1;

    virtual ~MediaEngine() = default;

    // Opens `localPath`, the file the file:// URI `fileUri` names, as the device `alias`:
    // MediaOk, MediaAliasInUse, MediaFileNotFound or MediaUnavailable.
    virtual int open(const QString& alias, const QString& fileUri, const QString& localPath) = 0;
    // MediaOk, or MediaNoDevice. Pause acts on a playing track only and resume on a paused one;
    // otherwise they change nothing and succeed.
    virtual int play(const QString& alias) = 0;
    virtual int stop(const QString& alias) = 0;
    virtual int pause(const QString& alias) = 0;
    virtual int resume(const QString& alias) = 0;
    // An open device whose track has not started yet is held paused at `positionMs` of its
    // track (counted as its position is): its mode reads paused and its position `positionMs`
    // at once, nothing sounds, and resume (or play) goes on from there. What a restart after a
    // crash opens the interrupted track with. MediaOk, or MediaNoDevice; a track already started
    // is left as it is.
    virtual int pauseAt(const QString& alias, qint64 positionMs) = 0;
    // Closes every device: MediaOk, or MediaNoDevice when none was open.
    virtual int closeAll() = 0;

    // The identifier of the open device of that alias, or 0 when none is open.
    virtual int deviceId(const QString& alias) = 0;
    // A device's state; nothing when no device has that alias.
    virtual std::optional<MediaMode> mode(const QString& alias) = 0;
    // The time played of its track, in whole milliseconds.
    virtual std::optional<qint64> positionMs(const QString& alias) = 0;
    // Its track's length in milliseconds, kUnknownLength while unknown (a stream, or a file not
    // prerolled yet).
    virtual std::optional<qint64> lengthMs(const QString& alias) = 0;

    // Called on the engine's thread whenever an open track may have ended or failed, so that its
    // end is seen at once rather than at the next poll. A hint only: the listener asks the mode,
    // and a call with nothing ended is harmless.
    virtual void setEndListener(std::function<void()> listener) = 0;
    // The file the next open will most likely name (a file:// URI, empty when none is expected).
    // The engine may get it ready meanwhile, so that it follows the playing track without a gap;
    // naming another file, or none, drops what was made ready.
    virtual void prepareNext(const QString& fileUri) = 0;
    // Loads in the background what playing these files will need (decoders, the audio output),
    // so that the first of them starts as fast as later ones.
    virtual void warmUp(const QStringList& fileUris) = 0;
    // The stream volume, as a linear gain from 0 (silence) to 1 (the file as it is): for the open
    // track at once and for every track opened later.
    virtual void setVolume(double gain) = 0;
    // The latest levels measured of what the open track sends to the output (renewed about 20
    // times a second while it plays); nothing when no track sounds, paused included.
    virtual std::optional<StereoLevel> levels() = 0;
    // The loudness gain of the file `fileUri` names, for its next open or hand-over; the knob's
    // volume applies on top. A file never given one plays as it is. A track already sounding
    // keeps the gain it started with.
    virtual void setTrackGain(const QString& fileUri, const TrackGain& gain) = 0;
    // Where the file `fileUri` names starts and ends, for its next open or hand-over, as with
    // setTrackGain; a file never given one plays whole. A trimmed track's position counts from
    // its start point and its length is end point minus start point.
    virtual void setTrim(const QString& fileUri, const TrackTrim& trim) = 0;
    // The open device's playing track falls to silence over `ms`, as the listener hears it, and
    // then plays on silently until it is stopped: MediaOk, or MediaNoDevice. Pause and resume
    // fade by themselves, briefly.
    virtual int fadeOut(const QString& alias, int ms) = 0;
    // Whether the fade asked of that device has been heard through to silence; also true when
    // the device does not play (or is not open), so that nobody waits on it.
    virtual bool fadeHeard(const QString& alias) = 0;
    // How long each file that follows another in the same stream overlaps the end of the one
    // before, in milliseconds; 0 follows without a gap and without overlap. The overlap is left
    // out where either track is shorter than twice that.
    virtual void setSegue(int ms) = 0;

    // The sound server's output that the devices' tracks sound on: a sink's stable name (as the
    // server lists it), empty for the system default. Tracks opened or handed over from now on
    // take it; the track sounding goes on where it is. Ignored where no sound server runs.
    virtual void setOutputDevice(const QString& deviceName) = 0;

    // Pre-listen, the engine's second player: a track heard on an output of its own (headphones)
    // while the devices go on untouched. It is never a device: the aliases, the next file, the
    // levels, the end listener and setVolume take no notice of it.
    //
    // Plays `window` of the file (the part from its start point to its end point; a window with
    // no start begins at the file's start) on the pre-listen output, after stopping a pre-listen
    // still sounding. The file's loudness gain applies; its trim does not (the window is the
    // trim). MediaOk, MediaFileNotFound, MediaUnavailable, or MediaNoDevice when no pre-listen
    // output is set.
    virtual int preListen(const QString& fileUri, const QString& localPath,
                          const TrackTrim& window) = 0;
    // Stops it and closes its stream on the output; nothing when none sounds.
    virtual void stopPreListen() = 0;
    // The time played from the window's start while pre-listen sounds (or is still starting);
    // nothing once it was stopped, ran to the window's end or failed.
    virtual std::optional<qint64> preListenPositionMs() = 0;
    // The pre-listen output: a sink's stable name; empty turns pre-listen off (stopping one that
    // sounds). Never the system default: whoever sits at the main output must not hear it.
    virtual void setPreListenOutput(const QString& deviceName) = 0;
    // Pre-listen's own volume, a linear gain from 0 to 1, at once and from then on.
    virtual void setPreListenVolume(double gain) = 0;
};

} // namespace tunegrid
