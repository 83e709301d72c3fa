/*
 * Mixes and fades the output's interleaved stereo float stream in place, on the streaming thread,
 * under one mutex that the player and decoding threads also take to ask for fades and overlaps. A
 * pad probe hands each buffer to process. It records where the buffer ends, mixes a tail under the
 * new stream once a stream start has turned a committed overlap into mixing, starts any fade asked
 * for, then applies the gain ramp. Segment, flush and end-of-stream events reach the desk through
 * the same probe; at end of stream, a supplied tail that never began mixing is pushed as one extra
 * buffer.
 */
#include "playback/gst/GstDesk.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace tunegrid {

namespace {

// Scales without 64-bit overflow: 48000 frames give one second, 480 frames give 10 ms.
GstClockTime framesToTime(std::size_t frames) {
    return gst_util_uint64_scale(frames, GST_SECOND, GstDesk::kRate);
}

// The linear floor: 10^(-60/20) = 0.001.
double floorGain() {
    return std::pow(10.0, GstDesk::kFadeFloorDb / 20.0);
}

} // namespace

void GstDesk::fadeTo(double target, int ms) {
    // The atomic count moves before the lock is taken, so a reset that read asOf earlier sees this
    // request and keeps the fade.
    ++requests_;
    std::lock_guard lock(mutex_);
    fadeAsked_ = true;
    fadeTarget_ = std::clamp(target, 0.0, 1.0);
    // For example, 500 ms gives 500 * 48000 / 1000 = 24000 frames; a negative ms counts as 0,
    // which startFade applies at once.
    fadeFrames_ = std::size_t(std::max(ms, 0)) * kRate / 1000;
    // Nothing is reported until the next buffer has started this fade.
    fadeDoneAt_.reset();
}

std::optional<GstClockTime> GstDesk::fadeDoneAt() const {
    std::lock_guard lock(mutex_);
    return fadeDoneAt_;
}

bool GstDesk::atUnity() const {
    std::lock_guard lock(mutex_);
    // A fade asked for but not yet started is judged by its target alone.
    return fadeAsked_ ? fadeTarget_ >= 1 : (fadeLeft_ == 0 && gain_ >= 1);
}

void GstDesk::reset(std::uint64_t asOf) {
    std::lock_guard lock(mutex_);
    // The level is restored only when no fade or pause came after asOf; the overlap is cleared
    // either way.
    if (requests_ == asOf) {
        pausing_ = false;
        gain_ = 1;
        fadeAsked_ = false;
        fadeTarget_ = 1;
        fadeLeft_ = 0;
        fadeDoneAt_.reset();
    }
    overlap_ = Overlap::None;
    tail_ = {};
    lastEnd_ = GST_CLOCK_TIME_NONE;
}

void GstDesk::setVolume(double gain) {
    std::lock_guard lock(mutex_);
    volume_ = gain;
}

std::uint64_t GstDesk::commitOverlap(int ms) {
    std::lock_guard lock(mutex_);
    overlap_ = Overlap::Committed;
    // At least 1 ms, so mix never divides by a zero length: 2000 ms gives 96000 frames.
    overlapFrames_ = std::size_t(std::max(ms, 1)) * kRate / 1000;
    tailSupplied_ = false;
    tail_ = {};
    tailFrame_ = 0;
    // Each commit gets a new number, so supplyTail ignores a tail sent for an earlier commit.
    return ++overlapNumber_;
}

void GstDesk::supplyTail(std::uint64_t overlap, GstTail tail) {
    std::lock_guard lock(mutex_);
    if (overlap != overlapNumber_ || overlap_ == Overlap::None)
        return;
    tail_ = std::move(tail);
    tailSupplied_ = true;
    // A tail that could not be read: what follows just plays, from here at full level.
    if (tail_.samples.empty() && overlap_ == Overlap::Mixing)
        overlap_ = Overlap::None;
}

void GstDesk::streamStarts() {
    std::lock_guard lock(mutex_);
    // A fade for a stop was the track's that just ended (a pause's holds for whatever plays):
    // the next file starts at full level, and under an overlap the fade goes on with the tail.
    const bool stopFading = !pausing_ && fadeTarget_ <= 0;
    if (overlap_ == Overlap::Committed) {
        overlap_ = Overlap::Mixing;
        tailFrame_ = 0;
        // A stop's ramp already running carries on, on the tail only, with its level, step and
        // frames left.
        tailFade_ = stopFading ? std::optional(Ramp{gain_, fadeStep_, fadeLeft_}) : std::nullopt;
        // A stop asked for but not yet started gets a fresh ramp on the tail, from the current
        // level down to the floor over the whole fade; Ramp::next returns 0 on the last frame.
        if (stopFading && fadeAsked_)
            tailFade_ = Ramp{gain_,
                             std::pow(floorGain() / std::max(gain_, floorGain()),
                                      1.0 / double(std::max<std::size_t>(fadeFrames_, 1))),
                             fadeFrames_};
    }
    // The new stream then starts unfaded.
    if (stopFading) {
        gain_ = 1;
        fadeAsked_ = false;
        fadeTarget_ = 1;
        fadeLeft_ = 0;
    }
}

void GstDesk::segment(const GstSegment& segment) {
    std::lock_guard lock(mutex_);
    // Kept so that startFade can turn a fade's end into running time.
    gst_segment_copy_into(&segment, &segment_);
}

void GstDesk::flushed() {
    std::lock_guard lock(mutex_);
    // A flush drops the overlap and its tail but leaves the fade as it is.
    overlap_ = Overlap::None;
    tail_ = {};
    lastEnd_ = GST_CLOCK_TIME_NONE;
}

GstClockTime GstDesk::lastEnd() const {
    std::lock_guard lock(mutex_);
    return lastEnd_;
}

void GstDesk::process(float* samples, std::size_t frames, GstClockTime pts) {
    std::lock_guard lock(mutex_);
    // An invalid pts leaves the previous end in place; sendTailLeft stamps its buffer with this
    // end.
    if (GST_CLOCK_TIME_IS_VALID(pts))
        lastEnd_ = pts + framesToTime(frames);
    // Mixing comes before fading, so a fade also acts on the mixed tail.
    if (overlap_ == Overlap::Mixing)
        mix(samples, frames);
    if (fadeAsked_)
        startFade(pts);
    applyFade(samples, frames);
}

void GstDesk::startFade(GstClockTime pts) {
    // The request is used up here; the ramp runs from this buffer on.
    fadeAsked_ = false;
    fadeLeft_ = fadeFrames_;
    // The ramp is even in decibels: from the level now (or the floor, from silence) to the
    // target (or the floor, on the way to silence).
    const double from = std::max(gain_, floorGain());
    const double to = std::max(fadeTarget_, floorGain());
    // Falling from 1 over 24000 frames: step = 0.001^(1/24000) ≈ 0.999712, so the level reaches
    // the floor on the last frame, where applyFade sets it to the target of 0.
    fadeStep_ = fadeLeft_ > 0 ? std::pow(to / from, 1.0 / double(fadeLeft_)) : 1.0;
    // A zero-length fade jumps straight to its target.
    if (fadeLeft_ == 0)
        gain_ = fadeTarget_;
    else if (gain_ < floorGain())
        gain_ = floorGain();
    // The fade's end in the segment's time, converted to running time only for a time-format
    // segment.
    const GstClockTime end =
        GST_CLOCK_TIME_IS_VALID(pts) ? pts + framesToTime(fadeFrames_) : GST_CLOCK_TIME_NONE;
    const GstClockTime done = segment_.format == GST_FORMAT_TIME && GST_CLOCK_TIME_IS_VALID(end)
                                  ? gst_segment_to_running_time(&segment_, GST_FORMAT_TIME, end)
                                  : GST_CLOCK_TIME_NONE;
    // A ramp whose end cannot be placed in time is taken as done when it is processed; the
    // caller's own limit covers what the output still holds.
    fadeDoneAt_ = GST_CLOCK_TIME_IS_VALID(done) ? done : 0;
}

void GstDesk::applyFade(float* samples, std::size_t frames) {
    // At full level with no ramp, the buffer is left untouched.
    if (fadeLeft_ == 0 && gain_ >= 1)
        return;
    if (fadeLeft_ == 0 && gain_ <= 0) {
        // Silenced with no ramp left: the whole buffer is zeroed.
        std::memset(samples, 0, frames * kChannels * sizeof(float));
        return;
    }
    for (std::size_t f = 0; f < frames; ++f) {
        // The step comes before the sample, so a ramp's first frame already moves; its last frame
        // snaps to the exact target, which removes any rounding drift.
        if (fadeLeft_ > 0) {
            gain_ *= fadeStep_;
            if (--fadeLeft_ == 0)
                gain_ = fadeTarget_;
        }
        const auto g = float(gain_);
        samples[f * kChannels] *= g;
        samples[f * kChannels + 1] *= g;
    }
}

void GstDesk::mix(float* samples, std::size_t frames) {
    // tailFrame_ counts frames across buffers, so the curve continues from one buffer to the next.
    const std::size_t total = overlapFrames_;
    const std::size_t tailFrames = tail_.samples.size() / kChannels;
    const double tailGain = tail_.gain * volume_;
    std::size_t f = 0;
    for (; f < frames && tailFrame_ < total; ++f, ++tailFrame_) {
        // Equal power: the two levels' squares add up to one all through, so uncorrelated
        // music keeps its loudness across the overlap.
        const double x = (double(tailFrame_) + 0.5) / double(total) * std::numbers::pi / 2;
        const auto in = float(std::sin(x));
        const auto out = float(std::cos(x) * tailGain);
        // Past the end of a short tail, only the new stream plays, still fading in.
        const bool fromTail = tailFrame_ < tailFrames;
        const float faded = tailFade_ ? float(tailFade_->next()) : 1.0F;
        for (int c = 0; c < kChannels; ++c) {
            float& s = samples[f * kChannels + c];
            s = s * in +
                (fromTail ? tail_.samples[tailFrame_ * kChannels + c] * out * faded : 0.0F);
        }
    }
    // Mixing ends after the overlap's length, or at once when the tail supplied was empty.
    if (tailFrame_ >= total || (tailSupplied_ && tail_.samples.empty())) {
        overlap_ = Overlap::None;
        tail_ = {};
        tailFade_.reset();
    }
}

std::vector<float> GstDesk::takeTailLeft() {
    std::lock_guard lock(mutex_);
    // Only a tail that was supplied but never started mixing is returned here.
    if (overlap_ != Overlap::Committed || !tailSupplied_)
        return {};
    std::vector<float> left = std::move(tail_.samples);
    // It gets the same file gain and knob volume that mix would give it.
    const auto gain = float(tail_.gain * volume_);
    for (float& s : left)
        s *= gain;
    overlap_ = Overlap::None;
    tail_ = {};
    // The desk's fade, and its progress, also apply to this tail.
    applyFade(left.data(), left.size() / kChannels);
    return left;
}

namespace {

using Desk = std::shared_ptr<GstDesk>;

// GLib's destroy notify: deleting the heap shared_ptr drops one reference to the desk.
void deleteDesk(gpointer data) {
    delete static_cast<Desk*>(data);
}

bool processBuffer(GstDesk& desk, GstBuffer* buffer) {
    GstMapInfo map;
    // A buffer that cannot be mapped passes on unprocessed.
    if (!gst_buffer_map(buffer, &map, GST_MAP_READWRITE))
        return false;
    desk.process(reinterpret_cast<float*>(map.data),
                 map.size / (sizeof(float) * GstDesk::kChannels), GST_BUFFER_PTS(buffer));
    gst_buffer_unmap(buffer, &map);
    return true;
}

// What is left of a tail goes out ahead of the end it would otherwise be cut by.
void sendTailLeft(GstPad* pad, GstDesk& desk) {
    std::vector<float> left = desk.takeTailLeft();
    if (left.empty())
        return;
    const gsize bytes = left.size() * sizeof(float);
    GstBuffer* buffer = gst_buffer_new_allocate(nullptr, bytes, nullptr);
    if (!buffer)
        return;
    gst_buffer_fill(buffer, 0, left.data(), bytes);
    // Stamped where the last processed buffer ended, so it follows on directly.
    GST_BUFFER_PTS(buffer) = desk.lastEnd();
    GST_BUFFER_DURATION(buffer) = framesToTime(left.size() / GstDesk::kChannels);
    // Pushed from within the EOS probe, so it goes out before the EOS continues downstream.
    gst_pad_push(pad, buffer);
}

GstPadProbeReturn onDeskData(GstPad* pad, GstPadProbeInfo* info, gpointer data) {
    GstDesk& desk = **static_cast<Desk*>(data);
    if (info->type & GST_PAD_PROBE_TYPE_BUFFER) {
        // Making the buffer writable may give a new one; storing it back lets the processed buffer
        // pass on.
        GstBuffer* buffer = gst_buffer_make_writable(GST_PAD_PROBE_INFO_BUFFER(info));
        GST_PAD_PROBE_INFO_DATA(info) = buffer;
        processBuffer(desk, buffer);
        return GST_PAD_PROBE_OK;
    }
    if (info->type & GST_PAD_PROBE_TYPE_BUFFER_LIST) {
        GstBufferList* list = gst_buffer_list_make_writable(GST_PAD_PROBE_INFO_BUFFER_LIST(info));
        GST_PAD_PROBE_INFO_DATA(info) = list;
        gst_buffer_list_foreach(
            list,
            [](GstBuffer** buffer, guint, gpointer desk) -> gboolean {
                *buffer = gst_buffer_make_writable(*buffer);
                processBuffer(*static_cast<GstDesk*>(desk), *buffer);
                return TRUE;
            },
            &desk);
        return GST_PAD_PROBE_OK;
    }
    GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info);
    switch (GST_EVENT_TYPE(event)) {
    case GST_EVENT_STREAM_START:
        desk.streamStarts();
        break;
    case GST_EVENT_SEGMENT: {
        const GstSegment* segment = nullptr;
        gst_event_parse_segment(event, &segment);
        desk.segment(*segment);
        break;
    }
    case GST_EVENT_FLUSH_STOP:
        desk.flushed();
        break;
    case GST_EVENT_EOS:
        sendTailLeft(pad, desk);
        break;
    default:
        break;
    }
    return GST_PAD_PROBE_OK;
}

constexpr const char* kDeskKey = "tunegrid-desk";

} // namespace

void fitDesk(GstPad* pad, std::shared_ptr<GstDesk> desk) {
    // Each probe owns its own shared_ptr copy, which deleteDesk frees when the probe is removed.
    gst_pad_add_probe(pad,
                      GstPadProbeType(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_BUFFER_LIST |
                                      GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM |
                                      GST_PAD_PROBE_TYPE_EVENT_FLUSH),
                      onDeskData, new Desk(std::move(desk)), deleteDesk);
}

void attachDesk(GstElement* pipeline, std::shared_ptr<GstDesk> desk) {
    // The pipeline keeps a copy under kDeskKey, which is freed when the key is replaced or the
    // object is finalized.
    g_object_set_data_full(G_OBJECT(pipeline), kDeskKey, new Desk(std::move(desk)), deleteDesk);
}

std::shared_ptr<GstDesk> deskOf(GstElement* pipeline) {
    const auto* desk = static_cast<Desk*>(g_object_get_data(G_OBJECT(pipeline), kDeskKey));
    // Returns a shared copy, or null when no desk was attached.
    return desk ? *desk : nullptr;
}

} // namespace tunegrid
