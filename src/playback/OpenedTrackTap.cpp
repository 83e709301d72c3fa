#include "playback/OpenedTrackTap.h"

#include "playback/MciCommand.h"

namespace tunegrid {

int OpenedTrackTap::mciSendString(const QString& command, QString* reply, int replySize) {
    const int result = inner_.mciSendString(command, reply, replySize);
    if (result != MediaOk)
        return result;
    MciCommand parsed;
    if (MciCommand::parse(command, &parsed) != MediaOk)
        return result;
    if (parsed.verb == MciCommand::Verb::Open) {
        uri_ = parsed.uri;
        ++serial_;
    } else if (parsed.verb == MciCommand::Verb::CloseAll) {
        uri_.clear();
    }
    return result;
}

} // namespace tunegrid
