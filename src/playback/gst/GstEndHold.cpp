#include "playback/gst/GstEndHold.h"

#include "playback/gst/GstDesk.h"
#include "playback/gst/GstElements.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <deque>
#include <mutex>
#include <optional>

namespace tunegrid {

namespace {

// Left to be heard (beyond what the output itself holds) when the hold lets go with nothing
// named. A file named before then is handed to the stream with at least this long to start:
// a WAV's first buffer takes about 2 ms, an MP3's 3 ms. A file named later opens a stream of its
// own, as it always did.
constexpr GstClockTime kCushion = 60 * GST_MSECOND;
// How often a held end looks again at the clock and at whether its stream is flushing: often
// while the track plays, so that it lets go on time; less often while it does not (paused, maybe
// for an hour), when only a stop or a close is waited for. A file named, and every change of
// the pipeline's state, wakes it at once.
constexpr auto kLookAgain = std::chrono::milliseconds(10);
constexpr auto kLookAgainStill = std::chrono::milliseconds(50);

// How far the stream has been read into the queue in front of the output: the running time at
// which its last buffer there ends. Kept where the pipeline's running time is counted across
// the files that went on in one stream (a decoder counts each file from zero).
struct OutputFill {
    GstSegment segment{}; // on the streaming thread that fills the queue only
    std::atomic<GstClockTime> end{GST_CLOCK_TIME_NONE};
};

GstPadProbeReturn watchOutputFill(GstPad*, GstPadProbeInfo* info, gpointer data) {
    OutputFill& fill = **static_cast<std::shared_ptr<OutputFill>*>(data);
    if (info->type & GST_PAD_PROBE_TYPE_BUFFER) {
        const GstBuffer* b = GST_PAD_PROBE_INFO_BUFFER(info);
        if (GST_BUFFER_PTS_IS_VALID(b) && fill.segment.format == GST_FORMAT_TIME) {
            const GstClockTime duration =
                GST_BUFFER_DURATION_IS_VALID(b) ? GST_BUFFER_DURATION(b) : 0;
            const GstClockTime end = gst_segment_to_running_time(&fill.segment, GST_FORMAT_TIME,
                                                                 GST_BUFFER_PTS(b) + duration);
            if (GST_CLOCK_TIME_IS_VALID(end))
                fill.end = end;
        }
        return GST_PAD_PROBE_OK;
    }
    GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info);
    switch (GST_EVENT_TYPE(event)) {
    case GST_EVENT_SEGMENT: {
        const GstSegment* segment = nullptr;
        gst_event_parse_segment(event, &segment);
        gst_segment_copy_into(segment, &fill.segment);
        break;
    }
    case GST_EVENT_FLUSH_STOP:
        fill.end = GST_CLOCK_TIME_NONE;
        break;
    default:
        break;
    }
    return GST_PAD_PROBE_OK;
}

// What a held end looks at: whether the pipeline is on its way down (to READY or NULL: a stop,
// a close), and otherwise how long until the stream has been heard up to `end`, as the pipeline's
// clock tells, or nothing when the pipeline does not play (paused or prerolled: its end does not
// come closer). Only the playbin's own object lock is taken, for a moment: never a lock that a
// state change holds while it waits for this streaming thread.
struct PipelineNow {
    bool leaving = false;
    std::optional<GstClockTimeDiff> left;
};

PipelineNow lookAt(GstElement* playbin, GstClockTime end) {
    GstClock* clock = nullptr;
    GST_OBJECT_LOCK(playbin);
    // The target is set before any element changes state, and the pads stay unflushed until the
    // decoders' turn comes, after the outputs'.
    const bool leaving = GST_STATE_TARGET(playbin) < GST_STATE_PAUSED;
    const bool playing = GST_STATE(playbin) == GST_STATE_PLAYING &&
                         GST_STATE_PENDING(playbin) == GST_STATE_VOID_PENDING;
    if (!leaving && playing && GST_ELEMENT_CLOCK(playbin))
        clock = GST_CLOCK(gst_object_ref(GST_ELEMENT_CLOCK(playbin)));
    const GstClockTime base = GST_ELEMENT_CAST(playbin)->base_time;
    GST_OBJECT_UNLOCK(playbin);
    if (!clock)
        return {leaving, std::nullopt};
    const GstRef<GstClock> owned = GstRef<GstClock>::adopt(clock);
    return {false, GST_CLOCK_DIFF(gst_clock_get_time(clock) - base, end)};
}

// Where the files handed over enter the output. Each claimed by its decoded stream waits here,
// in the order of the stream, until that stream starts through the output's queue.
struct OutputGate {
    std::mutex mutex;
    std::deque<std::shared_ptr<GstHandedFile>> coming;
    std::shared_ptr<GstHandedFile> current; // the handed file passing to the output now
};

struct Setup {
    GstElement* playbin = nullptr; // outlives every stream it carries
    std::shared_ptr<GstHandOver> handOver;
    std::shared_ptr<OutputFill> fill;
    std::shared_ptr<OutputGate> gate;
};

constexpr const char* kGateKey = "tunegrid-output-gate";

QByteArray streamIdOf(GstEvent* event) {
    const gchar* id = nullptr;
    gst_event_parse_stream_start(event, &id);
    return QByteArray(id ? id : "");
}

// On the thread of the output's queue, as data leaves it for the output.
GstPadProbeReturn gateOutput(GstPad*, GstPadProbeInfo* info, gpointer data) {
    OutputGate& gate = **static_cast<std::shared_ptr<OutputGate>*>(data);
    if (info->type & (GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_BUFFER_LIST)) {
        std::lock_guard lock(gate.mutex);
        return gate.current && gate.current->dropped() ? GST_PAD_PROBE_DROP : GST_PAD_PROBE_OK;
    }
    GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info);
    if (GST_EVENT_TYPE(event) == GST_EVENT_STREAM_START) {
        const QByteArray id = streamIdOf(event);
        std::lock_guard lock(gate.mutex);
        gate.current.reset();
        // The first of those waiting that this stream is; a stream of the device's own open
        // is none of them.
        for (auto it = gate.coming.begin(); it != gate.coming.end(); ++it) {
            if ((*it)->streamId == id) {
                (*it)->start();
                gate.current = *it;
                gate.coming.erase(gate.coming.begin(), std::next(it));
                break;
            }
        }
    } else if (GST_EVENT_TYPE(event) == GST_EVENT_FLUSH_STOP) {
        std::lock_guard lock(gate.mutex);
        gate.current.reset();
    }
    return GST_PAD_PROBE_OK;
}

void deleteGate(gpointer data) {
    delete static_cast<std::shared_ptr<OutputGate>*>(data);
}

// The stream start of a handed file's decoded stream, when it had not passed yet at its claim.
GstPadProbeReturn learnStreamId(GstPad*, GstPadProbeInfo* info, gpointer data) {
    GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info);
    if (GST_EVENT_TYPE(event) != GST_EVENT_STREAM_START)
        return GST_PAD_PROBE_OK;
    const auto& [gate, handed] =
        *static_cast<std::pair<std::shared_ptr<OutputGate>, std::shared_ptr<GstHandedFile>>*>(data);
    std::lock_guard lock(gate->mutex);
    handed->streamId = streamIdOf(event);
    return GST_PAD_PROBE_REMOVE;
}

void deleteLearner(gpointer data) {
    delete static_cast<std::pair<std::shared_ptr<OutputGate>, std::shared_ptr<GstHandedFile>>*>(
        data);
}

// On the streaming thread, with the end of a decoded stream in hand: its last buffer has just
// gone into the output's queue. Only a pipeline that plays lets go for a file named: the one
// named is for the track being heard, and a pipeline prerolled or paused meanwhile (whose end
// does not come closer) must not take it. It lets go once it plays again.
GstPadProbeReturn holdEnd(GstPad* pad, GstPadProbeInfo* info, gpointer data) {
    if (GST_EVENT_TYPE(GST_PAD_PROBE_INFO_EVENT(info)) != GST_EVENT_EOS)
        return GST_PAD_PROBE_OK;
    const Setup& setup = *static_cast<Setup*>(data);
    const GstClockTime end = setup.fill->end;
    if (!GST_CLOCK_TIME_IS_VALID(end))
        return GST_PAD_PROBE_OK;
    GstHandOver& handOver = *setup.handOver;
    std::unique_lock lock(handOver.mutex);
    while (!GST_PAD_IS_FLUSHING(pad)) {
        lock.unlock();
        PipelineNow now = lookAt(setup.playbin, end);
        // A pause fading out is a pause already: its end comes no closer.
        if (const auto desk = deskOf(setup.playbin); desk && desk->pausing())
            now.left.reset();
        lock.lock();
        if (now.leaving)
            break;
        if (now.left && (handOver.canHand() || *now.left <= GstClockTimeDiff(kCushion)))
            return GST_PAD_PROBE_OK;
        handOver.named.wait_for(lock, now.left ? kLookAgain : kLookAgainStill);
    }
    // The pipeline is on its way down: the end is of no more use, and let through it would run
    // the player's move to the next file (its about-to-finish, the next file's decoding brought
    // up) in the middle of that state change, whose locks it then meets.
    return GST_PAD_PROBE_DROP;
}

void deleteSetup(gpointer data) {
    delete static_cast<Setup*>(data);
}

void deleteSetupClosure(gpointer data, GClosure*) {
    deleteSetup(data);
}

void deleteFill(gpointer data) {
    delete static_cast<std::shared_ptr<OutputFill>*>(data);
}

// Each decoded stream leaves the decoding part by a pad of its own, whose target is the last
// element of that stream's decoding (its decoder, or its parser for raw audio): upstream of where
// the decoding part sees that everything was read and the player moves on.
void onDecodedPad(GstElement* decode, GstPad* pad, gpointer data) {
    const Setup& setup = *static_cast<Setup*>(data);
    const GstRef<GstPad> target = decodedTarget(pad);
    if (!target)
        return;
    gst_pad_add_probe(target.get(), GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM, holdEnd, new Setup(setup),
                      deleteSetup);
    std::shared_ptr<GstHandedFile> handed;
    if (const QString uri = decodedUri(decode); !uri.isEmpty()) {
        std::lock_guard lock(setup.handOver->mutex);
        handed = setup.handOver->claim(uri);
    }
    if (!handed)
        return;
    GstEvent* start = gst_pad_get_sticky_event(target.get(), GST_EVENT_STREAM_START, 0);
    std::lock_guard lock(setup.gate->mutex);
    setup.gate->coming.push_back(handed);
    if (start) {
        handed->streamId = streamIdOf(start);
        gst_event_unref(start);
    } else {
        gst_pad_add_probe(target.get(), GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM, learnStreamId,
                          new std::pair(setup.gate, std::move(handed)), deleteLearner);
    }
}

constexpr const char* kWatched = "tunegrid-end-hold";

// The decoding part and the output's queue are made as the first file opens, and may be made
// anew (or put back) later.
void onElementSetup(GstElement*, GstElement* element, gpointer data) {
    if (g_object_get_data(G_OBJECT(element), kWatched))
        return;
    const Setup& setup = *static_cast<Setup*>(data);
    if (madeBy(element, "decodebin")) {
        g_object_set_data(G_OBJECT(element), kWatched, GINT_TO_POINTER(1));
        g_signal_connect_data(element, "pad-added", G_CALLBACK(onDecodedPad), new Setup(setup),
                              deleteSetupClosure, GConnectFlags(0));
    } else if (madeBy(element, "queue") && g_str_has_prefix(GST_OBJECT_NAME(element), "aqueue")) {
        g_object_set_data(G_OBJECT(element), kWatched, GINT_TO_POINTER(1));
        const GstRef<GstPad> sink =
            GstRef<GstPad>::adopt(gst_element_get_static_pad(element, "sink"));
        if (sink)
            gst_pad_add_probe(
                sink.get(),
                GstPadProbeType(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM),
                watchOutputFill, new std::shared_ptr<OutputFill>(setup.fill), deleteFill);
        const GstRef<GstPad> src =
            GstRef<GstPad>::adopt(gst_element_get_static_pad(element, "src"));
        if (src)
            gst_pad_add_probe(src.get(),
                              GstPadProbeType(GST_PAD_PROBE_TYPE_BUFFER |
                                              GST_PAD_PROBE_TYPE_BUFFER_LIST |
                                              GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM |
                                              GST_PAD_PROBE_TYPE_EVENT_FLUSH),
                              gateOutput, new std::shared_ptr<OutputGate>(setup.gate), deleteGate);
    }
}

} // namespace

void holdEndsForTheNextFile(GstElement* playbin, std::shared_ptr<GstHandOver> handOver) {
    auto gate = std::make_shared<OutputGate>();
    g_object_set_data_full(G_OBJECT(playbin), kGateKey, new std::shared_ptr<OutputGate>(gate),
                           deleteGate);
    g_signal_connect_data(
        playbin, "element-setup", G_CALLBACK(onElementSetup),
        new Setup{playbin, std::move(handOver), std::make_shared<OutputFill>(), std::move(gate)},
        deleteSetupClosure, GConnectFlags(0));
}

void forgetHandedFiles(GstElement* playbin) {
    const auto* gate =
        static_cast<std::shared_ptr<OutputGate>*>(g_object_get_data(G_OBJECT(playbin), kGateKey));
    if (!gate)
        return;
    std::lock_guard lock((*gate)->mutex);
    (*gate)->coming.clear();
    (*gate)->current.reset();
}

} // namespace tunegrid
