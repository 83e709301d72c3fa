#pragma once

#include "playback/MciCommand.h"
#include "playback/MediaService.h"

#include <QStringList>

#include <functional>
#include <optional>

// A media service that records every command and plays nothing. It keeps one device at most,
// follows the real command syntax, and answers the mode query with `mode`: set it to "stopped"
// and the open track has ended.
class FakeMediaService : public tunegrid::MediaService {
public:
    QStringList commands;                          // every command string, in order
    std::function<void(const QString&)> onCommand; // runs on each, before it is carried out
    int deviceIdQueries = 0;                       // calls of mciGetDeviceID
    QString mode = QStringLiteral("playing");
    bool filesPlayable = true;         // whether an open of a well-formed command succeeds
    QString openAlias;                 // alias of the open device, empty when none
    QString openUri;                   // its file
    std::function<void()> endListener; // as set by the channel
    QStringList prepared;              // every file named as the next one, in order
    QList<QStringList> warmUps;        // every warm-up asked for
    QList<double> gains;               // every volume set, in order
    std::optional<qint64> positionMs;  // the answers to the position and length queries
    std::optional<qint64> lengthMs;
    std::optional<tunegrid::StereoLevel> levelsNow; // what levels() answers

    // The open track ends, and the service says so at once, as the real one does.
    void endTrackAndTell() {
        mode = QStringLiteral("stopped");
        if (endListener)
            endListener();
    }
    // What the service holds ready for the next open: the last file named, empty for none.
    QString preparedNow() const { return prepared.isEmpty() ? QString() : prepared.last(); }

    bool isOpen() const { return !openAlias.isEmpty(); }
    int countOf(const QString& prefix) const {
        int n = 0;
        for (const QString& c : commands)
            n += c.startsWith(prefix) ? 1 : 0;
        return n;
    }

    int mciSendString(const QString& command, QString* reply, int replySize) override {
        commands << command;
        if (onCommand)
            onCommand(command);
        tunegrid::MciCommand cmd;
        if (const int rc = tunegrid::MciCommand::parse(command, &cmd); rc != tunegrid::MediaOk)
            return rc;
        using Verb = tunegrid::MciCommand::Verb;
        switch (cmd.verb) {
        case Verb::Open:
            if (isOpen())
                return tunegrid::MediaAliasInUse;
            if (!filesPlayable)
                return tunegrid::MediaFileNotFound;
            openAlias = cmd.alias;
            openUri = cmd.uri;
            if (mode == QLatin1String("paused")) // a track is never opened paused
                mode = QStringLiteral("playing");
            return tunegrid::MediaOk;
        case Verb::CloseAll:
            if (!isOpen())
                return tunegrid::MediaNoDevice;
            openAlias.clear();
            openUri.clear();
            return tunegrid::MediaOk;
        case Verb::StatusMode:
            if (cmd.alias != openAlias)
                return tunegrid::MediaNoDevice;
            if (reply && replySize > 0)
                *reply = mode.left(replySize - 1);
            return tunegrid::MediaOk;
        case Verb::StatusPosition:
        case Verb::StatusLength: {
            if (cmd.alias != openAlias)
                return tunegrid::MediaNoDevice;
            const auto value = cmd.verb == Verb::StatusPosition ? positionMs : lengthMs;
            if (reply && replySize > 0)
                *reply = value ? QString::number(*value).left(replySize - 1) : QString();
            return tunegrid::MediaOk;
        }
        case Verb::Pause:
        case Verb::Resume:
            if (cmd.alias != openAlias)
                return tunegrid::MediaNoDevice;
            if (cmd.verb == Verb::Pause && mode == QLatin1String("playing"))
                mode = QStringLiteral("paused");
            else if (cmd.verb == Verb::Resume && mode == QLatin1String("paused"))
                mode = QStringLiteral("playing");
            return tunegrid::MediaOk;
        case Verb::Play:
        case Verb::Stop:
            return cmd.alias == openAlias ? tunegrid::MediaOk : tunegrid::MediaNoDevice;
        }
        return tunegrid::MediaUnknownCommand;
    }

    void setEndListener(std::function<void()> listener) override {
        endListener = std::move(listener);
    }
    void prepareNext(const QString& fileUri) override { prepared << fileUri; }
    void warmUp(const QStringList& fileUris) override { warmUps << fileUris; }
    void setVolume(double gain) override { gains << gain; }
    std::optional<tunegrid::StereoLevel> levels() override { return levelsNow; }

    int mciGetDeviceID(const QString& alias) override {
        ++deviceIdQueries;
        return isOpen() && alias.toLower() == openAlias ? 1 : 0;
    }
};
