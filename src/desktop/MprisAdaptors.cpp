#include "desktop/MprisAdaptors.h"

#include <QDBusObjectPath>
#include <QTimer>

#include <utility>

namespace tunegrid {

namespace mpris {

QString playbackStatus(bool playing) {
    return playing ? QStringLiteral("Playing") : QStringLiteral("Stopped");
}

QVariantMap metadata(bool playing, quint64 serial, const QString& title, const QString& uri) {
    QVariantMap map;
    if (!playing || uri.isEmpty()) {
        map.insert(QStringLiteral("mpris:trackid"),
                   QVariant::fromValue(QDBusObjectPath(QLatin1String(kNoTrack))));
        return map;
    }
    map.insert(QStringLiteral("mpris:trackid"),
               QVariant::fromValue(QDBusObjectPath(
                   QStringLiteral("/org/mpris/MediaPlayer2/tunegrid/track/%1").arg(serial))));
    map.insert(QStringLiteral("xesam:title"), title);
    map.insert(QStringLiteral("xesam:url"), uri);
    return map;
}

} // namespace mpris

MprisRootAdaptor::MprisRootAdaptor(QObject* object, MprisControl& control)
    : QDBusAbstractAdaptor(object), control_(control) {}

// Both run after the reply has gone out: the caller should not wait on a window or a shutdown.
void MprisRootAdaptor::Raise() {
    QTimer::singleShot(0, this, [this] { control_.raiseWindow(); });
}

void MprisRootAdaptor::Quit() {
    QTimer::singleShot(0, this, [this] { control_.quit(); });
}

MprisPlayerAdaptor::MprisPlayerAdaptor(QObject* object, MprisControl& control,
                                       std::function<void()> announce)
    : QDBusAbstractAdaptor(object), control_(control), announce_(std::move(announce)) {}

QString MprisPlayerAdaptor::playbackStatus() const {
    return mpris::playbackStatus(control_.isPlaying());
}

QVariantMap MprisPlayerAdaptor::metadata() const {
    return mpris::metadata(control_.isPlaying(), control_.trackSerial(), control_.trackTitle(),
                           control_.trackUri());
}

void MprisPlayerAdaptor::Stop() {
    if (announce_)
        announce_();
    control_.stopPlaying();
    if (announce_)
        announce_();
}

void MprisPlayerAdaptor::Next() {
    Stop();
}

} // namespace tunegrid
