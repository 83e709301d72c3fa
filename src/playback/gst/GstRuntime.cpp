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

using namespace std::chrono_literals;

// The outputs of the machine are the same for every service of the process.
struct SinkChoice {
    std::mutex mutex;   // guards `choice`; held only to read or record it
    std::mutex looking; // one look at the outputs at a time
    AudioOutputChoice choice{3s};
};

SinkChoice& sinkChoice() {
    static SinkChoice shared;
    return shared;
}

AudioOutputChoice::Kind currentKind() {
    SinkChoice& s = sinkChoice();
    std::lock_guard lock(s.mutex);
    return s.choice.kind();
}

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

GstRuntime::GstRuntime(GstServiceOptions options)
    : options_(std::move(options)), watch_(nextLookAt, [] { look(false); }) {}

GstRuntime::SinkKind GstRuntime::probeAudioSink() {
    // The automatic sink tries each sound output in turn and, when none opens, puts a silent
    // stand-in in its place. Learn which, by opening it as a pipeline would.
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

std::optional<AudioOutputWatch::Clock::time_point> GstRuntime::nextLookAt() {
    SinkChoice& s = sinkChoice();
    std::lock_guard lock(s.mutex);
    return s.choice.nextLookAt();
}

void GstRuntime::look(bool onlyIfUnknown) {
    SinkChoice& s = sinkChoice();
    std::lock_guard looking(s.looking);
    // Another thread may have looked while this one waited for its turn.
    if (onlyIfUnknown && currentKind() != SinkKind::Unknown)
        return;
    const SinkKind found = probeAudioSink();
    std::lock_guard lock(s.mutex);
    s.choice.looked(found, AudioOutputChoice::Clock::now());
}

GstRuntime::SinkKind GstRuntime::audioSinkKind() {
    if (currentKind() == SinkKind::Unknown)
        look(true);
    return currentKind() == SinkKind::Automatic ? SinkKind::Automatic : SinkKind::Silent;
}

GstRef<GstElement> GstRuntime::sinkOfKind(SinkKind kind) {
    if (kind == SinkKind::Automatic)
        return GstRef<GstElement>::sink(gst_element_factory_make("autoaudiosink", nullptr));
    // No sound output here. Without one, a sink that keeps to the clock still lets a track last
    // as long as it sounds, and the automatic sink is not asked for every track (each of its
    // attempts costs time and makes the sound libraries complain on the console).
    GstRef<GstElement> silent =
        GstRef<GstElement>::sink(gst_element_factory_make("fakesink", nullptr));
    if (silent)
        g_object_set(silent.get(), "sync", TRUE, nullptr);
    return silent;
}

GstRef<GstElement> GstRuntime::makeAudioSink() {
    return sinkOfKind(audioSinkKind());
}

void GstRuntime::startPipeline(GstElement* pipeline) {
    const SinkKind kind = audioSinkKind();
    GstRef<GstElement> sink = sinkOfKind(kind);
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
    setState(pipeline, GST_STATE_PAUSED);
    // A silent track is played all the same; by the next one a sound server may have come up.
    if (kind == SinkKind::Silent)
        watch_.request();
}

void GstRuntime::setState(GstElement* pipeline, GstState state) {
    const bool holds = gst_element_set_state(pipeline, state) != GST_STATE_CHANGE_FAILURE &&
                       state >= GST_STATE_PAUSED;
    if (holds)
        holdingOutput_.insert(pipeline);
    else
        holdingOutput_.erase(pipeline);
    if (options_.onOutputsHeld)
        options_.onOutputsHeld(int(holdingOutput_.size()));
}

} // namespace tunegrid
