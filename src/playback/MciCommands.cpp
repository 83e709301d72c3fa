/*
 * Carries out command strings on the engine. mciSendString empties the reply, parses the text with
 * MciCommand, then maps each verb to one engine call. The status verbs turn the engine's answer
 * into text, cut down to the caller's buffer size.
 */
#include "playback/MciCommands.h"

#include "playback/MciCommand.h"

namespace tunegrid {

namespace {

void answer(const QString& text, QString* reply, int replySize) {
    // Leaves room for a terminator, as with a fixed-size buffer: replySize 32 allows at most 31
    // characters, and 1 gives an empty reply.
    if (reply && replySize > 0)
        *reply = text.left(replySize - 1);
}

} // namespace

QString MciCommands::modeWord(MediaMode mode) {
    switch (mode) {
    case MediaMode::Playing:
        return QStringLiteral("playing");
    case MediaMode::Stopped:
        return QStringLiteral("stopped");
    case MediaMode::Paused:
        return QStringLiteral("paused");
    case MediaMode::NotReady:
        break;
    }
    return QStringLiteral("not ready");
}

int MciCommands::mciSendString(const QString& command, QString* reply, int replySize) {
    if (reply)
        reply->clear();
    MciCommand cmd;
    if (const int parsed = MciCommand::parse(command, &cmd); parsed != MediaOk)
        return parsed;
    using Verb = MciCommand::Verb;
    switch (cmd.verb) {
    case Verb::Open:
        return engine_.open(cmd.alias, cmd.uri, cmd.localPath);
    case Verb::Play:
        return engine_.play(cmd.alias);
    case Verb::Stop:
        return engine_.stop(cmd.alias);
    case Verb::Pause:
        return engine_.pause(cmd.alias);
    case Verb::Resume:
        return engine_.resume(cmd.alias);
    case Verb::CloseAll:
        return engine_.closeAll();
    case Verb::StatusMode: {
        const std::optional<MediaMode> mode = engine_.mode(cmd.alias);
        // No mode means the alias names no open device.
        if (!mode)
            return MediaNoDevice;
        answer(modeWord(*mode), reply, replySize);
        return MediaOk;
    }
    case Verb::StatusPosition:
    case Verb::StatusLength: {
        const std::optional<qint64> value = cmd.verb == Verb::StatusPosition
                                                ? engine_.positionMs(cmd.alias)
                                                : engine_.lengthMs(cmd.alias);
        if (!value)
            return MediaNoDevice;
        // A negative value leaves the reply empty but still returns MediaOk, which is how an
        // unknown length is reported.
        if (*value >= 0)
            answer(QString::number(*value), reply, replySize);
        return MediaOk;
    }
    }
    return MediaUnknownCommand;
}

} // namespace tunegrid
