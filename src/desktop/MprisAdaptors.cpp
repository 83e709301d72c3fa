/*
 * Maps the program's state onto the two MPRIS interfaces. playerState() takes a snapshot through
 * MprisControl, and the free helpers turn a snapshot into the bus's PlaybackStatus, Metadata and
 * Volume values, or into the properties that differ between two snapshots. Property reads on the
 * adaptors go through the same helpers, so a read and an announced change always carry the same
 * form. Root methods defer their work to the event loop. Player commands run between two announce
 * calls.
 */
#include "desktop/MprisAdaptors.h"

#include <QDBusObjectPath>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <utility>

namespace tunegrid {

namespace {
constexpr qint64 kMicrosecondsPerMs = 1000;
} // namespace

namespace mpris {

PlayerState playerState(MprisControl& control) {
    PlayerState state;
    // Playing is checked first, so a control reporting both counts as playing; reporting neither
    // leaves Stopped.
    if (control.isPlaying())
        state.status = Status::Playing;
    else if (control.isPaused())
        state.status = Status::Paused;
    state.serial = control.trackSerial();
    state.title = control.trackTitle();
    state.uri = control.trackUri();
    // The length is read only with a track open, so a stopped snapshot never carries one.
    if (state.status != Status::Stopped)
        state.lengthMs = control.lengthMs();
    state.volume = control.volume();
    return state;
}

QString playbackStatus(Status status) {
    switch (status) {
    case Status::Playing:
        return QStringLiteral("Playing");
    case Status::Paused:
        return QStringLiteral("Paused");
    case Status::Stopped:
        // The break falls through to the final return, which also covers any value outside the
        // enum.
        break;
    }
    return QStringLiteral("Stopped");
}

QVariantMap metadata(bool open, quint64 serial, const QString& title, const QString& uri,
                     std::optional<qint64> lengthMs) {
    QVariantMap map;
    // With nothing open, or with no location, only the NoTrack id is sent.
    if (!open || uri.isEmpty()) {
        map.insert(QStringLiteral("mpris:trackid"),
                   QVariant::fromValue(QDBusObjectPath(QLatin1String(kNoTrack))));
        return map;
    }
    map.insert(QStringLiteral("mpris:trackid"),
               QVariant::fromValue(QDBusObjectPath(
                   QStringLiteral("/org/mpris/MediaPlayer2/tunegrid/track/%1").arg(serial))));
    map.insert(QStringLiteral("xesam:title"), title);
    map.insert(QStringLiteral("xesam:url"), uri);
    if (lengthMs)
        map.insert(QStringLiteral("mpris:length"), qlonglong(*lengthMs * kMicrosecondsPerMs));
    return map;
}

QVariantMap metadata(const PlayerState& state) {
    return metadata(state.status != Status::Stopped, state.serial, state.title, state.uri,
                    state.lengthMs);
}

double volumeFraction(int percent) {
    // The percent is held to 0..100 first: 150 gives 1.0 and 37 gives 0.37.
    return std::clamp(percent, 0, 100) / 100.0;
}

std::optional<int> volumePercent(double fraction) {
    if (std::isnan(fraction))
        return std::nullopt;
    // For example 0.376 gives 37.6, rounded to 38, and -0.2 gives 0. NaN is refused because the
    // clamp cannot order it.
    return int(std::lround(std::clamp(fraction, 0.0, 1.0) * 100));
}

QVariantMap changedProperties(const PlayerState& told, const PlayerState& now) {
    QVariantMap changed;
    const bool wasOpen = told.status != Status::Stopped;
    const bool open = now.status != Status::Stopped;
    if (now.status != told.status)
        changed.insert(QStringLiteral("PlaybackStatus"), playbackStatus(now.status));
    // CanPlay is the same test as open, so it changes only when a track opens or closes.
    if (open != wasOpen)
        changed.insert(QStringLiteral("CanPlay"), open);
    // Metadata is resent when a track opens or closes, or when any part of the open track differs.
    // Differences while stopped are ignored, since stopped Metadata is only NoTrack.
    if (open != wasOpen || (open && (now.serial != told.serial || now.title != told.title ||
                                     now.uri != told.uri || now.lengthMs != told.lengthMs)))
        changed.insert(QStringLiteral("Metadata"), metadata(now));
    if (now.volume != told.volume)
        changed.insert(QStringLiteral("Volume"), volumeFraction(now.volume));
    return changed;
}

} // namespace mpris

MprisRootAdaptor::MprisRootAdaptor(QObject* object, MprisControl& control)
    : QDBusAbstractAdaptor(object), control_(control) {}

// Both run after the reply has gone out: the caller should not wait on a window or a shutdown.
void MprisRootAdaptor::Raise() {
    // With the adaptor as the timer's context, the call is dropped if the adaptor is deleted
    // before the event loop runs it.
    QTimer::singleShot(0, this, [this] { control_.raiseWindow(); });
}

void MprisRootAdaptor::Quit() {
    QTimer::singleShot(0, this, [this] { control_.quit(); });
}

MprisPlayerAdaptor::MprisPlayerAdaptor(QObject* object, MprisControl& control,
                                       std::function<void()> announce)
    : QDBusAbstractAdaptor(object), control_(control), announce_(std::move(announce)) {}

QString MprisPlayerAdaptor::playbackStatus() const {
    // Every read takes a fresh snapshot, so a read between watch ticks is already current.
    return mpris::playbackStatus(mpris::playerState(control_).status);
}

QVariantMap MprisPlayerAdaptor::metadata() const {
    return mpris::metadata(mpris::playerState(control_));
}

double MprisPlayerAdaptor::volume() const {
    return mpris::volumeFraction(control_.volume());
}

void MprisPlayerAdaptor::setVolume(double volume) {
    const std::optional<int> percent = mpris::volumePercent(volume);
    // NaN gives no percent, and the write is then ignored without announcing anything.
    if (percent)
        announced([this, p = *percent] { control_.setVolume(p); });
}

qlonglong MprisPlayerAdaptor::position() const {
    if (!control_.isPlaying() && !control_.isPaused())
        return 0;
    // A stopped player, or a position not yet known, reports 0.
    return control_.positionMs().value_or(0) * kMicrosecondsPerMs;
}

bool MprisPlayerAdaptor::canPlay() const {
    return control_.isPlaying() || control_.isPaused();
}

void MprisPlayerAdaptor::announced(const std::function<void()>& action) {
    // Both calls go to announceChanges(), which diffs against the last state told. The first call
    // flushes any change since the last tick, so it is not merged with the action's effect; the
    // second reports the action's effect right away.
    if (announce_)
        announce_();
    action();
    if (announce_)
        announce_();
}

void MprisPlayerAdaptor::Stop() {
    announced([this] { control_.stopPlaying(); });
}

void MprisPlayerAdaptor::Next() {
    announced([this] { control_.next(); });
}

void MprisPlayerAdaptor::Pause() {
    announced([this] { control_.pause(); });
}

void MprisPlayerAdaptor::Play() {
    announced([this] { control_.resume(); });
}

void MprisPlayerAdaptor::PlayPause() {
    // Anything but paused, including a stopped player, goes to pause().
    announced([this] {
        if (control_.isPaused())
            control_.resume();
        else
            control_.pause();
    });
}

} // namespace tunegrid
