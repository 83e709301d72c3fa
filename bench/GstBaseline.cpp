/*
 * Measures a bare playbin in two ways: the time until its first buffer reaches the sink, and the
 * gaps between rounds when the same file is handed over again and again. Each run builds a playbin
 * with a chosen sink and puts a probe on the sink's "sink" pad. The probe stamps times into a
 * struct that the calling thread waits on through a mutex and condition variable with a timeout.
 * Setting the playbin to NULL ends each run before that struct goes out of scope. GStreamer is set
 * up once per process, on first use.
 */
#include "GstBaseline.h"

#include <gst/gst.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <utility>

namespace tunegrid {

namespace {

struct UnrefObject {
    // Each Owned holds one reference, dropped here.
    void operator()(gpointer object) const { gst_object_unref(object); }
};
template <typename T> using Owned = std::unique_ptr<T, UnrefObject>;

// A new element, its floating reference taken: null when the factory is missing.
Owned<GstElement> make(const char* factory) {
    GstElement* element = gst_element_factory_make(factory, nullptr);
    // Sinking the floating reference gives Owned a reference of its own, so a later "audio-sink"
    // set on the playbin does not take it over.
    return Owned<GstElement>(element ? GST_ELEMENT(gst_object_ref_sink(element)) : nullptr);
}

bool gstStarted() {
    // A static local, so gst_init_check runs on the first call only; if it failed, every later
    // call fails as well.
    static const bool started = gst_init_check(nullptr, nullptr, nullptr);
    return started;
}

// The service's choice, made the same way: the automatic sink when it opens a real output, else a
// silent sink that keeps to the clock. Asked anew each time, as a sound server may have come up
// since (the benchmarks start one of their own).
bool realOutputHere() {
    Owned<GstElement> probe = make("autoaudiosink");
    if (!probe)
        return false;
    bool real = false;
    if (gst_element_set_state(probe.get(), GST_STATE_READY) != GST_STATE_CHANGE_FAILURE &&
        GST_IS_CHILD_PROXY(probe.get()) &&
        gst_child_proxy_get_children_count(GST_CHILD_PROXY(probe.get())) > 0) {
        // The child comes back with a reference of its own, dropped below.
        GObject* child = gst_child_proxy_get_child_by_index(GST_CHILD_PROXY(probe.get()), 0);
        if (child && GST_IS_ELEMENT(child)) {
            GstElementFactory* factory = gst_element_get_factory(GST_ELEMENT(child));
            const char* name = factory ? GST_OBJECT_NAME(factory) : nullptr;
            // The first child is the sink the automatic sink picked; a fakesink or fakeaudiosink
            // there counts as no real output.
            real = name && std::strcmp(name, "fakesink") != 0 &&
                   std::strcmp(name, "fakeaudiosink") != 0;
        }
        if (child)
            g_object_unref(child);
    }
    // Back to NULL, so the output that READY may have opened is let go before the probe is freed.
    gst_element_set_state(probe.get(), GST_STATE_NULL);
    return real;
}

Owned<GstElement> sinkFor(bool realOutput) {
    if (realOutput)
        return make("autoaudiosink");
    Owned<GstElement> silent = make("fakesink");
    if (silent)
        g_object_set(silent.get(), "sync", TRUE, nullptr);
    return silent;
}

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
    // Removing the probe after its first buffer keeps `at` at the first arrival.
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
    // Post-decrement: with times = 3, left starts at 2, so the first two calls hand the file over
    // again and the third lets playback end.
    if (rounds->left-- > 0)
        g_object_set(playbin, "uri", rounds->uri.constData(), nullptr);
}

GstPadProbeReturn onRoundData(GstPad*, GstPadProbeInfo* info, gpointer data) {
    auto* rounds = static_cast<Rounds*>(data);
    if (GST_PAD_PROBE_INFO_TYPE(info) & GST_PAD_PROBE_TYPE_BUFFER) {
        // Only the first buffer after each stream-start is stamped; STREAM_START re-arms it for
        // the next round.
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

bool addSinkProbe(GstElement* sink, GstPadProbeType type, GstPadProbeCallback callback,
                  gpointer data) {
    GstPad* pad = gst_element_get_static_pad(sink, "sink");
    if (!pad)
        return false;
    // The probe stays on the pad once the pad reference is dropped; the sink keeps the pad.
    gst_pad_add_probe(pad, type, callback, data, nullptr);
    gst_object_unref(pad);
    return true;
}

} // namespace

std::vector<double> barePlaybinHandOverGapsMs(const QString& uri, double trackMs, int times,
                                              int timeoutMs) {
    if (!gstStarted() || times < 2)
        return {};
    Rounds rounds;
    rounds.uri = uri.toUtf8();
    // Rounds are one more than hand-overs.
    rounds.left = times - 1;
    Owned<GstElement> playbin = make("playbin");
    Owned<GstElement> sink = sinkFor(realOutputHere());
    if (!playbin || !sink ||
        !addSinkProbe(
            sink.get(),
            GstPadProbeType(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM),
            onRoundData, &rounds))
        return {};
    g_object_set(playbin.get(), "uri", rounds.uri.constData(), "audio-sink", sink.get(), nullptr);
    g_signal_connect(playbin.get(), "about-to-finish", G_CALLBACK(handAgain), &rounds);
    gst_element_set_state(playbin.get(), GST_STATE_PLAYING);
    bool all = false;
    {
        std::unique_lock lock(rounds.mutex);
        // False on timeout when fewer than `times` first buffers were stamped; the predicate also
        // guards against spurious wake-ups.
        all = rounds.signal.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                     [&] { return int(rounds.firsts.size()) >= times; });
    }
    // Joins the streaming threads: after this nothing touches `rounds`.
    gst_element_set_state(playbin.get(), GST_STATE_NULL);
    std::vector<double> gaps;
    if (!all)
        return gaps;
    // Example: first buffers at 0, 1003 and 2007 ms with trackMs 1000 give gaps of 3 and 4 ms. The
    // result is negative when a round comes early.
    for (size_t i = 1; i < rounds.firsts.size(); ++i)
        gaps.push_back(
            std::chrono::duration<double, std::milli>(rounds.firsts[i] - rounds.firsts[i - 1])
                .count() -
            trackMs);
    return gaps;
}

double barePlaybinFirstBufferMs(const QString& uri, BareSink sinkChoice, int timeoutMs,
                                BareRun run) {
    if (!gstStarted())
        return -1;
    // The service looks at the outputs once, not at every click: that look is not timed here.
    const bool realOutput = sinkChoice == BareSink::SameAsService && realOutputHere();

    Arrival arrival;
    // Taken before the elements are made, so building them is part of the figure.
    const auto start = std::chrono::steady_clock::now();
    Owned<GstElement> playbin = make("playbin");
    Owned<GstElement> sink =
        sinkChoice == BareSink::SameAsService ? sinkFor(realOutput) : make("autoaudiosink");
    if (!playbin || !sink ||
        !addSinkProbe(sink.get(), GST_PAD_PROBE_TYPE_BUFFER, onFirstBuffer, &arrival))
        return -1;
    const QByteArray uriBytes = uri.toUtf8();
    g_object_set(playbin.get(), "uri", uriBytes.constData(), "audio-sink", sink.get(), nullptr);
    gst_element_set_state(playbin.get(), GST_STATE_PLAYING);

    bool arrived = false;
    std::chrono::steady_clock::time_point at;
    {
        std::unique_lock lock(arrival.mutex);
        arrived = arrival.signal.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                          [&] { return arrival.arrived; });
        // Copied while the lock is held, since the streaming thread writes it.
        at = arrival.at;
    }
    if (arrived && run == BareRun::ToTheEnd) {
        GstBus* bus = gst_element_get_bus(playbin.get());
        // Waits up to timeoutMs more for the end of the stream or an error, whichever comes first.
        if (GstMessage* end =
                gst_bus_timed_pop_filtered(bus, GstClockTime(timeoutMs) * GST_MSECOND,
                                           GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR)))
            gst_message_unref(end);
        gst_object_unref(bus);
    }
    // Joins the streaming threads: after this no probe can touch `arrival`.
    gst_element_set_state(playbin.get(), GST_STATE_NULL);
    if (!arrived)
        return -1;
    // The time from before the playbin was made until the sink's first buffer.
    return std::chrono::duration<double, std::milli>(at - start).count();
}

} // namespace tunegrid
