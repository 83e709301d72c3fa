#include "playback/gst/GstRuntime.h"

#include "playback/AudioOutputPresence.h"
#include "playback/Logging.h"
#include "playback/gst/GstDesk.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tunegrid {

bool ensureGstInitialized() {
    static std::once_flag once;
    static bool ok = false;
    std::call_once(once, [] {
        GError* raw = nullptr;
        ok = gst_init_check(nullptr, nullptr, &raw);
        const GErrorPtr error(raw); // the engine answers with MediaUnavailable from now on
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
    const std::vector<std::string> sockets = soundServerSockets(std::getenv);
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

AudioOutputChoice::Generation currentGeneration() {
    SinkChoice& s = sinkChoice();
    std::lock_guard lock(s.mutex);
    return s.choice.generation();
}

bool lookDue() {
    SinkChoice& s = sinkChoice();
    std::lock_guard lock(s.mutex);
    return s.choice.lookDue();
}

bool retryPending() {
    SinkChoice& s = sinkChoice();
    std::lock_guard lock(s.mutex);
    return s.choice.retryPending();
}

// The first buffer of every stream the sink is given: the pipeline is reused for track after
// track, and a track handed over at the end of another starts no new pipeline either.
struct FirstBufferWatch {
    const GstEngineOptions* options;
    bool armed = true; // streaming thread of the sink only
};

void deleteWatch(gpointer data) {
    delete static_cast<FirstBufferWatch*>(data);
}

GstPadProbeReturn onSinkData(GstPad*, GstPadProbeInfo* info, gpointer data) {
    auto* watch = static_cast<FirstBufferWatch*>(data);
    if (GST_PAD_PROBE_INFO_TYPE(info) & GST_PAD_PROBE_TYPE_BUFFER) {
        if (std::exchange(watch->armed, false))
            watch->options->onFirstBufferAtSink();
    } else if (GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info);
               event && GST_EVENT_TYPE(event) == GST_EVENT_STREAM_START) {
        watch->armed = true;
    }
    return GST_PAD_PROBE_OK;
}

constexpr const char* kFittedKey = "tunegrid-fitted-sink";
constexpr const char* kFittedDeviceKey = "tunegrid-fitted-device";
constexpr const char* kChosenSinkKey = "tunegrid-chosen-sink";
constexpr const char* kOutputKey = "tunegrid-output";
constexpr const char* kGenerationKey = "tunegrid-output-generation";
constexpr const char* kRouteKey = "tunegrid-route";
constexpr const char* kRouteGenerationKey = "tunegrid-route-generation";

AudioOutputChoice::Generation generationOf(GstElement* pipeline) {
    return GPOINTER_TO_SIZE(g_object_get_data(G_OBJECT(pipeline), kGenerationKey));
}

void deleteRoute(gpointer data) {
    delete static_cast<std::shared_ptr<GstRoute>*>(data);
}

void deleteDevice(gpointer data) {
    delete static_cast<std::string*>(data);
}

// The meters move about 20 times a second.
constexpr guint64 kLevelInterval = 50 * GST_MSECOND;

GstPadProbeReturn onSamples(GstPad*, GstPadProbeInfo* info, gpointer data) {
    const auto* options = static_cast<const GstEngineOptions*>(data);
    GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
    GstMapInfo map;
    if (buffer && gst_buffer_map(buffer, &map, GST_MAP_READ)) {
        options->onAudioAtSink(reinterpret_cast<const float*>(map.data), map.size / sizeof(float));
        gst_buffer_unmap(buffer, &map);
    }
    return GST_PAD_PROBE_OK;
}

// The sink behind a converter to one fixed format: a file handed over at the end of another
// then reaches the output in the format the stream already has, and the sound server's stream
// goes on instead of being opened anew for the new format (a gap of tens of milliseconds).
// The player's desk (fades, overlaps) works on that format, right after the conversion. The
// meters' level element sits after it, right before the sink: after the volume, the fades and
// the conversion to two channels, so that a file of one channel moves both meters.
GstRef<GstElement> withSteadyFormat(GstRef<GstElement> sink, const GstEngineOptions& options,
                                    std::shared_ptr<GstDesk> desk) {
    GstRef<GstElement> bin = GstRef<GstElement>::sink(gst_bin_new(nullptr));
    GstElement* convert = gst_element_factory_make("audioconvert", nullptr);
    GstElement* resample = gst_element_factory_make("audioresample", nullptr);
    GstElement* format = gst_element_factory_make("capsfilter", nullptr);
    if (!bin || !convert || !resample || !format) {
        for (GstElement* e : {convert, resample, format})
            if (e)
                gst_object_unref(gst_object_ref_sink(e));
        return sink;
    }
    GOwned<GstCaps, gst_caps_unref> caps(
        gst_caps_from_string("audio/x-raw,format=F32LE,rate=48000,channels=2,layout=interleaved"));
    g_object_set(format, "caps", caps.get(), nullptr);
    gst_bin_add_many(GST_BIN(bin.get()), convert, resample, format, sink.get(), nullptr);
    GstElement* last = format;
    if (desk) {
        const GstRef<GstPad> out = GstRef<GstPad>::adopt(gst_element_get_static_pad(format, "src"));
        if (out)
            fitDesk(out.get(), std::move(desk));
    }
    // Without it the meters rest; the music plays all the same.
    if (GstElement* level = gst_element_factory_make("level", nullptr)) {
        g_object_set(level, "interval", kLevelInterval, "post-messages", TRUE, nullptr);
        gst_bin_add(GST_BIN(bin.get()), level);
        if (gst_element_link(format, level))
            last = level;
        else
            gst_bin_remove(GST_BIN(bin.get()), level);
    }
    if (!gst_element_link_many(convert, resample, format, nullptr) ||
        !gst_element_link(last, sink.get())) {
        gst_bin_remove(GST_BIN(bin.get()), sink.get());
        return sink;
    }
    if (options.onAudioAtSink) {
        GstRef<GstPad> pad = GstRef<GstPad>::adopt(gst_element_get_static_pad(sink.get(), "sink"));
        if (pad)
            gst_pad_add_probe(pad.get(), GST_PAD_PROBE_TYPE_BUFFER, onSamples,
                              const_cast<GstEngineOptions*>(&options), nullptr);
    }
    GstRef<GstPad> in = GstRef<GstPad>::adopt(gst_element_get_static_pad(convert, "sink"));
    gst_element_add_pad(bin.get(), gst_ghost_pad_new("sink", in.get()));
    return bin;
}

// What the silent stand-in renders, as it renders it: a buffer that only prerolled, and was
// flushed before the pipeline played, was never heard.
struct SilentListener {
    const GstEngineOptions* options;
    std::atomic<bool> streamStarts{true}; // set by a stream start, taken by the next render
};

void deleteListener(gpointer data) {
    delete static_cast<SilentListener*>(data);
}

void deleteListenerClosure(gpointer, GClosure*) {}

GstPadProbeReturn onListenerEvent(GstPad*, GstPadProbeInfo* info, gpointer data) {
    if (GST_EVENT_TYPE(GST_PAD_PROBE_INFO_EVENT(info)) == GST_EVENT_STREAM_START)
        static_cast<SilentListener*>(data)->streamStarts = true;
    return GST_PAD_PROBE_OK;
}

void onRendered(GstElement*, GstBuffer* buffer, GstPad*, gpointer data) {
    auto* listener = static_cast<SilentListener*>(data);
    GstMapInfo map;
    if (!gst_buffer_map(buffer, &map, GST_MAP_READ))
        return;
    listener->options->onHeard(listener->streamStarts.exchange(false),
                               reinterpret_cast<const float*>(map.data), map.size / sizeof(float));
    gst_buffer_unmap(buffer, &map);
}

void listenAtSilentSink(GstElement* sink, const GstEngineOptions& options) {
    GstRef<GstPad> pad = GstRef<GstPad>::adopt(gst_element_get_static_pad(sink, "sink"));
    if (!pad)
        return;
    auto* listener = new SilentListener{&options};
    // The probe owns the listener; the signal, connected for the sink's life, only uses it.
    gst_pad_add_probe(pad.get(), GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM, onListenerEvent, listener,
                      deleteListener);
    g_object_set(sink, "signal-handoffs", TRUE, nullptr);
    g_signal_connect_data(sink, "handoff", G_CALLBACK(onRendered), listener, deleteListenerClosure,
                          GConnectFlags(0));
}

gpointer refOutput(gpointer output, gpointer) {
    return output ? gst_object_ref(output) : nullptr;
}

GstPadProbeReturn onFirstSourceBuffer(GstPad*, GstPadProbeInfo*, gpointer data) {
    const auto* options = static_cast<const GstEngineOptions*>(data);
    if (options->holdSource)
        options->holdSource();
    g_usleep(gulong(options->sourceStallMs) * 1000);
    return GST_PAD_PROBE_REMOVE;
}

void onSourceSetup(GstElement*, GstElement* source, gpointer data) {
    GstRef<GstPad> pad = GstRef<GstPad>::adopt(gst_element_get_static_pad(source, "src"));
    if (pad)
        gst_pad_add_probe(pad.get(), GST_PAD_PROBE_TYPE_BUFFER, onFirstSourceBuffer, data, nullptr);
}

} // namespace

GstRuntime::GstRuntime(GstEngineOptions options, bool keepToDevice)
    : options_(std::move(options)), route_(std::make_shared<GstRoute>()),
      watch_(nextLookAt,
             [this] {
                 look(false);
                 // A server just up that did not answer yet.
                 if (retryPending())
                     watch_.request();
             }),
      serverWatch_(sinkChoice().sockets, [this] {
          // Looked at on the watch's thread at once: the next click then finds the output ready.
          if (noticeServer())
              watch_.request();
      }) {
    route_->keepToDevice = keepToDevice;
}

void GstRuntime::setDevice(const QString& device) {
    std::string name = device.toStdString();
    std::lock_guard lock(route_->mutex);
    if (route_->device == name)
        return;
    route_->device = std::move(name);
    ++route_->generation;
}

bool GstRuntime::noticeServer() {
    SinkChoice& s = sinkChoice();
    SocketMarks now = markSockets(s.sockets);
    std::lock_guard lock(s.mutex);
    return s.choice.serverSeen(std::move(now));
}

GstRuntime::SinkKind GstRuntime::probeAudioSink() {
    // The automatic sink tries each sound output in turn and, when none opens, puts a silent
    // stand-in in its place. Learn which, by opening it as a pipeline would; where nothing
    // could open, without loading every sink's client libraries to find that out.
    if (!audioOutputMayOpen(std::getenv, sinkChoice().sockets))
        return SinkKind::Silent;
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

void GstRuntime::look(bool onlyIfDue) {
    SinkChoice& s = sinkChoice();
    std::lock_guard looking(s.looking);
    noticeServer();
    std::uint64_t sawServer = 0;
    {
        std::lock_guard lock(s.mutex);
        // Another thread may have looked while this one waited for its turn.
        if (onlyIfDue && !s.choice.lookDue() && !s.choice.retryPending())
            return;
        sawServer = s.choice.lookStarts();
    }
    const SinkKind found = probeAudioSink();
    std::lock_guard lock(s.mutex);
    s.choice.looked(found, AudioOutputChoice::Clock::now(), sawServer);
}

GstRuntime::SinkKind GstRuntime::audioSinkKind() {
    // The server's sockets are looked at here too, not only by the watch: a server that came
    // up just before a click is heard at that click, however late the watch's thread runs. The
    // look it calls for is then made here, or waited for where the watch is making it. So is a
    // retry at a server that just came up: the click need not wait for its time.
    noticeServer();
    if (lookDue() || retryPending())
        look(true);
    return currentKind() == SinkKind::Automatic ? SinkKind::Automatic : SinkKind::Silent;
}

GstRef<GstElement> GstRuntime::sinkOfKind(SinkKind kind, const GstRoute* route,
                                          const std::string& device) {
    if (kind == SinkKind::Automatic && !device.empty()) {
        // A sink of the server's chosen by name: only its own client reaches it.
        GstRef<GstElement> chosen =
            GstRef<GstElement>::sink(gst_element_factory_make("pulsesink", nullptr));
        if (chosen) {
            g_object_set(chosen.get(), "device", device.c_str(), nullptr);
            // PipeWire moves a stream whose sink went to its default by itself (which the
            // main output wants); told not to, it ends the stream with an error instead.
            if (route && route->keepToDevice) {
                GOwned<GstStructure, gst_structure_free> properties(gst_structure_new(
                    "props", "node.dont-reconnect", G_TYPE_STRING, "true", nullptr));
                g_object_set(chosen.get(), "stream-properties", properties.get(), nullptr);
                // Sinks of one client name share one connection to the server, and a stream the
                // server ends may take the connection, and every stream on it, down with it: the
                // show's output must not go silent with pre-listen's.
                const gchar* program = g_get_prgname();
                const std::string client =
                    std::string(program ? program : "tunegrid") + " pre-listen";
                g_object_set(chosen.get(), "client-name", client.c_str(), nullptr);
            }
            return chosen;
        }
        qCWarning(lcPlayback, "no PulseAudio sink element: the output %s cannot be chosen",
                  device.c_str());
        // An output that must not be heard elsewhere sounds nowhere instead.
        if (route && route->keepToDevice)
            kind = SinkKind::Silent;
    }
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

void GstRuntime::startPipeline(GstElement* pipeline, GstState target) {
    const SinkKind kind = audioSinkKind();
    // Read after the look: an output opened under a generation that moves on meanwhile only
    // reads as older than it is, never as newer.
    const AudioOutputChoice::Generation generation = currentGeneration();
    std::string device;
    std::uint64_t routeGeneration = 0;
    {
        std::lock_guard lock(route_->mutex);
        device = route_->device;
        routeGeneration = route_->generation;
    }
    // The silent stand-in has no outputs to choose from.
    if (kind != SinkKind::Automatic)
        device.clear();
    const gpointer fitted = g_object_get_data(G_OBJECT(pipeline), kFittedKey);
    if (!fitted) {
        if (options_.sourceStallMs > 0 || options_.holdSource)
            g_signal_connect(pipeline, "source-setup", G_CALLBACK(onSourceSetup),
                             const_cast<GstEngineOptions*>(&options_));
        // Set once, before any streaming thread of the pipeline can ask for it.
        g_object_set_data_full(G_OBJECT(pipeline), kRouteKey, new std::shared_ptr<GstRoute>(route_),
                               deleteRoute);
    }
    const auto* fittedDevice =
        static_cast<const std::string*>(g_object_get_data(G_OBJECT(pipeline), kFittedDeviceKey));
    const bool refit =
        fitted != GINT_TO_POINTER(int(kind) + 1) || !fittedDevice || *fittedDevice != device;
    // The sink is changed only where it has nothing open. A sink kept in READY keeps what it
    // chose and opened there (the automatic sink's stand-in, a sound server's connection):
    // through NULL it chooses and opens anew.
    if (fitted && (refit || generationOf(pipeline) != generation))
        setState(pipeline, GST_STATE_NULL);
    g_object_set_data(G_OBJECT(pipeline), kGenerationKey, GSIZE_TO_POINTER(generation));
    g_object_set_data(G_OBJECT(pipeline), kRouteGenerationKey, GSIZE_TO_POINTER(routeGeneration));
    if (refit) {
        if (GstRef<GstElement> sink = sinkOfKind(kind, route_.get(), device)) {
            if (options_.onFirstBufferAtSink) {
                GstRef<GstPad> pad =
                    GstRef<GstPad>::adopt(gst_element_get_static_pad(sink.get(), "sink"));
                if (pad)
                    gst_pad_add_probe(pad.get(),
                                      GstPadProbeType(GST_PAD_PROBE_TYPE_BUFFER |
                                                      GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM),
                                      onSinkData, new FirstBufferWatch{&options_}, deleteWatch);
            }
            if (options_.onHeard && kind == SinkKind::Silent)
                listenAtSilentSink(sink.get(), options_);
            if (!device.empty())
                g_object_set_data_full(G_OBJECT(pipeline), kChosenSinkKey,
                                       gst_object_ref(sink.get()), gst_object_unref);
            else
                g_object_set_data(G_OBJECT(pipeline), kChosenSinkKey, nullptr);
            GstRef<GstElement> output =
                withSteadyFormat(std::move(sink), options_, deskOf(pipeline));
            g_object_set(pipeline, "audio-sink", output.get(), nullptr);
            g_object_set_data_full(G_OBJECT(pipeline), kOutputKey, gst_object_ref(output.get()),
                                   gst_object_unref);
        }
        g_object_set_data(G_OBJECT(pipeline), kFittedKey, GINT_TO_POINTER(int(kind) + 1));
        g_object_set_data_full(G_OBJECT(pipeline), kFittedDeviceKey, new std::string(device),
                               deleteDevice);
    }
    // The sink writes down where the server moved its stream (the default, when the chosen
    // output went away) as its own device: told again, each stream it opens goes to the chosen
    // output, also once that is back.
    if (!refit && !device.empty())
        if (auto* chosen =
                static_cast<GstElement*>(g_object_get_data(G_OBJECT(pipeline), kChosenSinkKey)))
            g_object_set(chosen, "device", device.c_str(), nullptr);
    // Prerolls (or plays) on its own threads; errors and the end arrive on the bus.
    setState(pipeline, target);
    // A silent track is played all the same; by the next one a sound server may have come up.
    if (kind == SinkKind::Silent)
        watch_.request();
}

namespace {

// Each decoded stream of a warm-up goes into a sink of its own that takes it without a clock.
void discardDecoded(GstElement* decode, GstPad* pad, gpointer) {
    GstRef<GstElement> bin = GstRef<GstElement>::adopt(GST_ELEMENT(gst_element_get_parent(decode)));
    GstElement* sink = gst_element_factory_make("fakesink", nullptr);
    if (!bin || !sink)
        return;
    g_object_set(sink, "sync", FALSE, nullptr);
    gst_bin_add(GST_BIN(bin.get()), sink);
    gst_element_sync_state_with_parent(sink);
    GstRef<GstPad> in = GstRef<GstPad>::adopt(gst_element_get_static_pad(sink, "sink"));
    gst_pad_link(pad, in.get());
}

} // namespace

void warmMediaFramework(const QStringList& fileUris) {
    if (GstRef<GstElement> sink = GstRuntime::makeAudioSink()) {
        gst_element_set_state(sink.get(), GST_STATE_READY);
        gst_element_set_state(sink.get(), GST_STATE_NULL);
    }
    for (const QString& uri : fileUris) {
        GstRef<GstElement> pipeline = GstRef<GstElement>::sink(gst_pipeline_new(nullptr));
        GstElement* decode = gst_element_factory_make("uridecodebin", nullptr);
        if (!pipeline || !decode)
            return;
        gst_bin_add(GST_BIN(pipeline.get()), decode);
        const QByteArray bytes = uri.toUtf8();
        g_object_set(decode, "uri", bytes.constData(), nullptr);
        g_signal_connect(decode, "pad-added", G_CALLBACK(discardDecoded), nullptr);
        gst_element_set_state(pipeline.get(), GST_STATE_PAUSED);
        gst_element_get_state(pipeline.get(), nullptr, nullptr, 5 * GST_SECOND);
        gst_element_set_state(pipeline.get(), GST_STATE_NULL);
    }
}

void keepRuntimeForever(std::unique_ptr<GstRuntime> runtime) {
    static auto* kept = new std::vector<std::unique_ptr<GstRuntime>>;
    kept->push_back(std::move(runtime));
}

GstRef<GstElement> GstRuntime::outputOf(GstElement* pipeline) {
    // Taken under the lock of the pipeline's data: the worker may be fitting another output.
    return GstRef<GstElement>::adopt(static_cast<GstElement*>(
        g_object_dup_data(G_OBJECT(pipeline), kOutputKey, refOutput, nullptr)));
}

bool GstRuntime::outputCurrent(GstElement* pipeline) {
    noticeServer();
    if (generationOf(pipeline) != currentGeneration())
        return false;
    // Another output chosen since: the next file opens there. The silent stand-in has one.
    const auto* route =
        static_cast<std::shared_ptr<GstRoute>*>(g_object_get_data(G_OBJECT(pipeline), kRouteKey));
    if (!route || g_object_get_data(G_OBJECT(pipeline), kFittedKey) !=
                      GINT_TO_POINTER(int(SinkKind::Automatic) + 1))
        return true;
    const std::uint64_t fittedUnder =
        GPOINTER_TO_SIZE(g_object_get_data(G_OBJECT(pipeline), kRouteGenerationKey));
    std::lock_guard lock((*route)->mutex);
    return fittedUnder == (*route)->generation;
}

bool GstRuntime::mayReopenElsewhere(GstElement* pipeline) {
    const auto* route =
        static_cast<std::shared_ptr<GstRoute>*>(g_object_get_data(G_OBJECT(pipeline), kRouteKey));
    return route && !(*route)->keepToDevice &&
           g_object_get_data(G_OBJECT(pipeline), kChosenSinkKey);
}

void GstRuntime::setState(GstElement* pipeline, GstState state) {
    if (options_.holdStateChange)
        options_.holdStateChange();
    const bool holds = gst_element_set_state(pipeline, state) != GST_STATE_CHANGE_FAILURE &&
                       state >= GST_STATE_PAUSED;
    std::lock_guard lock(holdingMutex_);
    if (holds)
        holdingOutput_.insert(pipeline);
    else
        holdingOutput_.erase(pipeline);
    if (options_.onOutputsHeld)
        options_.onOutputsHeld(int(holdingOutput_.size()));
}

void GstRuntime::forget(GstElement* pipeline) {
    std::lock_guard lock(holdingMutex_);
    holdingOutput_.erase(pipeline);
    if (options_.onOutputsHeld)
        options_.onOutputsHeld(int(holdingOutput_.size()));
}

} // namespace tunegrid
