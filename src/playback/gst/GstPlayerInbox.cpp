#include "playback/gst/GstPlayerInbox.h"

#include "playback/BlankFreePath.h"
#include "playback/gst/GstRuntime.h"

#include <QByteArray>
#include <QUrl>

#include <atomic>
#include <deque>

namespace tunegrid {

struct GstPlayerInbox {
    std::mutex mutex;
    std::deque<GstMessagePtr> messages;
    std::shared_ptr<GstHandOver> handOver;
    std::atomic<bool> heard{false};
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

void deleteInboxClosure(gpointer data, GClosure*) {
    delete static_cast<Inbox*>(data);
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

// What the next file needs, from being handed over to its first sound at the output, with room
// for a busy machine.
constexpr std::chrono::milliseconds kNextFileStarts{300};
constexpr std::chrono::milliseconds kLongestWaitForNext{3000};
constexpr std::chrono::milliseconds kLookAgainAfter{20};
constexpr int kMostLooksStandingStill = 5;

// What is left to hear of the track in the output; nothing while the output cannot tell.
std::optional<std::chrono::milliseconds> leftToHear(GstElement* playbin) {
    const GstRef<GstElement> output = GstRuntime::outputOf(playbin);
    gint64 position = -1, length = -1;
    if (!output || !gst_element_query_position(output.get(), GST_FORMAT_TIME, &position) ||
        !gst_element_query_duration(output.get(), GST_FORMAT_TIME, &length) || position < 0 ||
        length < 0)
        return std::nullopt;
    return std::chrono::milliseconds(std::max<gint64>(length - position, 0) / GST_MSECOND);
}

bool playing(GstElement* element) {
    GST_OBJECT_LOCK(element);
    const bool playing = GST_STATE(element) == GST_STATE_PLAYING;
    GST_OBJECT_UNLOCK(element);
    return playing;
}

// The framework reads a file up to a second ahead of the output, so a short track is read
// through before anyone could queue a track behind it, and so is a long one in its last second.
// While the track is heard and enough of it is left to hear, the stream waits here for the next
// file to be named, so that one follows with no gap too. A short track can be read through
// before the output has started, when the output cannot yet tell how much is left.
void awaitNaming(GstElement* playbin, GstPlayerInbox& inbox, std::unique_lock<std::mutex>& lock) {
    GstHandOver& handOver = *inbox.handOver;
    const auto named = [&] { return !handOver.next.isEmpty() || !inbox.heard; };
    const auto until = Clock::now() + kLongestWaitForNext;
    std::optional<std::chrono::milliseconds> before;
    int standingStill = 0;
    while (!named() && Clock::now() < until) {
        // The output is asked without the mutex: the GUI thread takes it to name a file.
        lock.unlock();
        const std::optional<std::chrono::milliseconds> left = leftToHear(playbin);
        const bool started = playing(playbin);
        lock.lock();
        if (left ? *left <= kNextFileStarts : started)
            return;
        // An output that plays on has less left from look to look; one that stands still for a
        // while may be waiting on this very thread for more of the track, and must have it.
        standingStill = started && left && before && *left >= *before ? standingStill + 1 : 0;
        if (standingStill >= kMostLooksStandingStill)
            return;
        before = left;
        handOver.changed.wait_for(lock, kLookAgainAfter, named);
    }
}

// On a streaming thread, as the loaded file runs out: the next file goes on in the same stream.
// Not on a silent stand-in when a sound output has come up meanwhile: the next file then opens
// anew, on that output. A file that is clearly no music is not handed over: it fails at its
// open, as it always did.
void onAboutToFinish(GstElement* playbin, gpointer data) {
    GstPlayerInbox& inbox = **static_cast<Inbox*>(data);
    GstHandOver& handOver = *inbox.handOver;
    QString next;
    {
        std::unique_lock lock(handOver.mutex);
        if (inbox.heard && GstRuntime::fittedOutputIsCurrent(playbin))
            awaitNaming(playbin, inbox, lock);
        // Handed over once: a short file must not go on into itself before the queue moves on.
        next = std::exchange(handOver.next, QString());
    }
    if (!GstRuntime::fittedOutputIsCurrent(playbin))
        return;
    const QString path = QUrl(next).toLocalFile();
    if (next.isEmpty() || !isReadableRegularFile(path) || !looksPlayable(path))
        return;
    const QByteArray uri = next.toUtf8();
    gst_element_post_message(
        playbin, gst_message_new_application(
                     GST_OBJECT(playbin),
                     gst_structure_new(kHanded, "uri", G_TYPE_STRING, uri.constData(), nullptr)));
    g_object_set(playbin, "uri", uri.constData(), nullptr);
}

} // namespace

void GstHandOver::tell() {
    std::lock_guard lock(mutex);
    if (notify)
        notify();
}

void GstHandOver::name(const QString& uri) {
    {
        std::lock_guard lock(mutex);
        next = uri;
    }
    changed.notify_all();
}

void GstHandOver::wake() {
    // Through the mutex: a stream about to wait has then either seen the change or waits already.
    { std::lock_guard lock(mutex); }
    changed.notify_all();
}

std::shared_ptr<GstPlayerInbox> attachInbox(GstElement* pipeline, GstBus* bus,
                                            std::shared_ptr<GstHandOver> handOver) {
    auto inbox = std::make_shared<GstPlayerInbox>();
    inbox->handOver = handOver;
    gst_bus_set_sync_handler(bus, takeRelevant, new Inbox(inbox), deleteInbox);
    g_signal_connect_data(pipeline, "about-to-finish", G_CALLBACK(onAboutToFinish),
                          new Inbox(inbox), deleteInboxClosure, GConnectFlags(0));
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

void setHeard(GstPlayerInbox& inbox, bool heard) {
    if (inbox.heard.exchange(heard) && !heard)
        inbox.handOver->wake();
}

std::optional<StereoLevel> levelsSince(GstPlayerInbox& inbox, Clock::time_point since) {
    const Clock::time_point now = Clock::now();
    std::lock_guard lock(inbox.mutex);
    if (inbox.levelAt < since || now - inbox.levelAt > kLevelsFresh)
        return std::nullopt;
    return inbox.level;
}

} // namespace tunegrid
