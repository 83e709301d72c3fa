#pragma once

#include <QString>

namespace tunegrid {

// One command string of the media service, split into its words and checked.
struct MciCommand {
    enum class Verb {
        Open,
        Play,
        Stop,
        Pause,
        Resume,
        CloseAll,
        StatusMode,
        StatusPosition,
        StatusLength
    };

    Verb verb = Verb::Play;
    QString alias;     // lower case; empty for CloseAll
    QString uri;       // Open only: a file:// URI
    QString localPath; // Open only: the file the URI names

    // MediaOk and the command, or MediaUnknownCommand / MediaBadArgument. Words are separated
    // by blanks; keywords and aliases are case-insensitive.
    static int parse(const QString& text, MciCommand* out);
};

} // namespace tunegrid
