#include "playback/gst/GstPlayerInbox.h"

#include "playback/BlankFreePath.h"
#include "playback/gst/GstRuntime.h"

#include <QByteArray>
#include <QUrl>

#include <deque>

namespace tunegrid {

struct GstPlayerInbox {
    std::mutex mutex;
    std::deque<GstMessagePtr> messages;
    std::shared_ptr<GstHandOver> handOver;
    StereoLevel level;
    std::chrono::steady_clock::time_point levelAt;
};

namespace {

using Clock = std::chrono::steady_clock;
// The output's level element measures about 20 times a second; a reading older than a few of
// those is of a stream that no longer flows.
constexpr auto kLevelsFresh = std::chrono::milliseconds(300);

using Inbox = std::shared_ptr<GstPlayerInbox>;

void deleteInbox(gpointer data) {
    delete static_cast<Inbox*>(data);
}

void deleteHandOver(gpointer data, GClosure*) {
    delete static_cast<std::shared_ptr<GstHandOver>*>(data);
}

// The root mean square of each channel over the last interval, as a VU meter shows it (a peak
// reading would jump at every drum beat). A stream of one channel gives both sides.
void takeLevel(GstPlayerInbox& inbox, const GstStructure* s) {
    const GValue* rms = gst_structure_get_value(s, "rms");
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    if (!rms || !G_VALUE_HOLDS(rms, g_value_array_get_type()))
        return;
    const auto* values = static_cast<const GValueArray*>(g_value_get_boxed(rms));
    G_GNUC_END_IGNORE_DEPRECATIONS
    if (!values || values->n_values == 0 || !G_VALUE_HOLDS_DOUBLE(&values->values[0]))
        return;
    StereoLevel level;
    level.leftDb = g_value_get_double(&values->values[0]);
    level.rightDb = level.leftDb;
    if (values->n_values > 1 && G_VALUE_HOLDS_DOUBLE(&values->values[1]))
        level.rightDb = g_value_get_double(&values->values[1]);
    const Clock::time_point now = Clock::now();
    std::lock_guard lock(inbox.mutex);
    inbox.level = level;
    inbox.levelAt = now;
}

// Every message is taken off the bus here; those that do not matter are released at once, which
// keeps the bus from growing while nobody asks (a device that has ended may stay open for hours).
// Kept, each one would hold a reference to the element that posted it.
GstBusSyncReply takeRelevant(GstBus*, GstMessage* message, gpointer data) {
    GstMessagePtr owned(message);
    bool tell = false;
    switch (GST_MESSAGE_TYPE(message)) {
    case GST_MESSAGE_ELEMENT:
        if (const GstStructure* s = gst_message_get_structure(message);
            s && gst_structure_has_name(s, "level"))
            takeLevel(**static_cast<Inbox*>(data), s);
        break;
    case GST_MESSAGE_STATE_CHANGED:
        // A file's end held for the next one waits for the pipeline to play, or to be stopped:
        // it looks again at once (the outputs change first, long before the decoders do).
        (**static_cast<Inbox*>(data)).handOver->named.notify_all();
        break;
    case GST_MESSAGE_ERROR:
    case GST_MESSAGE_EOS:
    case GST_MESSAGE_STREAM_START:
        tell = true;
        [[fallthrough]];
    case GST_MESSAGE_ASYNC_DONE:
    case GST_MESSAGE_APPLICATION: {
        GstPlayerInbox& inbox = **static_cast<Inbox*>(data);
        {
            std::lock_guard lock(inbox.mutex);
            inbox.messages.push_back(std::move(owned));
        }
        if (tell)
            inbox.handOver->tell();
        break;
    }
    default:
        break;
    }
    return GST_BUS_DROP;
}

// On a streaming thread, as the loaded file runs out: the next file goes on in the same stream.
// A file that is clearly no music is not handed over: it fails at its open, as it always did.
void onAboutToFinish(GstElement* playbin, gpointer data) {
    GstHandOver& handOver = **static_cast<std::shared_ptr<GstHandOver>*>(data);
    // A pipeline on its way down (a stop, a close) takes nothing: the next file brought up now
    // would start its decoding inside that state change. The file stays named for the track
    // that is heard.
    GST_OBJECT_LOCK(playbin);
    const bool leaving = GST_STATE_TARGET(playbin) < GST_STATE_PAUSED;
    GST_OBJECT_UNLOCK(playbin);
    if (leaving)
        return;
    // An output opened before the sound server came or went (the silent stand-in, or a server
    // since gone) is no stream to go on in: the next file opens an output of its own once this
    // one ends, and stays named for it.
    if (!GstRuntime::outputCurrent(playbin))
        return;
    QString next;
    {
        std::lock_guard lock(handOver.mutex);
        if (!handOver.canHand())
            return;
        next = handOver.next;
    }
    const QString path = QUrl(next).toLocalFile();
    if (!isReadableRegularFile(path) || !looksPlayable(path))
        return;
    {
        // The queue may have moved on while the file was looked at.
        std::lock_guard lock(handOver.mutex);
        if (!handOver.canHand() || handOver.next != next)
            return;
        handOver.taken = std::make_shared<GstHandedFile>(next);
    }
    const QByteArray uri = next.toUtf8();
    gst_element_post_message(
        playbin, gst_message_new_application(
                     GST_OBJECT(playbin),
                     gst_structure_new(kHanded, "uri", G_TYPE_STRING, uri.constData(), nullptr)));
    g_object_set(playbin, "uri", uri.constData(), nullptr);
}

} // namespace

std::shared_ptr<GstHandedFile> GstHandOver::name(const QString& uri) {
    next = uri;
    if (!taken || taken->uri == uri)
        return nullptr;
    taken->drop();
    unwanted = std::exchange(taken, nullptr);
    return unwanted;
}

void GstHandOver::opened(const QString& uri) {
    // The device now owns the stream; what follows it is named anew by the queue.
    if (taken && taken->uri == uri)
        taken.reset();
    if (unwanted && unwanted->uri == uri)
        unwanted.reset();
    if (next == uri)
        next.clear();
}

std::shared_ptr<GstHandedFile> GstHandOver::claim(const QString& uri) {
    for (const auto& handed : {taken, unwanted})
        if (handed && handed->uri == uri && !handed->claimed.exchange(true))
            return handed;
    return nullptr;
}

void GstHandOver::tell() {
    std::lock_guard lock(mutex);
    if (notify)
        notify();
}

std::shared_ptr<GstPlayerInbox> attachInbox(GstElement* pipeline, GstBus* bus,
                                            std::shared_ptr<GstHandOver> handOver) {
    auto inbox = std::make_shared<GstPlayerInbox>();
    inbox->handOver = handOver;
    gst_bus_set_sync_handler(bus, takeRelevant, new Inbox(inbox), deleteInbox);
    g_signal_connect_data(pipeline, "about-to-finish", G_CALLBACK(onAboutToFinish),
                          new std::shared_ptr<GstHandOver>(std::move(handOver)), deleteHandOver,
                          GConnectFlags(0));
    return inbox;
}

void drainInbox(GstPlayerInbox& inbox, const std::function<void(GstMessage*)>& handle) {
    for (;;) {
        GstMessagePtr message;
        {
            std::lock_guard lock(inbox.mutex);
            if (inbox.messages.empty())
                return;
            message = std::move(inbox.messages.front());
            inbox.messages.pop_front();
        }
        handle(message.get());
    }
}

void clearInbox(GstPlayerInbox& inbox) {
    std::lock_guard lock(inbox.mutex);
    inbox.messages.clear();
}

void tellFromInbox(GstPlayerInbox& inbox) {
    inbox.handOver->tell();
}

std::optional<StereoLevel> levelsSince(GstPlayerInbox& inbox, Clock::time_point since) {
    const Clock::time_point now = Clock::now();
    std::lock_guard lock(inbox.mutex);
    if (inbox.levelAt < since || now - inbox.levelAt > kLevelsFresh)
        return std::nullopt;
    return inbox.level;
}

} // namespace tunegrid
