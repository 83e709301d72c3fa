#include "playback/gst/GstTrimClip.h"

#include "playback/gst/GstElements.h"
#include "playback/gst/GstSegues.h"
#include "playback/gst/GstTrackGain.h"

#include <gst/audio/audio.h>

#include <algorithm>

namespace tunegrid {

namespace {

struct Setup {
    TrimSetup trims;
    GstElement* playbin = nullptr; // outlives every stream it carries
};

// One decoded stream, on its streaming thread only.
struct Clip {
    Setup setup;
    QString uri;
    QString key;
    std::optional<GstClockTime> fileEnd; // as the decoding tells it
    std::optional<GstClockTime> start;
    std::optional<GstClockTime> end;     // where the stream ends now
    std::optional<GstClockTime> trimEnd; // where its trim ends it
    GstSegment segment{};
    gint rate = 0;
    gint bpf = 0;
    bool overlapDecided = false;
    bool ended = false; // everything from here on is past the end
};

void deleteClip(gpointer data) {
    delete static_cast<Clip*>(data);
}

void deleteSetup(gpointer data) {
    delete static_cast<Setup*>(data);
}

void deleteSetupClosure(gpointer data, GClosure*) {
    deleteSetup(data);
}

std::optional<GstClockTime> nanoseconds(const std::optional<qint64>& ms) {
    if (!ms || *ms < 0)
        return std::nullopt;
    return GstClockTime(*ms) * GST_MSECOND;
}

// The stream's time starts at the start point, so that the output plays its first sample at once
// and the time played counts in the file's own time.
GstEvent* segmentFromStart(GstEvent* event, Clip& clip) {
    const GstSegment* in = nullptr;
    gst_event_parse_segment(event, &in);
    gst_segment_copy_into(in, &clip.segment);
    if (!clip.start || in->format != GST_FORMAT_TIME || in->rate <= 0 || in->start >= *clip.start)
        return event;
    GstSegment out;
    gst_segment_copy_into(in, &out);
    const GstClockTime skipped = *clip.start - in->start;
    out.start = *clip.start;
    out.time = in->time + skipped;
    out.position = std::max(out.position, out.start);
    gst_segment_copy_into(&out, &clip.segment);
    GstEvent* replaced = gst_event_new_segment(&out);
    gst_event_set_seqnum(replaced, gst_event_get_seqnum(event));
    gst_event_unref(event);
    return replaced;
}

GstPadProbeReturn endOfTrim(GstPadProbeInfo* info) {
    gst_buffer_unref(GST_PAD_PROBE_INFO_BUFFER(info));
    GST_PAD_PROBE_INFO_DATA(info) = nullptr;
    // Told upstream as the end of the file: it stops reading and ends the stream.
    GST_PAD_PROBE_INFO_FLOW_RETURN(info) = GST_FLOW_EOS;
    return GST_PAD_PROBE_HANDLED;
}

// The next file named, when it can be handed to the stream.
QString namedNext(GstHandOver& handOver) {
    std::lock_guard lock(handOver.mutex);
    return handOver.canHand() ? handOver.next : QString();
}

// At the buffer from `from` to `to` that reaches the file's overlap point: the point, when the
// file ends there to overlap the next one. Decided once per stream.
std::optional<GstClockTime> overlapPoint(GstPad* pad, Clip& clip, GstClockTime from,
                                         GstClockTime to) {
    GstSegues& segues = *clip.setup.trims.segues;
    if (!clip.fileEnd) {
        gint64 length = -1;
        if (gst_pad_query_duration(pad, GST_FORMAT_TIME, &length) && length > 0)
            clip.fileEnd = GstClockTime(length);
        else
            return std::nullopt;
    }
    const GstClockTime overlap = GstClockTime(segues.ms()) * GST_MSECOND;
    const GstClockTime end = std::min(*clip.fileEnd, clip.end.value_or(*clip.fileEnd));
    const GstClockTime start = clip.start.value_or(0);
    if (end < start + 2 * overlap) {
        clip.overlapDecided = true; // too short: it plays whole
        return std::nullopt;
    }
    const GstClockTime point = end - overlap;
    if (to <= point)
        return std::nullopt;
    clip.overlapDecided = true;
    // Reached with the point already read past (a file opened at it), it plays to its end.
    if (from > point)
        return std::nullopt;
    const QString next = namedNext(*clip.setup.trims.handOver);
    if (next.isEmpty() || !segues.longEnough(next, [pad] { return GST_PAD_IS_FLUSHING(pad); }))
        return std::nullopt;
    GstDesk& desk = *clip.setup.trims.desk;
    const std::uint64_t number = desk.commitOverlap(segues.ms());
    segues.readTail(clip.uri, qint64(point), qint64(end), stageGainNow(clip.setup.playbin),
                    clip.setup.trims.desk, number);
    clip.end = point;
    return point;
}

GstPadProbeReturn clipBuffer(GstPad* pad, GstPadProbeInfo* info, Clip& clip) {
    if (clip.ended)
        return endOfTrim(info);
    GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
    if (!GST_BUFFER_PTS_IS_VALID(buffer) || clip.rate <= 0 || clip.bpf <= 0 ||
        clip.segment.format != GST_FORMAT_TIME)
        return GST_PAD_PROBE_OK;
    const GstClockTime from = GST_BUFFER_PTS(buffer);
    const GstClockTime to =
        from + gst_util_uint64_scale(gst_buffer_get_size(buffer) / guint(clip.bpf), GST_SECOND,
                                     guint64(clip.rate));
    std::optional<GstClockTime> stop = clip.end;
    if (!clip.overlapDecided && clip.setup.trims.segues->ms() > 0)
        stop = overlapPoint(pad, clip, from, to).value_or(stop.value_or(GST_CLOCK_TIME_NONE));
    if (stop && from >= *stop) {
        clip.ended = true;
        return endOfTrim(info);
    }
    const bool beforeStart = clip.start && from < *clip.start;
    const bool pastStop = stop && to > *stop;
    if (!beforeStart && !pastStop)
        return GST_PAD_PROBE_OK;
    GstSegment bounds;
    gst_segment_copy_into(&clip.segment, &bounds);
    if (clip.start)
        bounds.start = std::max(bounds.start, *clip.start);
    if (stop)
        bounds.stop = GST_CLOCK_TIME_IS_VALID(bounds.stop) ? std::min(bounds.stop, *stop) : *stop;
    GstBuffer* clipped = gst_audio_buffer_clip(buffer, &bounds, clip.rate, clip.bpf);
    GST_PAD_PROBE_INFO_DATA(info) = clipped;
    if (pastStop)
        clip.ended = true;
    return clipped ? GST_PAD_PROBE_OK : GST_PAD_PROBE_DROP;
}

GstPadProbeReturn onDecoded(GstPad* pad, GstPadProbeInfo* info, gpointer data) {
    Clip& clip = *static_cast<Clip*>(data);
    if (info->type & GST_PAD_PROBE_TYPE_BUFFER)
        return clipBuffer(pad, info, clip);
    GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info);
    switch (GST_EVENT_TYPE(event)) {
    case GST_EVENT_CAPS: {
        GstCaps* caps = nullptr;
        gst_event_parse_caps(event, &caps);
        GstAudioInfo audio;
        if (caps && gst_audio_info_from_caps(&audio, caps)) {
            clip.rate = GST_AUDIO_INFO_RATE(&audio);
            clip.bpf = GST_AUDIO_INFO_BPF(&audio);
        }
        break;
    }
    case GST_EVENT_SEGMENT:
        GST_PAD_PROBE_INFO_DATA(info) = segmentFromStart(event, clip);
        break;
    case GST_EVENT_FLUSH_STOP:
        clip.ended = false;
        clip.overlapDecided = false;
        clip.end = clip.trimEnd;
        break;
    default:
        break;
    }
    return GST_PAD_PROBE_OK;
}

void onDecodedPad(GstElement* decode, GstPad* pad, gpointer data) {
    const Setup& setup = *static_cast<Setup*>(data);
    const GstRef<GstPad> target = decodedTarget(pad);
    if (!target)
        return;
    const QString uri = decodedUri(decode);
    if (uri.isEmpty())
        return;
    auto* clip = new Clip;
    clip->setup = setup;
    clip->uri = uri;
    clip->key = GstTrims::keyOf(uri);
    if (const std::optional<TrackTrim> trim = setup.trims.trims->find(clip->key)) {
        clip->start = nanoseconds(trim->startMs);
        clip->end = nanoseconds(trim->endMs);
        clip->trimEnd = clip->end;
    }
    gst_pad_add_probe(target.get(),
                      GstPadProbeType(GST_PAD_PROBE_TYPE_BUFFER |
                                      GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM |
                                      GST_PAD_PROBE_TYPE_EVENT_FLUSH),
                      onDecoded, clip, deleteClip);
}

constexpr const char* kWatched = "tunegrid-trim-clip";

void onElementSetup(GstElement*, GstElement* element, gpointer data) {
    if (!madeBy(element, "decodebin") || g_object_get_data(G_OBJECT(element), kWatched))
        return;
    g_object_set_data(G_OBJECT(element), kWatched, GINT_TO_POINTER(1));
    g_signal_connect_data(element, "pad-added", G_CALLBACK(onDecodedPad),
                          new Setup(*static_cast<Setup*>(data)), deleteSetupClosure,
                          GConnectFlags(0));
}

} // namespace

void fitTrimClips(GstElement* playbin, TrimSetup setup) {
    g_signal_connect_data(playbin, "element-setup", G_CALLBACK(onElementSetup),
                          new Setup{std::move(setup), playbin}, deleteSetupClosure,
                          GConnectFlags(0));
}

} // namespace tunegrid
