#include "playback/gst/GstPlayer.h"

#include "playback/Logging.h"

#include <QByteArray>

namespace tunegrid {

namespace {

constexpr const char* kRewindMarker = "tunegrid-rewound";
// playbin flags: audio, software volume. Video and subtitle streams are left alone.
constexpr int kPlayFlagsAudioOnly = 0x02 | 0x10;

// Only these messages matter; dropping the rest as they are posted keeps the bus from growing
// while nobody asks (a device that has ended may stay open for hours).
GstBusSyncReply keepRelevant(GstBus*, GstMessage* message, gpointer) {
    switch (GST_MESSAGE_TYPE(message)) {
    case GST_MESSAGE_ERROR:
    case GST_MESSAGE_EOS:
    case GST_MESSAGE_ASYNC_DONE:
    case GST_MESSAGE_APPLICATION:
        return GST_BUS_PASS;
    default: {
        // A dropped message is ours to release: the bus does not. Kept, each one would hold a
        // reference to the element that posted it, and so the whole pipeline and its bus.
        GstMessagePtr dropped(message);
        return GST_BUS_DROP;
    }
    }
}

} // namespace

std::unique_ptr<GstPlayer> GstPlayer::open(const QString& uri, GstRuntime& runtime) {
    GstRef<GstElement> pipeline =
        GstRef<GstElement>::sink(gst_element_factory_make("playbin", nullptr));
    if (!pipeline)
        return nullptr;
    GstRef<GstBus> bus = GstRef<GstBus>::adopt(gst_element_get_bus(pipeline.get()));
    if (!bus)
        return nullptr;
    gst_bus_set_sync_handler(bus.get(), keepRelevant, nullptr, nullptr);
    const QByteArray uriBytes = uri.toUtf8();
    g_object_set(pipeline.get(), "uri", uriBytes.constData(), "flags", kPlayFlagsAudioOnly,
                 nullptr);
    std::unique_ptr<GstPlayer> player(
        new GstPlayer(uri, runtime, std::move(pipeline), std::move(bus)));
    player->post([](GstRuntime& r, GstElement* p) { r.startPipeline(p); });
    return player;
}

GstPlayer::GstPlayer(const QString& uri, GstRuntime& runtime, GstRef<GstElement> pipeline,
                     GstRef<GstBus> bus)
    : uri_(uri), runtime_(runtime), tag_(runtime.newTag()), pipeline_(std::move(pipeline)),
      bus_(std::move(bus)) {}

GstPlayer::~GstPlayer() {
    // What the worker has not begun is taken back. When that is all there was, the pipeline never
    // left NULL and has no thread of its own: it goes here and now, together with its bus and
    // descriptors, however long the worker stays held up (by a hung sound server, say).
    if (runtime_.cancel(tag_) == posted_)
        return;
    runtime_.post([&runtime = runtime_, pipeline = std::move(pipeline_)] {
        runtime.setState(pipeline.get(), GST_STATE_NULL);
    });
}

void GstPlayer::post(std::function<void(GstRuntime&, GstElement*)> job) {
    ++posted_;
    runtime_.post([&runtime = runtime_, pipeline = pipeline_,
                   job = std::move(job)] { job(runtime, pipeline.get()); },
                  tag_);
}

void GstPlayer::releaseOutput() {
    post([](GstRuntime& r, GstElement* p) { r.setState(p, GST_STATE_READY); });
}

bool GstPlayer::drain() {
    while (GstMessagePtr message{gst_bus_pop(bus_.get())}) {
        switch (GST_MESSAGE_TYPE(message.get())) {
        case GST_MESSAGE_APPLICATION: {
            const GstStructure* s = gst_message_get_structure(message.get());
            int marker = 0;
            if (s && gst_structure_has_name(s, kRewindMarker) &&
                gst_structure_get_int(s, "marker", &marker) && marker == awaitedMarker_)
                awaitedMarker_ = 0;
            break;
        }
        case GST_MESSAGE_ERROR:
            // The first error is the cause; what the other elements report after it follows
            // from it.
            if (awaitedMarker_ == 0 && !failed_) {
                failed_ = true;
                reportError(message.get());
            }
            break;
        case GST_MESSAGE_EOS:
            if (awaitedMarker_ == 0 && mode_ == Mode::Playing) {
                mode_ = Mode::Stopped;
                // Left PLAYING, the stream would stay open and running on the sound server
                // until the next track, and the output could never suspend.
                releaseOutput();
            }
            break;
        case GST_MESSAGE_ASYNC_DONE:
            if (GST_MESSAGE_SRC(message.get()) == GST_OBJECT(pipeline_.get()) &&
                mode_ == Mode::NotReady)
                mode_ = Mode::Stopped;
            break;
        default:
            break;
        }
    }
    return !failed_;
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
    if (!started_) {
        started_ = true;
        post([](GstRuntime& r, GstElement* p) { r.setState(p, GST_STATE_PLAYING); });
    } else {
        // Back to the start: READY ends the streaming threads and rewinds the source.
        awaitedMarker_ = ++lastMarker_;
        post([bus = bus_, marker = awaitedMarker_](GstRuntime& r, GstElement* p) {
            r.setState(p, GST_STATE_READY);
            gst_bus_post(bus.get(),
                         gst_message_new_application(
                             GST_OBJECT(p), gst_structure_new(kRewindMarker, "marker", G_TYPE_INT,
                                                              marker, nullptr)));
            r.setState(p, GST_STATE_PLAYING);
        });
    }
    mode_ = Mode::Playing;
}

void GstPlayer::stop() {
    if (started_)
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
