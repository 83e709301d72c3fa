/*
 * Owns the MPRIS registration on the session bus. start() checks that a bus is configured, hangs
 * both adaptors on one object, claims the service name (or a per-process instance name) and starts
 * the watch timer. announceChanges() takes a fresh snapshot, diffs it against told_ and sends a
 * single PropertiesChanged signal listing what differs. A non-empty serviceName_ marks a finished
 * registration: until start() succeeds, the destructor and announceChanges() do nothing. Both the
 * timer and the player adaptor's commands call announceChanges(), so they share told_.
 */
#include "desktop/Mpris.h"

#include "desktop/Logging.h"
#include "desktop/MprisAdaptors.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusMessage>
#include <QDir>
#include <QFileInfo>

namespace tunegrid {

MprisService::MprisService(MprisControl& control, QObject* parent)
    : QObject(parent), control_(control) {
    // The interval is set here, but the timer starts only once start() has registered.
    watch_.setInterval(kWatchIntervalMs);
    connect(&watch_, &QTimer::timeout, this, &MprisService::announceChanges);
}

MprisService::~MprisService() {
    watch_.stop();
    // Nothing was put on the bus unless start() got as far as naming the service.
    if (!isRegistered())
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.unregisterObject(QLatin1String(mpris::kObjectPath));
    bus.unregisterService(serviceName_);
}

bool MprisService::sessionBusConfigured() {
    // An address in the environment counts as configured; otherwise the socket "bus" in the
    // runtime folder must exist.
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return true;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return !runtime.isEmpty() && QFileInfo::exists(QDir(runtime).filePath(QStringLiteral("bus")));
}

bool MprisService::start() {
    if (isRegistered())
        return true;
    if (!sessionBusConfigured())
        return false;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;

    // The adaptors take object_ as their parent, so resetting object_ deletes them as well.
    object_ = std::make_unique<QObject>();
    new MprisRootAdaptor(object_.get(), control_);
    new MprisPlayerAdaptor(object_.get(), control_, [this] { announceChanges(); });
    if (!bus.registerObject(QLatin1String(mpris::kObjectPath), object_.get())) {
        qCWarning(lcDesktop, "the player controls cannot be put on the session bus: %s",
                  qUtf8Printable(bus.lastError().message()));
        // Dropping the object lets a later start() build fresh adaptors.
        object_.reset();
        return false;
    }
    // A second player under another settings folder takes the instance form of the name.
    QString name = QLatin1String(mpris::kServiceName);
    if (!bus.registerService(name)) {
        // With process id 4242 the name becomes "org.mpris.MediaPlayer2.tunegrid.instance4242".
        name += QStringLiteral(".instance%1").arg(QCoreApplication::applicationPid());
        if (!bus.registerService(name)) {
            qCWarning(lcDesktop, "no name on the session bus for the player controls: %s",
                      qUtf8Printable(bus.lastError().message()));
            // The path is freed so that a later start() can register it again.
            bus.unregisterObject(QLatin1String(mpris::kObjectPath));
            object_.reset();
            return false;
        }
    }
    serviceName_ = name;
    // The baseline is the state at registration, so the first tick announces only what has changed
    // since.
    told_ = mpris::playerState(control_);
    watch_.start();
    return true;
}

void MprisService::announceChanges() {
    if (!isRegistered())
        return;
    const mpris::PlayerState now = mpris::playerState(control_);
    const QVariantMap changed = mpris::changedProperties(told_, now);
    // told_ moves on even when nothing differs, so each change is announced once.
    told_ = now;
    if (changed.isEmpty())
        return;

    QDBusMessage signal = QDBusMessage::createSignal(
        QLatin1String(mpris::kObjectPath), QStringLiteral("org.freedesktop.DBus.Properties"),
        QStringLiteral("PropertiesChanged"));
    // The arguments are the interface, the changed values and an empty list of invalidated
    // properties.
    signal << QLatin1String(mpris::kPlayerInterface) << changed << QStringList();
    QDBusConnection::sessionBus().send(signal);
}

} // namespace tunegrid
