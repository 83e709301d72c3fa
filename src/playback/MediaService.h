#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace tunegrid {

// Result codes of the media service; 0 is success.
enum MediaResult : int {
    MediaOk = 0,
    MediaUnknownCommand = 1, // not one of the commands below
    MediaBadArgument = 2,    // the right verb with wrong, missing or extra words
    MediaNoDevice = 3,       // no open device has that alias
    MediaAliasInUse = 4,     // an open under an alias that is already open
    MediaFileNotFound = 5,   // the file is missing or not a regular readable file
    MediaUnavailable = 6,    // the media framework could not be started or built the player
};

// The levels of the two channels of what sounds now, in dB below full scale (0 is full scale,
// silence is far below -100).
struct StereoLevel {
    double leftDb = -200;
    double rightDb = -200;
};

// A media control service driven by command strings, in the manner of a classic command-string
// multimedia API. It understands these commands:
//   "open <file-uri> type mpegvideo alias mp3play", "play mp3play", "stop mp3play",
//   "pause mp3play", "resume mp3play", "close all",
//   "status mp3play mode"      "playing", "paused", "stopped" or "not ready";
//   "status mp3play position"  the time played of the open track, in whole milliseconds;
//   "status mp3play length"    its length in milliseconds, or an empty reply while unknown
//                              (a stream, or a file not prerolled yet).
// Pause acts on a playing track only and resume on a paused one; otherwise they change nothing
// and succeed. Every call returns at once; 0 means success. A command that fails changes nothing.
class MediaService {
public:
    virtual ~MediaService() = default;
    // `reply` (may be null) receives at most replySize - 1 characters; replySize 0 means no reply.
    virtual int mciSendString(const QString& command, QString* reply, int replySize) = 0;
    // The identifier of the open device of that alias, or 0 when none is open.
    virtual int mciGetDeviceID(const QString& alias) = 0;

    // Called on the thread that made the service whenever an open track may have ended or failed,
    // so that its end is seen at once rather than at the next poll. A hint only: the listener
    // asks the mode, and a call with nothing ended is harmless.
    virtual void setEndListener(std::function<void()> listener) { (void)listener; }
    // The file the next "open" will most likely name (a file:// URI, empty when none is
    // expected). The service may get it ready meanwhile, so that it follows the playing track
    // without a gap; naming another file, or none, drops what was made ready.
    virtual void prepareNext(const QString& fileUri) { (void)fileUri; }
    // Loads in the background what playing these files will need (decoders, the audio output),
    // so that the first of them starts as fast as later ones.
    virtual void warmUp(const QStringList& fileUris) { (void)fileUris; }
    // The stream volume, as a linear gain from 0 (silence) to 1 (the file as it is): for the open
    // track at once and for every track opened later.
    virtual void setVolume(double gain) { (void)gain; }
    // The latest levels measured of what the open track sends to the output (renewed about 20
    // times a second while it plays); nothing when no track sounds, paused included.
    virtual std::optional<StereoLevel> levels() { return std::nullopt; }
};

// The GStreamer implementation (playbin with the automatic audio sink).
std::unique_ptr<MediaService> createGstMediaService();

} // namespace tunegrid
