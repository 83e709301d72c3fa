/*
 * Times bare playbin pipelines for the benchmarks. Each function builds a playbin with an audio
 * sink and puts a probe on the sink's input pad. The probe's callback records steady_clock times
 * on the streaming thread, while the calling thread waits on a condition variable with a timeout.
 * Setting the pipeline to NULL before returning joins the streaming threads, which lets the shared
 * state live on the caller's stack. barePlaybinHandOverGapsMs also feeds the same URI again from
 * about-to-finish, so that the rounds follow one another.
 */
#include "playback/gst/GstBaseline.h"

#include "playback/gst/GstRuntime.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <utility>

namespace tunegrid {

namespace {

// Shared between the probe on the streaming thread and the waiting caller; `at` is read only after
// `arrived` is seen under the mutex.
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
    // Removing the probe after the first buffer keeps later buffers from overwriting `at`.
    return GST_PAD_PROBE_REMOVE;
}

struct Rounds {
    QByteArray uri;
    int left = 0; // hand-overs still to come; streaming threads only
    std::mutex mutex;
    std::condition_variable signal;
    std::vector<std::chrono::steady_clock::time_point> firsts;
    bool armed = true; // the sink's streaming thread only
};

void handAgain(GstElement* playbin, gpointer data) {
    auto* rounds = static_cast<Rounds*>(data);
    // Post-decrement: with times 3, left starts at 2, so the first two about-to-finish calls hand
    // the URI again and the third lets the stream end.
    if (rounds->left-- > 0)
        g_object_set(playbin, "uri", rounds->uri.constData(), nullptr);
}

GstPadProbeReturn onRoundData(GstPad*, GstPadProbeInfo* info, gpointer data) {
    auto* rounds = static_cast<Rounds*>(data);
    if (GST_PAD_PROBE_INFO_TYPE(info) & GST_PAD_PROBE_TYPE_BUFFER) {
        // Only the first buffer after each stream start is recorded: exchange disarms the probe
        // until the STREAM_START event of the next round arms it again.
        if (std::exchange(rounds->armed, false)) {
            {
                std::lock_guard lock(rounds->mutex);
                rounds->firsts.push_back(std::chrono::steady_clock::now());
            }
            rounds->signal.notify_all();
        }
    } else if (GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info);
               event && GST_EVENT_TYPE(event) == GST_EVENT_STREAM_START) {
        rounds->armed = true;
    }
    return GST_PAD_PROBE_OK;
}

} // namespace

std::vector<double> barePlaybinHandOverGapsMs(const QString& uri, double trackMs, int times,
                                              int timeoutMs) {
    if (!ensureGstInitialized() || times < 2)
        return {};
    Rounds rounds;
    rounds.uri = uri.toUtf8();
    rounds.left = times - 1;
    GstRef<GstElement> playbin =
        GstRef<GstElement>::sink(gst_element_factory_make("playbin", nullptr));
    GstRef<GstElement> sink = GstRuntime::makeAudioSink();
    if (!playbin || !sink)
        return {};
    {
        GstRef<GstPad> pad = GstRef<GstPad>::adopt(gst_element_get_static_pad(sink.get(), "sink"));
        if (!pad)
            return {};
        gst_pad_add_probe(
            pad.get(),
            GstPadProbeType(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM),
            onRoundData, &rounds, nullptr);
    }
    g_object_set(playbin.get(), "uri", rounds.uri.constData(), "audio-sink", sink.get(), nullptr);
    g_signal_connect(playbin.get(), "about-to-finish", G_CALLBACK(handAgain), &rounds);
    gst_element_set_state(playbin.get(), GST_STATE_PLAYING);
    bool all = false;
    {
        std::unique_lock lock(rounds.mutex);
        // True once every round's first buffer has arrived; false on timeout, with fewer times
        // recorded.
        all = rounds.signal.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                     [&] { return int(rounds.firsts.size()) >= times; });
    }
    // Joins the streaming threads: after this nothing touches `rounds`.
    gst_element_set_state(playbin.get(), GST_STATE_NULL);
    std::vector<double> gaps;
    if (!all)
        return gaps;
    // With firsts at 0, 1010 and 2025 ms and trackMs 1000, the gaps are 10 and 15.
    for (size_t i = 1; i < rounds.firsts.size(); ++i)
        gaps.push_back(
            std::chrono::duration<double, std::milli>(rounds.firsts[i] - rounds.firsts[i - 1])
                .count() -
            trackMs);
    return gaps;
}

double barePlaybinFirstBufferMs(const QString& uri, BareSink sinkChoice, int timeoutMs,
                                BareRun run) {
    if (!ensureGstInitialized())
        return -1;
    if (sinkChoice == BareSink::SameAsService)
        GstRuntime::makeAudioSink(); // the one-time probe of the outputs is not timed

    Arrival arrival;
    // Timing starts before the playbin is built, so making the elements counts towards the figure.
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
        // Copied under the lock, since the probe writes it on another thread.
        at = arrival.at;
    }
    if (arrived && run == BareRun::ToTheEnd) {
        GstRef<GstBus> bus = GstRef<GstBus>::adopt(gst_element_get_bus(playbin.get()));
        // The message is only waited for and then freed: it holds the pipeline playing until end
        // of stream, an error or the timeout.
        GstMessagePtr end(
            gst_bus_timed_pop_filtered(bus.get(), GstClockTime(timeoutMs) * GST_MSECOND,
                                       GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR)));
    }
    // Joins the streaming threads: after this no probe can touch `arrival`.
    gst_element_set_state(playbin.get(), GST_STATE_NULL);
    // Checked only after the state change, so the pipeline is shut down on a timeout too.
    if (!arrived)
        return -1;
    return std::chrono::duration<double, std::milli>(at - start).count();
}

} // namespace tunegrid
