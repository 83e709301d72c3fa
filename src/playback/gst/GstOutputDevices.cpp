#include "playback/gst/GstOutputDevices.h"

#include "playback/AudioOutputChoice.h"
#include "playback/AudioOutputPresence.h"
#include "playback/SoundServerWatch.h"
#include "playback/gst/GstHandles.h"
#include "playback/gst/GstRuntime.h"

#include <QMetaObject>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

namespace tunegrid {

namespace {

using DeviceList = QList<OutputDevice>;
// A change to the list as the GUI thread knows it.
using Edit = std::function<void(DeviceList&)>;

// What the GUI thread and the thread that talks to the sound server share.
struct Shared {
    std::mutex mutex;
    std::condition_variable wake;
    bool restart = false;
    bool quit = false;
    bool finished = false;
    std::uint64_t serial = 0; // of the provider now running; messages of older ones are late
    // Told each change, in order, under `mutex`; null once the list is gone.
    std::function<void(bool read, Edit)> deliver;

    // Any thread. `edit` is made under the lock, so that what it read of the provider reaches
    // the GUI thread in order with the changes told by the provider's thread.
    void post(std::uint64_t from, bool read, const std::function<Edit()>& edit) {
        std::lock_guard lock(mutex);
        if (from == serial && deliver)
            deliver(read, edit());
    }
    void requestRestart() {
        {
            std::lock_guard lock(mutex);
            restart = true;
        }
        wake.notify_all();
    }
};

struct BusTag {
    std::shared_ptr<Shared> shared;
    std::uint64_t serial;
};

void deleteBusTag(gpointer data) {
    delete static_cast<BusTag*>(data);
}

QString stringProperty(GstDevice* device, const char* name) {
    if (!g_object_class_find_property(G_OBJECT_GET_CLASS(device), name))
        return {};
    gchar* raw = nullptr;
    g_object_get(device, name, &raw, nullptr);
    const GOwned<gchar, g_free> value(raw);
    return value ? QString::fromUtf8(value.get()) : QString();
}

// A sink of the server's; nothing for anything else (its monitors are sources, and no outputs).
std::optional<OutputDevice> outputOf(GstDevice* device) {
    if (!device || !gst_device_has_classes(device, "Audio/Sink"))
        return std::nullopt;
    OutputDevice output;
    output.name = stringProperty(device, "internal-name");
    const GOwned<gchar, g_free> description(gst_device_get_display_name(device));
    output.description = description ? QString::fromUtf8(description.get()) : output.name;
    if (output.name.isEmpty())
        return std::nullopt;
    return output;
}

DeviceList sinksOf(GstDeviceProvider* provider) {
    DeviceList list;
    GList* devices = gst_device_provider_get_devices(provider);
    for (GList* item = devices; item; item = item->next)
        if (const auto output = outputOf(GST_DEVICE(item->data)))
            list << *output;
    g_list_free_full(devices, gst_object_unref);
    return list;
}

void removeNamed(DeviceList& list, const QString& name) {
    list.removeIf([&name](const OutputDevice& d) { return d.name == name; });
}

// In place of the one of `was`'s name, or last.
void putDevice(DeviceList& list, const OutputDevice& device, const QString& was) {
    for (OutputDevice& d : list)
        if (d.name == was) {
            d = device;
            return;
        }
    list << device;
}

// On the provider's own thread, as sinks come, go and change. Read from the message alone: the
// provider's list is locked by its start, which waits on this very thread.
GstBusSyncReply onProviderMessage(GstBus*, GstMessage* message, gpointer data) {
    const GstMessagePtr owned(message);
    const auto& tag = *static_cast<BusTag*>(data);
    GstDevice* raw = nullptr;
    GstDevice* rawOld = nullptr;
    switch (GST_MESSAGE_TYPE(message)) {
    case GST_MESSAGE_DEVICE_ADDED:
        gst_message_parse_device_added(message, &raw);
        break;
    case GST_MESSAGE_DEVICE_REMOVED:
        gst_message_parse_device_removed(message, &rawOld);
        break;
    case GST_MESSAGE_DEVICE_CHANGED:
        gst_message_parse_device_changed(message, &raw, &rawOld);
        break;
    default:
        return GST_BUS_DROP;
    }
    const GstRef<GstDevice> device = GstRef<GstDevice>::adopt(raw);
    const GstRef<GstDevice> old = GstRef<GstDevice>::adopt(rawOld);
    const std::optional<OutputDevice> now = outputOf(device.get());
    const std::optional<OutputDevice> before = outputOf(old.get());
    if (!now && !before)
        return GST_BUS_DROP;
    // A change alone does not make the list known: those of the provider's start arrive one by
    // one, before the whole list is read.
    tag.shared->post(tag.serial, false, [&]() -> Edit {
        return [now, before](DeviceList& list) {
            if (now)
                putDevice(list, *now, before ? before->name : now->name);
            else
                removeNamed(list, before->name);
        };
    });
    return GST_BUS_DROP;
}

// Connects to the sound server, which may take for ever where it is stopped: never on the GUI
// thread. Null where there is no server (or no provider for it).
GstRef<GstDeviceProvider> startProvider(const std::shared_ptr<Shared>& shared,
                                        std::uint64_t serial) {
    if (!ensureGstInitialized())
        return {};
    GstRef<GstDeviceProvider> provider = GstRef<GstDeviceProvider>::adopt(
        gst_device_provider_factory_get_by_name("pulsedeviceprovider"));
    if (!provider)
        return {};
    const GstRef<GstBus> bus = GstRef<GstBus>::adopt(gst_device_provider_get_bus(provider.get()));
    if (!bus)
        return {};
    gst_bus_set_sync_handler(bus.get(), onProviderMessage, new BusTag{shared, serial},
                             deleteBusTag);
    if (!gst_device_provider_start(provider.get())) {
        gst_bus_set_sync_handler(bus.get(), nullptr, nullptr, nullptr);
        return {};
    }
    return provider;
}

void stopProvider(GstRef<GstDeviceProvider>& provider) {
    if (!provider)
        return;
    if (const GstRef<GstBus> bus =
            GstRef<GstBus>::adopt(gst_device_provider_get_bus(provider.get())))
        gst_bus_set_sync_handler(bus.get(), nullptr, nullptr, nullptr);
    gst_device_provider_stop(provider.get());
    provider = {};
}

bool anyPresent(const std::vector<std::string>& sockets) {
    const SocketMarks marks = markSockets(sockets);
    return std::any_of(marks.begin(), marks.end(), [](const SocketMark& m) { return m.present; });
}

// The thread that talks to the server: starts the provider, and again each time the server
// comes back. A server makes its socket a moment before it answers there: a start that found
// nobody while a socket is there is tried again a few times, each wait twice the one before, as
// the engine's look at the outputs does.
void watchServer(const std::shared_ptr<Shared>& shared, const std::vector<std::string>& sockets) {
    GstRef<GstDeviceProvider> provider;
    int retries = 0;
    for (;;) {
        std::uint64_t serial = 0;
        {
            std::unique_lock lock(shared->mutex);
            const auto asked = [&] { return shared->restart || shared->quit; };
            if (retries > 0 && retries <= AudioOutputChoice::kSettleRetries)
                shared->wake.wait_for(
                    lock, AudioOutputChoice::kFirstSettleWait * (1 << (retries - 1)), asked);
            else
                shared->wake.wait(lock, asked);
            if (shared->quit)
                break;
            if (std::exchange(shared->restart, false))
                retries = 0;
            serial = ++shared->serial;
        }
        stopProvider(provider);
        // Where no server can answer, the provider's plugin and client library stay unloaded.
        if (pulseServerMayAnswer(std::getenv, sockets))
            provider = startProvider(shared, serial);
        shared->post(serial, bool(provider), [&]() -> Edit {
            return [list = provider ? sinksOf(provider.get()) : DeviceList{}](DeviceList& to) {
                to = list;
            };
        });
        retries = !provider && anyPresent(sockets) ? retries + 1 : 0;
    }
    stopProvider(provider);
    {
        std::lock_guard lock(shared->mutex);
        shared->finished = true;
    }
    shared->wake.notify_all();
}

class GstOutputDevices final : public OutputDevices {
public:
    ~GstOutputDevices() override {
        watch_.reset();
        if (!thread_.joinable())
            return;
        {
            std::lock_guard lock(shared_->mutex);
            shared_->deliver = nullptr;
            shared_->quit = true;
        }
        shared_->wake.notify_all();
        // A server that was stopped holds the thread inside the provider: it is left to it,
        // with what it shares, rather than holding up the program's end.
        std::unique_lock lock(shared_->mutex);
        if (shared_->wake.wait_for(lock, kFinishWait, [this] { return shared_->finished; })) {
            lock.unlock();
            thread_.join();
        } else {
            thread_.detach();
        }
    }

    void start() override {
        if (thread_.joinable())
            return;
        {
            std::lock_guard lock(shared_->mutex);
            shared_->deliver = [this](bool read, Edit edit) {
                QMetaObject::invokeMethod(
                    this, [this, read, edit = std::move(edit)] { take(read, edit); },
                    Qt::QueuedConnection);
            };
        }
        shared_->requestRestart();
        thread_ = std::thread(watchServer, shared_, sockets_);
        // A server that comes back (or a new one) is a new connection: the list is read anew.
        // While it is away the provider has nothing to say, and the list is empty.
        watch_ =
            std::make_unique<SoundServerWatch>(sockets_, [shared = shared_, sockets = sockets_,
                                                          marks = markSockets(sockets_)]() mutable {
                SocketMarks now = markSockets(sockets);
                if (now == marks)
                    return;
                marks = std::move(now);
                shared->requestRestart();
            });
    }
    bool known() const override { return known_; }
    QList<OutputDevice> devices() const override { return devices_; }

private:
    static constexpr std::chrono::milliseconds kFinishWait{1000};

    void take(bool read, const Edit& edit) {
        const bool wasKnown = std::exchange(known_, known_ || read);
        DeviceList list = devices_;
        edit(list);
        if (list == devices_ && wasKnown == known_)
            return;
        devices_ = std::move(list);
        Q_EMIT changed();
    }

    const std::vector<std::string> sockets_ = soundServerSockets(std::getenv);
    const std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
    bool known_ = false;
    DeviceList devices_;
    std::thread thread_;
    std::unique_ptr<SoundServerWatch> watch_; // last: gone first, as it asks the thread
};

} // namespace

std::unique_ptr<OutputDevices> createGstOutputDevices() {
    return std::make_unique<GstOutputDevices>();
}

} // namespace tunegrid
