#pragma once

#include "playback/MediaEngine.h"

#include <QString>

namespace tunegrid {

// The command strings of the design, in the manner of a classic command-string multimedia API,
// carried out by an engine. It understands these commands:
//   "open <file-uri> type mpegvideo alias mp3play", "play mp3play", "stop mp3play",
//   "pause mp3play", "resume mp3play", "close all",
//   "status mp3play mode"      "playing", "paused", "stopped" or "not ready";
//   "status mp3play position"  the time played of the open track, in whole milliseconds;
//   "status mp3play length"    its length in milliseconds, or an empty reply while unknown.
// Every string is parsed here and nowhere else (MciCommand); a command that fails changes
// nothing.
class MciCommands {
public:
    explicit MciCommands(MediaEngine& engine) : engine_(engine) {}

    // `reply` (may be null) receives at most replySize - 1 characters; replySize 0 means no
    // reply. It is emptied first, whatever the result.
    int mciSendString(const QString& command, QString* reply, int replySize);
    // The identifier of the open device of that alias (any case), or 0 when none is open.
    int mciGetDeviceID(const QString& alias) { return engine_.deviceId(alias.toLower()); }

    // The word the mode query answers with.
    static QString modeWord(MediaMode mode);

private:
    MediaEngine& engine_;
};

} // namespace tunegrid
