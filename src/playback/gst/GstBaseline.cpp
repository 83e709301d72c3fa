#include "playback/gst/GstBaseline.h"

#include "playback/gst/GstRuntime.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace tunegrid {

namespace {

struct Arrival {
    std::mutex mutex;
    std::condition_variable signal;
    bool arrived = false;
    std::chrono::steady_clock::time_point at;
};

GstPadProbeReturn onFirstBuffer(GstPad*, GstPadProbeInfo*, gpointer data) {
    auto* arrival = static_cast<Arrival*>(data);
    {
        std::lock_guard lock(arrival->mutex);
        arrival->at = std::chrono::steady_clock::now();
        arrival->arrived = true;
    }
    arrival->signal.notify_all();
    return GST_PAD_PROBE_REMOVE;
}

} // namespace

double barePlaybinFirstBufferMs(const QString& uri, BareSink sinkChoice, int timeoutMs,
                                BareRun run) {
    if (!ensureGstInitialized())
        return -1;
    if (sinkChoice == BareSink::SameAsService)
        GstRuntime::makeAudioSink(); // the one-time probe of the outputs is not timed

    Arrival arrival;
    const auto start = std::chrono::steady_clock::now();
    GstRef<GstElement> playbin =
        GstRef<GstElement>::sink(gst_element_factory_make("playbin", nullptr));
    GstRef<GstElement> sink =
        sinkChoice == BareSink::SameAsService
            ? GstRuntime::makeAudioSink()
            : GstRef<GstElement>::sink(gst_element_factory_make("autoaudiosink", nullptr));
    if (!playbin || !sink)
        return -1;
    {
        GstRef<GstPad> pad = GstRef<GstPad>::adopt(gst_element_get_static_pad(sink.get(), "sink"));
        if (!pad)
            return -1;
        gst_pad_add_probe(pad.get(), GST_PAD_PROBE_TYPE_BUFFER, onFirstBuffer, &arrival, nullptr);
    }
    const QByteArray uriBytes = uri.toUtf8();
    g_object_set(playbin.get(), "uri", uriBytes.constData(), "audio-sink", sink.get(), nullptr);
    gst_element_set_state(playbin.get(), GST_STATE_PLAYING);

    bool arrived = false;
    std::chrono::steady_clock::time_point at;
    {
        std::unique_lock lock(arrival.mutex);
        arrived = arrival.signal.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                          [&] { return arrival.arrived; });
        at = arrival.at;
    }
    if (arrived && run == BareRun::ToTheEnd) {
        GstRef<GstBus> bus = GstRef<GstBus>::adopt(gst_element_get_bus(playbin.get()));
        GstMessagePtr end(
            gst_bus_timed_pop_filtered(bus.get(), GstClockTime(timeoutMs) * GST_MSECOND,
                                       GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR)));
    }
    // Joins the streaming threads: after this no probe can touch `arrival`.
    gst_element_set_state(playbin.get(), GST_STATE_NULL);
    if (!arrived)
        return -1;
    return std::chrono::duration<double, std::milli>(at - start).count();
}

} // namespace tunegrid
