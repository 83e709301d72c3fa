#include "playback/gst/GstRuntime.h"

#include "playback/Logging.h"

#include <cstring>
#include <mutex>

namespace tunegrid {

bool ensureGstInitialized() {
    static std::once_flag once;
    static bool ok = false;
    std::call_once(once, [] {
        GError* raw = nullptr;
        ok = gst_init_check(nullptr, nullptr, &raw);
        const GErrorPtr error(raw); // the service answers with MediaUnavailable from now on
        if (!ok)
            qCWarning(lcPlayback, "GStreamer cannot be started: %s",
                      error ? error->message : "no reason given");
    });
    return ok;
}

namespace {

GstPadProbeReturn onFirstSinkBuffer(GstPad*, GstPadProbeInfo*, gpointer data) {
    const auto* options = static_cast<const GstServiceOptions*>(data);
    options->onFirstBufferAtSink();
    return GST_PAD_PROBE_REMOVE;
}

GstPadProbeReturn onFirstSourceBuffer(GstPad*, GstPadProbeInfo*, gpointer data) {
    const auto* options = static_cast<const GstServiceOptions*>(data);
    g_usleep(gulong(options->sourceStallMs) * 1000);
    return GST_PAD_PROBE_REMOVE;
}

void onSourceSetup(GstElement*, GstElement* source, gpointer data) {
    GstRef<GstPad> pad = GstRef<GstPad>::adopt(gst_element_get_static_pad(source, "src"));
    if (pad)
        gst_pad_add_probe(pad.get(), GST_PAD_PROBE_TYPE_BUFFER, onFirstSourceBuffer, data, nullptr);
}

} // namespace

GstRuntime::SinkKind GstRuntime::probeAudioSink() {
    // The automatic sink tries each sound output in turn and, when none opens, puts a silent
    // stand-in in its place. Learn which once, by opening it as a pipeline would.
    GstRef<GstElement> probe =
        GstRef<GstElement>::sink(gst_element_factory_make("autoaudiosink", nullptr));
    if (!probe)
        return SinkKind::Silent;
    SinkKind kind = SinkKind::Silent;
    if (gst_element_set_state(probe.get(), GST_STATE_READY) != GST_STATE_CHANGE_FAILURE &&
        GST_IS_CHILD_PROXY(probe.get()) &&
        gst_child_proxy_get_children_count(GST_CHILD_PROXY(probe.get())) > 0) {
        GObjectPtr child(gst_child_proxy_get_child_by_index(GST_CHILD_PROXY(probe.get()), 0));
        if (child && GST_IS_ELEMENT(child.get())) {
            GstElementFactory* factory = gst_element_get_factory(GST_ELEMENT(child.get()));
            const char* name = factory ? GST_OBJECT_NAME(factory) : nullptr;
            if (name && std::strcmp(name, "fakesink") != 0 &&
                std::strcmp(name, "fakeaudiosink") != 0)
                kind = SinkKind::Automatic;
        }
    }
    gst_element_set_state(probe.get(), GST_STATE_NULL);
    return kind;
}

GstRuntime::SinkKind GstRuntime::audioSinkKind() {
    static std::once_flag once;
    static SinkKind kind = SinkKind::Silent;
    std::call_once(once, [] { kind = probeAudioSink(); });
    return kind;
}

GstRef<GstElement> GstRuntime::makeAudioSink() {
    if (audioSinkKind() == SinkKind::Automatic)
        return GstRef<GstElement>::sink(gst_element_factory_make("autoaudiosink", nullptr));
    // No sound output here. Without one, a sink that keeps to the clock still lets a track last
    // as long as it sounds, and the automatic sink is not asked again (each of its attempts
    // costs time and makes the sound libraries complain on the console).
    GstRef<GstElement> silent =
        GstRef<GstElement>::sink(gst_element_factory_make("fakesink", nullptr));
    if (silent)
        g_object_set(silent.get(), "sync", TRUE, nullptr);
    return silent;
}

void GstRuntime::startPipeline(GstElement* pipeline) {
    GstRef<GstElement> sink = makeAudioSink();
    if (sink) {
        if (options_.onFirstBufferAtSink) {
            GstRef<GstPad> pad =
                GstRef<GstPad>::adopt(gst_element_get_static_pad(sink.get(), "sink"));
            if (pad)
                gst_pad_add_probe(pad.get(), GST_PAD_PROBE_TYPE_BUFFER, onFirstSinkBuffer,
                                  const_cast<GstServiceOptions*>(&options_), nullptr);
        }
        g_object_set(pipeline, "audio-sink", sink.get(), nullptr);
    }
    if (options_.sourceStallMs > 0)
        g_signal_connect(pipeline, "source-setup", G_CALLBACK(onSourceSetup),
                         const_cast<GstServiceOptions*>(&options_));
    // Prerolls on its own threads; errors and the end of preroll arrive on the bus.
    gst_element_set_state(pipeline, GST_STATE_PAUSED);
}

} // namespace tunegrid
