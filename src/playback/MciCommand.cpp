/*
 * Parses one command string into an MciCommand. The text is split at blanks and the first word
 * picks the form. Each form requires an exact word count and fixed keywords, aliases must pass
 * isAliasName, and the open URI must pass parseFileUri. The result is written to out only when
 * every check passes, so a failed parse leaves it untouched.
 */
#include "playback/MciCommand.h"

#include "playback/MediaEngine.h"

#include <QStringList>
#include <QUrl>

namespace tunegrid {

namespace {

bool is(const QString& word, const char* keyword) {
    return word.compare(QLatin1String(keyword), Qt::CaseInsensitive) == 0;
}

bool isAliasName(const QString& word) {
    // An alias is 1 to 64 ASCII letters, digits or underscores, and is never the word all, which
    // close uses; mp3play passes, while a name with an accented letter fails.
    if (word.isEmpty() || word.size() > 64 || is(word, "all"))
        return false;
    for (const QChar c : word) {
        if (!(c.isLetterOrNumber() && c.unicode() < 0x80) && c != QLatin1Char('_'))
            return false;
    }
    return true;
}

// Only local files: a command string must not be able to reach the network or another scheme.
bool parseFileUri(const QString& word, QString* localPath) {
    if (!word.startsWith(QLatin1String("file:///"), Qt::CaseInsensitive))
        return false;
    const QUrl url(word, QUrl::StrictMode);
    if (!url.isValid() || !url.isLocalFile() || url.hasQuery() || url.hasFragment())
        return false;
    *localPath = url.toLocalFile();
    return !localPath->isEmpty();
}

} // namespace

int MciCommand::parse(const QString& text, MciCommand* out) {
    // Words are split at blanks, so a URI that contains a blank yields more than six words and the
    // open is refused.
    const QStringList words = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.isEmpty())
        return MediaUnknownCommand;
    const QString& verb = words.front();
    MciCommand cmd;
    if (is(verb, "open")) {
        if (words.size() != 6 || !is(words[2], "type") || !is(words[3], "mpegvideo") ||
            !is(words[4], "alias") || !isAliasName(words[5]) ||
            !parseFileUri(words[1], &cmd.localPath))
            return MediaBadArgument;
        cmd.verb = Verb::Open;
        cmd.uri = words[1];
        // Aliases are kept in lower case, so MP3Play and mp3play name the same device.
        cmd.alias = words[5].toLower();
    } else if (is(verb, "play") || is(verb, "stop") || is(verb, "pause") || is(verb, "resume")) {
        if (words.size() != 2 || !isAliasName(words[1]))
            return MediaBadArgument;
        cmd.verb = is(verb, "play")    ? Verb::Play
                   : is(verb, "stop")  ? Verb::Stop
                   : is(verb, "pause") ? Verb::Pause
                                       : Verb::Resume;
        cmd.alias = words[1].toLower();
    } else if (is(verb, "close")) {
        if (words.size() != 2 || !is(words[1], "all"))
            return MediaBadArgument;
        cmd.verb = Verb::CloseAll;
    } else if (is(verb, "status")) {
        if (words.size() != 3 || !isAliasName(words[1]))
            return MediaBadArgument;
        if (is(words[2], "mode"))
            cmd.verb = Verb::StatusMode;
        else if (is(words[2], "position"))
            cmd.verb = Verb::StatusPosition;
        else if (is(words[2], "length"))
            cmd.verb = Verb::StatusLength;
        else
            return MediaBadArgument;
        cmd.alias = words[1].toLower();
    } else {
        return MediaUnknownCommand;
    }
    *out = cmd;
    return MediaOk;
}

} // namespace tunegrid
