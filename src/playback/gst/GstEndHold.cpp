#include "playback/gst/GstEndHold.h"

#include <chrono>
#include <cstring>
#include <optional>

namespace tunegrid {

namespace {

// Left to be heard when the hold lets go with nothing named: enough for the end to reach the
// output long before it runs dry, even on a busy machine. A file named later than this before
// the end opens a stream of its own, as it always did.
constexpr GstClockTime kCushion = 250 * GST_MSECOND;
// How often a held end looks again at the clock and at whether its stream is flushing; a file
// named meanwhile wakes it at once.
constexpr auto kLookAgain = std::chrono::milliseconds(10);

// One decoded stream's watch, on its decoder's output, upstream of where the decoding part tells
// the player that everything was read.
struct Watch {
    GstElement* playbin = nullptr; // outlives every stream it carries
    std::shared_ptr<GstHandOver> handOver;
    GstSegment segment{};
    GstClockTime end = GST_CLOCK_TIME_NONE; // running time at which the last buffer ends
};

// How long until the stream has been heard up to `end`, as the pipeline's clock tells; nothing
// when the pipeline does not play (paused or prerolled: its end does not come closer). Only the
// playbin's own object lock is taken, for a moment: never a lock that a state change holds while
// it waits for this streaming thread.
std::optional<GstClockTimeDiff> leftToHear(GstElement* playbin, GstClockTime end) {
    GstClock* clock = nullptr;
    GstClockTime base = 0;
    GST_OBJECT_LOCK(playbin);
    const bool playing = GST_STATE(playbin) == GST_STATE_PLAYING &&
                         GST_STATE_PENDING(playbin) == GST_STATE_VOID_PENDING;
    if (playing && GST_ELEMENT_CLOCK(playbin))
        clock = GST_CLOCK(gst_object_ref(GST_ELEMENT_CLOCK(playbin)));
    base = GST_ELEMENT_CAST(playbin)->base_time;
    GST_OBJECT_UNLOCK(playbin);
    if (!clock)
        return std::nullopt;
    const GstRef<GstClock> owned = GstRef<GstClock>::adopt(clock);
    return GST_CLOCK_DIFF(gst_clock_get_time(clock) - base, end);
}

// On the streaming thread, with the end of the stream in hand. A stream that is not playing
// (paused, or prerolled before its play) is held for as long as it is not; the output is not
// waiting for the end then.
void holdEnd(GstPad* pad, Watch& w) {
    if (!GST_CLOCK_TIME_IS_VALID(w.end))
        return;
    GstHandOver& handOver = *w.handOver;
    std::unique_lock lock(handOver.mutex);
    while (handOver.next.isEmpty() && !GST_PAD_IS_FLUSHING(pad)) {
        lock.unlock();
        const std::optional<GstClockTimeDiff> left = leftToHear(w.playbin, w.end);
        lock.lock();
        if (left && *left <= GstClockTimeDiff(kCushion))
            break;
        handOver.named.wait_for(lock, kLookAgain);
    }
}

GstPadProbeReturn watchStream(GstPad* pad, GstPadProbeInfo* info, gpointer data) {
    Watch& w = *static_cast<Watch*>(data);
    if (info->type & GST_PAD_PROBE_TYPE_BUFFER) {
        const GstBuffer* b = GST_PAD_PROBE_INFO_BUFFER(info);
        if (GST_BUFFER_PTS_IS_VALID(b) && w.segment.format == GST_FORMAT_TIME) {
            const GstClockTime duration =
                GST_BUFFER_DURATION_IS_VALID(b) ? GST_BUFFER_DURATION(b) : 0;
            const GstClockTime end = gst_segment_to_running_time(&w.segment, GST_FORMAT_TIME,
                                                                 GST_BUFFER_PTS(b) + duration);
            if (GST_CLOCK_TIME_IS_VALID(end))
                w.end = end;
        }
        return GST_PAD_PROBE_OK;
    }
    GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info);
    switch (GST_EVENT_TYPE(event)) {
    case GST_EVENT_SEGMENT: {
        const GstSegment* segment = nullptr;
        gst_event_parse_segment(event, &segment);
        gst_segment_copy_into(segment, &w.segment);
        break;
    }
    case GST_EVENT_STREAM_START:
    case GST_EVENT_FLUSH_STOP:
        w.end = GST_CLOCK_TIME_NONE;
        break;
    case GST_EVENT_EOS:
        holdEnd(pad, w);
        break;
    default:
        break;
    }
    return GST_PAD_PROBE_OK;
}

void deleteWatch(gpointer data) {
    delete static_cast<Watch*>(data);
}

struct Setup {
    GstElement* playbin = nullptr;
    std::shared_ptr<GstHandOver> handOver;
};

void deleteSetup(gpointer data, GClosure*) {
    delete static_cast<Setup*>(data);
}

// Each decoded stream leaves the decoding part by a pad of its own, whose target is the last
// element of that stream's decoding (its decoder, or its parser for raw audio).
void onDecodedPad(GstElement*, GstPad* pad, gpointer data) {
    const Setup& setup = *static_cast<Setup*>(data);
    if (GST_PAD_DIRECTION(pad) != GST_PAD_SRC || !GST_IS_GHOST_PAD(pad))
        return;
    const GstRef<GstPad> target =
        GstRef<GstPad>::adopt(gst_ghost_pad_get_target(GST_GHOST_PAD(pad)));
    if (!target)
        return;
    auto* watch = new Watch{setup.playbin, setup.handOver};
    gst_segment_init(&watch->segment, GST_FORMAT_UNDEFINED);
    gst_pad_add_probe(
        target.get(),
        GstPadProbeType(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM),
        watchStream, watch, deleteWatch);
}

constexpr const char* kWatched = "tunegrid-end-hold";

// The decoding part is made as the first file opens and may be made anew, or put back, later.
void onElementSetup(GstElement*, GstElement* element, gpointer data) {
    const GstElementFactory* factory = gst_element_get_factory(element);
    if (!factory || std::strcmp(GST_OBJECT_NAME(factory), "decodebin") != 0 ||
        g_object_get_data(G_OBJECT(element), kWatched))
        return;
    g_object_set_data(G_OBJECT(element), kWatched, GINT_TO_POINTER(1));
    const Setup& setup = *static_cast<Setup*>(data);
    g_signal_connect_data(element, "pad-added", G_CALLBACK(onDecodedPad),
                          new Setup{setup.playbin, setup.handOver}, deleteSetup, GConnectFlags(0));
}

} // namespace

void holdEndsForTheNextFile(GstElement* playbin, std::shared_ptr<GstHandOver> handOver) {
    g_signal_connect_data(playbin, "element-setup", G_CALLBACK(onElementSetup),
                          new Setup{playbin, std::move(handOver)}, deleteSetup, GConnectFlags(0));
}

} // namespace tunegrid
