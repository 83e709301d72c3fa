/*
 * Gives each decoded stream its file's trim. The element-setup handler on playbin marks each
 * decodebin once and connects its pad-added handler, which puts a probe on the target of each
 * decoded pad. Each probe keeps the state of one stream in a Clip, which it owns and deletes when
 * the probe is removed. Caps events supply the sample rate and bytes per frame, segment events are
 * moved to the start point, and buffers are passed, clipped or turned into the end of the stream.
 * Copies of Setup carry the shared trims and desk from playbin to each decodebin's handler.
 */
#include "playback/gst/GstTrimClip.h"

#include "playback/gst/GstElements.h"

#include <gst/audio/audio.h>

#include <algorithm>

namespace tunegrid {

namespace {

struct Setup {
    std::shared_ptr<GstTrims> trims;
    std::shared_ptr<GstDesk> desk;
};

// One decoded stream, on its streaming thread only.
struct Clip {
    std::shared_ptr<GstDesk> desk;
    QString key;
    std::optional<GstClockTime> start;
    std::optional<GstClockTime> end;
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

// A missing or negative time means no trim on that side.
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
    // Only a forward time segment that begins before the start point is moved. Any other segment
    // passes as it came, and its copy is kept for clipping buffers.
    if (!clip.start || in->format != GST_FORMAT_TIME || in->rate <= 0 || in->start >= *clip.start)
        return event;
    GstSegment out;
    gst_segment_copy_into(in, &out);
    // For example, with a start of 2 s and an incoming segment with start 0 and time 0, the new
    // segment starts at 2 s with time 2 s, so the time played matches the file's own clock.
    const GstClockTime skipped = *clip.start - in->start;
    out.start = *clip.start;
    out.time = in->time + skipped;
    out.position = std::max(out.position, out.start);
    gst_segment_copy_into(&out, &clip.segment);
    GstEvent* replaced = gst_event_new_segment(&out);
    // Keeping the seqnum lets the replacement be matched to the seek or flush that caused it.
    gst_event_set_seqnum(replaced, gst_event_get_seqnum(event));
    gst_event_unref(event);
    return replaced;
}

// The buffer is released here and the probe reports it as handled, so the push returns end of
// stream upstream instead of reaching the output.
GstPadProbeReturn endOfTrim(GstPadProbeInfo* info) {
    gst_buffer_unref(GST_PAD_PROBE_INFO_BUFFER(info));
    GST_PAD_PROBE_INFO_DATA(info) = nullptr;
    // Told upstream as the end of the file: it stops reading and ends the stream.
    GST_PAD_PROBE_INFO_FLOW_RETURN(info) = GST_FLOW_EOS;
    return GST_PAD_PROBE_HANDLED;
}

GstPadProbeReturn clipBuffer(GstPadProbeInfo* info, Clip& clip) {
    if (clip.ended)
        return endOfTrim(info);
    GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
    if (!GST_BUFFER_PTS_IS_VALID(buffer) || clip.rate <= 0 || clip.bpf <= 0 ||
        clip.segment.format != GST_FORMAT_TIME)
        return GST_PAD_PROBE_OK;
    const GstClockTime from = GST_BUFFER_PTS(buffer);
    // The end time comes from the frame count. For example, 17640 bytes at 4 bytes per frame and
    // 44100 Hz is 4410 frames, so `to` is `from` plus 100 ms.
    const GstClockTime to =
        from + gst_util_uint64_scale(gst_buffer_get_size(buffer) / guint(clip.bpf), GST_SECOND,
                                     guint64(clip.rate));
    std::optional<GstClockTime> stop = clip.end;
    // The armed overlap point is looked at only until a buffer reaches past it. After that the
    // choice holds until the next flush.
    if (!clip.overlapDecided) {
        if (const std::optional<qint64> point = clip.desk->armedPoint(clip.key);
            point && to > GstClockTime(*point)) {
            clip.overlapDecided = true;
            // Armed too late, with the point already read past, the file plays to its end: its
            // tail would repeat what was heard.
            if (from <= GstClockTime(*point) && clip.desk->commit(clip.key)) {
                // GST_CLOCK_TIME_NONE is the largest clock value, so with no end point the minimum
                // is the overlap point.
                stop = std::min(stop.value_or(GST_CLOCK_TIME_NONE), GstClockTime(*point));
                clip.end = stop;
            }
        }
    }
    // Once a buffer starts at or after the stop, this buffer and every later one end the stream.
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
    // gst_audio_buffer_clip takes the buffer and returns the part inside the bounds, or null when
    // nothing lies inside. A null result is then dropped.
    GstBuffer* clipped = gst_audio_buffer_clip(buffer, &bounds, clip.rate, clip.bpf);
    GST_PAD_PROBE_INFO_DATA(info) = clipped;
    if (pastStop)
        clip.ended = true;
    return clipped ? GST_PAD_PROBE_OK : GST_PAD_PROBE_DROP;
}

GstPadProbeReturn onDecoded(GstPad*, GstPadProbeInfo* info, gpointer data) {
    Clip& clip = *static_cast<Clip*>(data);
    if (info->type & GST_PAD_PROBE_TYPE_BUFFER)
        return clipBuffer(info, clip);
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
    // After a flush, such as a seek, playback may go on from before the end. Both the end state
    // and the overlap decision start over.
    case GST_EVENT_FLUSH_STOP:
        clip.ended = false;
        clip.overlapDecided = false;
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
    clip->desk = setup.desk;
    clip->key = GstTrims::keyOf(uri);
    if (const std::optional<TrackTrim> trim = setup.trims->find(clip->key)) {
        clip->start = nanoseconds(trim->startMs);
        clip->end = nanoseconds(trim->endMs);
    }
    // deleteClip is the probe's destroy notify, so the Clip lives exactly as long as the probe.
    gst_pad_add_probe(target.get(),
                      GstPadProbeType(GST_PAD_PROBE_TYPE_BUFFER |
                                      GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM |
                                      GST_PAD_PROBE_TYPE_EVENT_FLUSH),
                      onDecoded, clip, deleteClip);
}

constexpr const char* kWatched = "tunegrid-trim-clip";

void onElementSetup(GstElement*, GstElement* element, gpointer data) {
    // The mark keeps a decodebin reported more than once from getting a second pad-added handler.
    if (!madeBy(element, "decodebin") || g_object_get_data(G_OBJECT(element), kWatched))
        return;
    g_object_set_data(G_OBJECT(element), kWatched, GINT_TO_POINTER(1));
    // Each decodebin gets its own copy of Setup, which is deleted when its signal connection goes.
    g_signal_connect_data(element, "pad-added", G_CALLBACK(onDecodedPad),
                          new Setup(*static_cast<Setup*>(data)), deleteSetupClosure,
                          GConnectFlags(0));
}

} // namespace

// Only decodebins set up after this call are hooked, so it has to come before playbin builds its
// decoders.
void fitTrimClips(GstElement* playbin, std::shared_ptr<GstTrims> trims,
                  std::shared_ptr<GstDesk> desk) {
    g_signal_connect_data(playbin, "element-setup", G_CALLBACK(onElementSetup),
                          new Setup{std::move(trims), std::move(desk)}, deleteSetupClosure,
                          GConnectFlags(0));
}

} // namespace tunegrid
