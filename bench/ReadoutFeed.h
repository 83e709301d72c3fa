#pragma once

// A media service that passes every call to another one and fills in what that one does not
// report yet: the levels of the playing track (a level that keeps moving, so that the meters
// never settle) and its time played and length (from the time since "play"). What the real
// service reports is passed on as it is.
#include "playback/MciCommand.h"
#include "playback/MediaService.h"

#include <QElapsedTimer>

#include <cmath>

class ReadoutFeed : public tunegrid::MediaService {
public:
    ReadoutFeed(tunegrid::MediaService& inner, qint64 lengthMs)
        : inner_(inner), length_(lengthMs) {}

    bool filledLevels = false; // the levels were made up here at least once
    bool filledTimes = false;  // likewise the time played or the length

    int mciSendString(const QString& command, QString* reply, int replySize) override {
        const int rc = inner_.mciSendString(command, reply, replySize);
        tunegrid::MciCommand cmd;
        if (tunegrid::MciCommand::parse(command, &cmd) != tunegrid::MediaOk)
            return rc;
        using Verb = tunegrid::MciCommand::Verb;
        if (cmd.verb == Verb::Play && rc == tunegrid::MediaOk) {
            sounding_ = true;
            sinceplay_.start();
        } else if (cmd.verb == Verb::Stop || cmd.verb == Verb::CloseAll) {
            sounding_ = false;
        } else if ((cmd.verb == Verb::StatusPosition || cmd.verb == Verb::StatusLength) &&
                   rc != tunegrid::MediaOk && sounding_) {
            filledTimes = true;
            const qint64 value = cmd.verb == Verb::StatusPosition ? sinceplay_.elapsed() : length_;
            if (reply && replySize > 0)
                *reply = QString::number(value);
            return tunegrid::MediaOk;
        }
        return rc;
    }
    int mciGetDeviceID(const QString& alias) override { return inner_.mciGetDeviceID(alias); }
    void setEndListener(std::function<void()> listener) override {
        inner_.setEndListener(std::move(listener));
    }
    void prepareNext(const QString& uri) override { inner_.prepareNext(uri); }
    void warmUp(const QStringList& uris) override { inner_.warmUp(uris); }
    void setVolume(double gain) override { inner_.setVolume(gain); }
    std::optional<tunegrid::StereoLevel> levels() override {
        if (auto real = inner_.levels())
            return real;
        if (!sounding_)
            return std::nullopt;
        filledLevels = true;
        const double t = sinceplay_.elapsed() / 1000.0;
        return tunegrid::StereoLevel{-18 + 8 * std::sin(t * 4.4), -18 + 8 * std::cos(t * 3.1)};
    }

private:
    tunegrid::MediaService& inner_;
    qint64 length_;
    bool sounding_ = false;
    QElapsedTimer sinceplay_;
};
