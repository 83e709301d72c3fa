#include "playback/gst/GstPlayer.h"

#include "playback/BlankFreePath.h"
#include "playback/Logging.h"

#include <QByteArray>
#include <QUrl>

#include <deque>

namespace tunegrid {

namespace {

constexpr const char* kResetMarker = "tunegrid-reset";
constexpr const char* kHanded = "tunegrid-handed";
// playbin flags: audio, software volume. Video and subtitle streams are left alone.
constexpr int kPlayFlagsAudioOnly = 0x02 | 0x10;

} // namespace

// The messages that matter, taken off the bus as they are posted; the GUI thread is told only
// once the message is here, so the word never arrives ahead of what it is about.
struct GstPlayerInbox {
    std::mutex mutex;
    std::deque<GstMessagePtr> messages;
    std::shared_ptr<GstHandOver> handOver;

    GstMessagePtr take() {
        std::lock_guard lock(mutex);
        if (messages.empty())
            return nullptr;
        GstMessagePtr m = std::move(messages.front());
        messages.pop_front();
        return m;
    }
};

namespace {

using Inbox = std::shared_ptr<GstPlayerInbox>;

void deleteInbox(gpointer data) {
    delete static_cast<Inbox*>(data);
}

void deleteHandOver(gpointer data, GClosure*) {
    delete static_cast<std::shared_ptr<GstHandOver>*>(data);
}

void notify(GstHandOver& handOver) {
    std::lock_guard lock(handOver.mutex);
    if (handOver.notify)
        handOver.notify();
}

// Every message is taken off the bus here; those that do not matter are released at once, which
// keeps the bus from growing while nobody asks (a device that has ended may stay open for hours).
// Kept, each one would hold a reference to the element that posted it.
GstBusSyncReply takeRelevant(GstBus*, GstMessage* message, gpointer data) {
    GstMessagePtr owned(message);
    bool tell = false;
    switch (GST_MESSAGE_TYPE(message)) {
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
            notify(*inbox.handOver);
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
    QString next;
    {
        // Handed over once: a short file must not go on into itself before the queue moves on.
        std::lock_guard lock(handOver.mutex);
        next = std::exchange(handOver.next, QString());
    }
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

std::unique_ptr<GstPlayer> GstPlayer::create(GstRuntime& runtime,
                                             std::shared_ptr<GstHandOver> handOver) {
    GstRef<GstElement> pipeline =
        GstRef<GstElement>::sink(gst_element_factory_make("playbin", nullptr));
    if (!pipeline)
        return nullptr;
    GstRef<GstBus> bus = GstRef<GstBus>::adopt(gst_element_get_bus(pipeline.get()));
    if (!bus)
        return nullptr;
    auto inbox = std::make_shared<GstPlayerInbox>();
    inbox->handOver = handOver;
    gst_bus_set_sync_handler(bus.get(), takeRelevant, new Inbox(inbox), deleteInbox);
    g_object_set(pipeline.get(), "flags", kPlayFlagsAudioOnly, nullptr);
    g_signal_connect_data(pipeline.get(), "about-to-finish", G_CALLBACK(onAboutToFinish),
                          new std::shared_ptr<GstHandOver>(std::move(handOver)), deleteHandOver,
                          GConnectFlags(0));
    std::unique_ptr<GstPlayer> player(new GstPlayer(runtime, std::move(pipeline), std::move(bus)));
    player->inbox_ = std::move(inbox);
    return player;
}

GstPlayer::GstPlayer(GstRuntime& runtime, GstRef<GstElement> pipeline, GstRef<GstBus> bus)
    : runtime_(runtime), tag_(runtime.newTag()), releaseTag_(runtime.newTag()),
      pipeline_(std::move(pipeline)), bus_(std::move(bus)) {}

GstPlayer::~GstPlayer() {
    runtime_.cancel(tag_);
    runtime_.cancel(releaseTag_);
    {
        std::lock_guard lock(inbox_->mutex);
        inbox_->messages.clear();
    }
    runtime_.post([&runtime = runtime_, pipeline = std::move(pipeline_)] {
        runtime.setState(pipeline.get(), GST_STATE_NULL);
    });
}

void GstPlayer::post(std::function<void(GstRuntime&, GstElement*)> job, GstWorker::Tag tag) {
    runtime_.post([&runtime = runtime_, pipeline = pipeline_,
                   job = std::move(job)] { job(runtime, pipeline.get()); },
                  tag);
}

int GstPlayer::postMarker(GstWorker::Tag tag) {
    const int marker = ++lastMarker_;
    post(
        [marker](GstRuntime&, GstElement* p) {
            gst_element_post_message(
                p, gst_message_new_application(
                       GST_OBJECT(p),
                       gst_structure_new(kResetMarker, "marker", G_TYPE_INT, marker, nullptr)));
        },
        tag);
    return marker;
}

void GstPlayer::reset(GstState target) {
    runtime_.cancel(releaseTag_);
    const GstState from = std::exchange(errorSeen_, false) ? GST_STATE_NULL : GST_STATE_READY;
    post(
        [from](GstRuntime& r, GstElement* p) {
            r.setState(p, from);
            // The bus takes no message in NULL: the marker is posted from READY.
            if (from == GST_STATE_NULL)
                r.setState(p, GST_STATE_READY);
        },
        tag_);
    awaitedMarker_ = postMarker(tag_);
    handed_.clear();
    carried_.clear();
    post(
        [uri = uri_.toUtf8(), target](GstRuntime& r, GstElement* p) {
            g_object_set(p, "uri", uri.constData(), nullptr);
            r.startPipeline(p, target);
        },
        tag_);
}

void GstPlayer::releaseOutput() {
    runtime_.cancel(releaseTag_);
    post([](GstRuntime& r, GstElement* p) { r.setState(p, GST_STATE_READY); }, releaseTag_);
    awaitedMarker_ = postMarker(releaseTag_);
    handed_.clear();
    carried_.clear();
}

void GstPlayer::load(const QString& uri) {
    drain();
    loaded_ = true;
    failed_ = false;
    uri_ = uri;
    tag_ = runtime_.newTag();
    if (!carried_.isEmpty() && carried_ == uri) {
        carried_.clear();
        started_ = true;
        mode_ = Mode::Playing;
        return;
    }
    started_ = false;
    mode_ = Mode::NotReady;
    reset(GST_STATE_PAUSED);
}

void GstPlayer::warm(const QString& uri) {
    constexpr GstClockTime kPrerollWait = 5 * GST_SECOND;
    post(
        [uri = uri.toUtf8()](GstRuntime& r, GstElement* p) {
            // Muted, it runs for a moment as a click's track would, so that the threads and
            // the clock of a running pipeline are made once here too; nothing is heard.
            g_object_set(p, "uri", uri.constData(), "mute", TRUE, nullptr);
            r.startPipeline(p, GST_STATE_PAUSED);
            gst_element_get_state(p, nullptr, nullptr, kPrerollWait);
            r.setState(p, GST_STATE_PLAYING);
            gst_element_get_state(p, nullptr, nullptr, kPrerollWait);
            r.setState(p, GST_STATE_READY);
            g_object_set(p, "mute", FALSE, nullptr);
        },
        releaseTag_);
    awaitedMarker_ = postMarker(releaseTag_);
}

void GstPlayer::unload() {
    drain();
    // Whatever of the device's work has not begun is taken back: while a hung sound server holds
    // the worker, the clicks in the meantime do not pile up.
    runtime_.cancel(tag_);
    loaded_ = false;
    mode_ = Mode::NotReady;
    if (carried_.isEmpty())
        releaseOutput();
}

void GstPlayer::releaseCarried() {
    if (!loaded_ && !carried_.isEmpty())
        releaseOutput();
}

bool GstPlayer::drain() {
    while (GstMessagePtr message = inbox_->take())
        handleMessage(message.get());
    return !failed_;
}

void GstPlayer::handleMessage(GstMessage* message) {
    const bool current = awaitedMarker_ == 0;
    switch (GST_MESSAGE_TYPE(message)) {
    case GST_MESSAGE_APPLICATION: {
        const GstStructure* s = gst_message_get_structure(message);
        int marker = 0;
        if (s && gst_structure_has_name(s, kResetMarker) &&
            gst_structure_get_int(s, "marker", &marker) && marker == awaitedMarker_)
            awaitedMarker_ = 0;
        else if (current && s && gst_structure_has_name(s, kHanded))
            handed_ = QString::fromUtf8(gst_structure_get_string(s, "uri"));
        break;
    }
    case GST_MESSAGE_STREAM_START:
        // The handed file reached the output: the loaded track has run out.
        if (current && !handed_.isEmpty()) {
            carried_ = std::exchange(handed_, QString());
            if (mode_ == Mode::Playing)
                mode_ = Mode::Stopped;
        }
        break;
    case GST_MESSAGE_ERROR:
        if (!current)
            break;
        errorSeen_ = true;
        // The first error is the cause; what the other elements report after it follows
        // from it.
        if (loaded_ && !failed_) {
            failed_ = true;
            reportError(message);
        }
        if (!loaded_)
            releaseOutput();
        break;
    case GST_MESSAGE_EOS:
        if (!current)
            break;
        // Left PLAYING, the stream would stay open and running on the sound server until the
        // next track, and the output could never suspend.
        if (mode_ == Mode::Playing || !carried_.isEmpty()) {
            if (mode_ == Mode::Playing)
                mode_ = Mode::Stopped;
            releaseOutput();
        }
        break;
    case GST_MESSAGE_ASYNC_DONE:
        if (current && GST_MESSAGE_SRC(message) == GST_OBJECT(pipeline_.get()) &&
            mode_ == Mode::NotReady && loaded_)
            mode_ = Mode::Stopped;
        break;
    default:
        break;
    }
}

void GstPlayer::reportError(GstMessage* message) const {
    GError* raw = nullptr;
    gchar* rawDetails = nullptr;
    gst_message_parse_error(message, &raw, &rawDetails);
    const GErrorPtr error(raw);
    const GOwned<gchar, g_free> details(rawDetails);
    qCWarning(lcPlayback, "%s cannot be played: %s", qUtf8Printable(uri_),
              error ? error->message : "an error without words");
    if (details)
        qCDebug(lcPlayback, "%s", details.get());
}

void GstPlayer::play() {
    if (mode_ == Mode::Playing)
        return;
    if (!started_ && carried_.isEmpty()) {
        started_ = true;
        post([](GstRuntime& r, GstElement* p) { r.setState(p, GST_STATE_PLAYING); }, tag_);
    } else {
        // Back to the start: READY ends the streaming threads and rewinds the source.
        started_ = true;
        reset(GST_STATE_PLAYING);
    }
    mode_ = Mode::Playing;
}

void GstPlayer::stop() {
    // Once the stream went on to the next file, that one is no longer this device's to stop.
    if (started_ && carried_.isEmpty())
        releaseOutput();
    if (mode_ == Mode::Playing)
        mode_ = Mode::Stopped;
}

QString GstPlayer::modeWord(Mode mode) {
    switch (mode) {
    case Mode::Playing:
        return QStringLiteral("playing");
    case Mode::Stopped:
        return QStringLiteral("stopped");
    case Mode::NotReady:
        break;
    }
    return QStringLiteral("not ready");
}

} // namespace tunegrid
