#pragma once

#include "playback/MediaEngine.h"

#include <QStringList>

#include <functional>
#include <optional>

// An engine that records every call and plays nothing. It keeps one device at most and answers
// the mode query with `modeNow`: set it to Stopped and the open track has ended.
class FakeMediaEngine : public tunegrid::MediaEngine {
public:
    using MediaMode = tunegrid::MediaMode;

    // Every device call, in order, in words: "open <alias> <uri>", "play <alias>", "stop <alias>",
    // "pause <alias>", "resume <alias>", "close all", "mode <alias>", "position <alias>",
    // "length <alias>". The presence query is counted apart.
    QStringList calls;
    std::function<void(const QString&)> onCall; // runs on each, before it is carried out
    int deviceIdQueries = 0;                    // calls of deviceId
    MediaMode modeNow = MediaMode::Playing;
    bool filesPlayable = true;         // whether an open succeeds
    QString openAlias;                 // alias of the open device, empty when none
    QString openUri;                   // its file
    std::function<void()> endListener; // as set by the channel
    QStringList prepared;              // every file named as the next one, in order
    QList<QStringList> warmUps;        // every warm-up asked for
    QList<double> gains;               // every volume set, in order
    QList<QPair<QString, tunegrid::TrackGain>> trackGains; // every track gain set, in order
    std::optional<qint64> positionNow; // the answers to the position and length queries
    std::optional<qint64> lengthNow;   // (nothing: unknown)
    std::optional<tunegrid::StereoLevel> levelsNow;   // what levels() answers
    QList<QPair<QString, tunegrid::TrackTrim>> trims; // every trim set, in order
    QList<int> segues;                                // every overlap set, in order
    // Whether fadeOut is carried out. Off, it answers MediaNoDevice, as for a track that cannot
    // fade: a stop then cuts at once, as the tests written before fades expect.
    bool fades = false;
    bool fadeHeardNow = false; // what fadeHeard answers for the open device while it plays

    // The open track ends, and the engine says so at once, as the real one does.
    void endTrackAndTell() {
        modeNow = MediaMode::Stopped;
        if (endListener)
            endListener();
    }
    // What the engine holds ready for the next open: the last file named, empty for none.
    QString preparedNow() const { return prepared.isEmpty() ? QString() : prepared.last(); }

    bool isOpen() const { return !openAlias.isEmpty(); }
    int countOf(const QString& prefix) const {
        int n = 0;
        for (const QString& c : calls)
            n += c.startsWith(prefix) ? 1 : 0;
        return n;
    }

    int open(const QString& alias, const QString& fileUri, const QString&) override {
        record(QStringLiteral("open %1 %2").arg(alias, fileUri));
        if (isOpen())
            return tunegrid::MediaAliasInUse;
        if (!filesPlayable)
            return tunegrid::MediaFileNotFound;
        openAlias = alias;
        openUri = fileUri;
        if (modeNow == MediaMode::Paused) // a track is never opened paused
            modeNow = MediaMode::Playing;
        return tunegrid::MediaOk;
    }
    int play(const QString& alias) override { return onDevice("play", alias); }
    int stop(const QString& alias) override { return onDevice("stop", alias); }
    int pause(const QString& alias) override {
        const int rc = onDevice("pause", alias);
        if (rc == tunegrid::MediaOk && modeNow == MediaMode::Playing)
            modeNow = MediaMode::Paused;
        return rc;
    }
    int resume(const QString& alias) override {
        const int rc = onDevice("resume", alias);
        if (rc == tunegrid::MediaOk && modeNow == MediaMode::Paused)
            modeNow = MediaMode::Playing;
        return rc;
    }
    // Recorded as "pauseat <alias> <ms>"; the position then answers `positionMs`.
    int pauseAt(const QString& alias, qint64 positionMs) override {
        record(QStringLiteral("pauseat %1 %2").arg(alias).arg(positionMs));
        if (!isOpen() || alias != openAlias)
            return tunegrid::MediaNoDevice;
        modeNow = MediaMode::Paused;
        positionNow = positionMs;
        return tunegrid::MediaOk;
    }
    int closeAll() override {
        record(QStringLiteral("close all"));
        if (!isOpen())
            return tunegrid::MediaNoDevice;
        openAlias.clear();
        openUri.clear();
        return tunegrid::MediaOk;
    }

    int deviceId(const QString& alias) override {
        ++deviceIdQueries;
        return isOpen() && alias == openAlias ? 1 : 0;
    }
    std::optional<MediaMode> mode(const QString& alias) override {
        return answer("mode", alias, modeNow);
    }
    std::optional<qint64> positionMs(const QString& alias) override {
        return answer("position", alias, positionNow.value_or(-1));
    }
    std::optional<qint64> lengthMs(const QString& alias) override {
        return answer("length", alias, lengthNow.value_or(kUnknownLength));
    }

    void setEndListener(std::function<void()> listener) override {
        endListener = std::move(listener);
    }
    void prepareNext(const QString& fileUri) override { prepared << fileUri; }
    void warmUp(const QStringList& fileUris) override { warmUps << fileUris; }
    void setVolume(double gain) override { gains << gain; }
    std::optional<tunegrid::StereoLevel> levels() override { return levelsNow; }
    void setTrackGain(const QString& fileUri, const tunegrid::TrackGain& gain) override {
        trackGains << qMakePair(fileUri, gain);
    }
    void setTrim(const QString& fileUri, const tunegrid::TrackTrim& trim) override {
        trims << qMakePair(fileUri, trim);
    }
    // Recorded as "fade <alias> <ms>".
    int fadeOut(const QString& alias, int ms) override {
        record(QStringLiteral("fade %1 %2").arg(alias).arg(ms));
        return fades && isOpen() && alias == openAlias ? tunegrid::MediaOk
                                                       : tunegrid::MediaNoDevice;
    }
    bool fadeHeard(const QString& alias) override {
        if (!isOpen() || alias != openAlias || modeNow != MediaMode::Playing)
            return true;
        return fadeHeardNow;
    }
    void setSegue(int ms) override { segues << ms; }

    // The outputs and pre-listen, kept apart from `calls`: the show's devices never see them.
    QStringList outputDevices;                             // every main output set, in order
    QString preListenOutput;                               // as set last; empty: pre-listen off
    QList<double> preListenVolumes;                        // every pre-listen volume set, in order
    QList<QPair<QString, tunegrid::TrackTrim>> preListens; // every pre-listen started
    int preListenStops = 0;                                // calls of stopPreListen
    bool preListenSounding = false;                        // set false to end it as if it ran out
    qint64 preListenPositionNow = 0;         // what the position answers while it sounds
    int preListenResult = tunegrid::MediaOk; // what a start answers when an output is set

    void setOutputDevice(const QString& deviceName) override { outputDevices << deviceName; }
    int preListen(const QString& fileUri, const QString&,
                  const tunegrid::TrackTrim& window) override {
        if (preListenOutput.isEmpty())
            return tunegrid::MediaNoDevice;
        if (preListenResult != tunegrid::MediaOk)
            return preListenResult;
        preListens << qMakePair(fileUri, window);
        preListenSounding = true;
        preListenPositionNow = 0;
        return tunegrid::MediaOk;
    }
    void stopPreListen() override {
        ++preListenStops;
        preListenSounding = false;
    }
    std::optional<qint64> preListenPositionMs() override {
        return preListenSounding ? std::optional<qint64>(preListenPositionNow) : std::nullopt;
    }
    void setPreListenOutput(const QString& deviceName) override {
        preListenOutput = deviceName;
        if (deviceName.isEmpty())
            preListenSounding = false;
    }
    void setPreListenVolume(double gain) override { preListenVolumes << gain; }

private:
    void record(const QString& call) {
        calls << call;
        if (onCall)
            onCall(call);
    }
    int onDevice(const char* verb, const QString& alias) {
        record(QLatin1String(verb) + QLatin1Char(' ') + alias);
        return isOpen() && alias == openAlias ? tunegrid::MediaOk : tunegrid::MediaNoDevice;
    }
    template <typename T> std::optional<T> answer(const char* item, const QString& alias, T value) {
        record(QLatin1String(item) + QLatin1Char(' ') + alias);
        if (!isOpen() || alias != openAlias)
            return std::nullopt;
        return value;
    }
};
