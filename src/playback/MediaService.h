#pragma once

#include <QString>

#include <memory>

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

// A media control service driven by command strings, in the manner of a classic command-string
// multimedia API. It understands five commands:
//   "open <file-uri> type mpegvideo alias mp3play", "play mp3play", "stop mp3play",
//   "close all", "status mp3play mode".
// Every call returns at once; 0 means success. A command that fails changes nothing.
class MediaService {
public:
    virtual ~MediaService() = default;
    // `reply` (may be null) receives at most replySize - 1 characters; replySize 0 means no reply.
    virtual int mciSendString(const QString& command, QString* reply, int replySize) = 0;
    // The identifier of the open device of that alias, or 0 when none is open.
    virtual int mciGetDeviceID(const QString& alias) = 0;
};

// The GStreamer implementation (playbin with the automatic audio sink).
std::unique_ptr<MediaService> createGstMediaService();

} // namespace tunegrid
