/*
 * Drives one track slot for the GUI, always under the alias mp3play. Opening, playing, stopping,
 * pausing and the status queries go as command strings through MciCommands, while holds, fades,
 * segue, trims, levels, volume and warm-up call the engine directly. Each public call checks that
 * it runs on the GUI thread. OpenTrack closes whatever was open first and starts the view's poll
 * timer; StopAll stops the timer and hides the frame.
 */
#include "playback/MediaChannel.h"

#include "playback/BlankFreePath.h"
#include "playback/Volume.h"

#include <QStringList>

namespace tunegrid {

namespace {
const QString kAlias = QStringLiteral("mp3play");
constexpr int kModeReplySize = 32;
} // namespace

MediaChannel::MediaChannel(MediaEngine& engine, ChannelView& view, const GridState& grid)
    : engine_(engine), commands_(engine), view_(view), grid_(grid) {}

int MediaChannel::OpenTrack(const QString& path) {
    gui_.check();
    // Stopping first keeps at most one device open under the alias, and a failed open then leaves
    // none.
    StopAll();
    // A missing or unusable file gives an empty form; the open then fails and nothing is open.
    const QString shortPath = blankFreePath(path);
    const int result = commands_.mciSendString(
        QStringLiteral("open ") + shortPath + QStringLiteral(" type mpegvideo alias ") + kAlias,
        nullptr, 0);
    view_.setPollTimerEnabled(true);
    return result;
}

void MediaChannel::PlayTrack() {
    gui_.check();
    commands_.mciSendString(QStringLiteral("play ") + kAlias, nullptr, 0);
}

void MediaChannel::StopAll() {
    gui_.check();
    commands_.mciSendString(QStringLiteral("stop ") + kAlias, nullptr, 0);
    commands_.mciSendString(QStringLiteral("close all"), nullptr, 0);
    view_.setPollTimerEnabled(false);
    view_.hideCdFrame(grid_.CdFrame);
}

QString MediaChannel::mode() {
    // With no device open, no status command is sent and the mode reads as empty, which neither
    // IsPlaying nor IsPaused matches.
    if (commands_.mciGetDeviceID(kAlias) == 0)
        return {};
    QString mode;
    commands_.mciSendString(QStringLiteral("status ") + kAlias + QStringLiteral(" mode"), &mode,
                            kModeReplySize);
    return mode;
}

bool MediaChannel::IsPlaying() {
    gui_.check();
    // Compares the start of the reply without regard to case: playing matches, while paused or not
    // ready do not.
    return mode().left(7).toUpper() == QLatin1String("PLAYING");
}

bool MediaChannel::IsPaused() {
    gui_.check();
    return mode().left(6).toUpper() == QLatin1String("PAUSED");
}

bool MediaChannel::PauseTrack() {
    gui_.check();
    // Pausing is tried only while playing, so a stopped or already paused track returns false
    // without sending a command.
    if (!IsPlaying())
        return false;
    return commands_.mciSendString(QStringLiteral("pause ") + kAlias, nullptr, 0) == MediaOk;
}

bool MediaChannel::ResumeTrack() {
    gui_.check();
    if (!IsPaused())
        return false;
    return commands_.mciSendString(QStringLiteral("resume ") + kAlias, nullptr, 0) == MediaOk;
}

bool MediaChannel::HoldTrackAt(qint64 positionMs) {
    gui_.check();
    return engine_.pauseAt(kAlias, positionMs) == MediaOk;
}

bool MediaChannel::FadeOutTrack(int ms) {
    gui_.check();
    return IsPlaying() && engine_.fadeOut(kAlias, ms) == MediaOk;
}

bool MediaChannel::FadeHeard() {
    gui_.check();
    return engine_.fadeHeard(kAlias);
}

void MediaChannel::SetSegue(int ms) {
    gui_.check();
    engine_.setSegue(ms);
}

std::optional<qint64> MediaChannel::statusNumber(const char* item) {
    if (commands_.mciGetDeviceID(kAlias) == 0)
        return std::nullopt;
    QString reply;
    if (commands_.mciSendString(QStringLiteral("status ") + kAlias + QLatin1Char(' ') +
                                    QLatin1String(item),
                                &reply, kModeReplySize) != MediaOk)
        return std::nullopt;
    bool ok = false;
    // An unknown length arrives as an empty reply, which does not convert, so it reads as no
    // value, just as a missing device does.
    const qint64 value = reply.trimmed().toLongLong(&ok);
    if (!ok || value < 0)
        return std::nullopt;
    return value;
}

std::optional<qint64> MediaChannel::TrackPosition() {
    gui_.check();
    return statusNumber("position");
}

std::optional<qint64> MediaChannel::TrackLength() {
    gui_.check();
    return statusNumber("length");
}

std::optional<StereoLevel> MediaChannel::Levels() {
    gui_.check();
    return engine_.levels();
}

void MediaChannel::SetVolume(int percent) {
    gui_.check();
    engine_.setVolume(volumeGain(percent));
}

void MediaChannel::PrepareNext(const QString& path) {
    gui_.check();
    // An empty path is passed on as an empty string rather than through blankFreePath.
    engine_.prepareNext(path.isEmpty() ? QString() : blankFreePath(path));
}

void MediaChannel::SetTrim(const QString& path, const TrackTrim& trim) {
    gui_.check();
    // Made as OpenTrack and PrepareNext make it: the engine knows a file by that form alone.
    const QString uri = path.isEmpty() ? QString() : blankFreePath(path);
    if (!uri.isEmpty())
        engine_.setTrim(uri, trim);
}

void MediaChannel::WarmUp(const QStringList& paths) {
    gui_.check();
    constexpr int kMostKinds = 8;
    QStringList suffixes;
    QStringList uris;
    for (const QString& path : paths) {
        // Takes one file per suffix, up to eight: from a.mp3, b.MP3 and c.flac, only a.mp3 and
        // c.flac are warmed up. A suffix is recorded only once its file gives a usable form, so a
        // later file of the same kind can stand in for one that gives none.
        const QString suffix = path.section(QLatin1Char('.'), -1).toLower();
        if (path.isEmpty() || suffixes.contains(suffix))
            continue;
        const QString uri = blankFreePath(path);
        if (uri.isEmpty())
            continue;
        suffixes << suffix;
        uris << uri;
        if (uris.size() == kMostKinds)
            break;
    }
    engine_.warmUp(uris);
}

void MediaChannel::setEndListener(std::function<void()> listener) {
    gui_.check();
    engine_.setEndListener(std::move(listener));
}

} // namespace tunegrid
