#include "playback/gst/GstLoudnessMeter.h"

#include "playback/BackgroundThread.h"
#include "playback/Logging.h"
#include "playback/TruePeak.h"
#include "playback/gst/GstBackgroundPool.h"
#include "playback/gst/GstHandles.h"
#include "playback/gst/GstRuntime.h"

#include <gst/app/gstappsink.h>
#include <gst/audio/audio.h>

#include <ebur128.h>

#include <QFile>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <mutex>
#include <sys/stat.h>

namespace tunegrid {

namespace {

struct Ebur128Release {
    void operator()(ebur128_state* state) const { ebur128_destroy(&state); }
};
using Ebur128Ptr = std::unique_ptr<ebur128_state, Ebur128Release>;
using CapsPtr = GOwned<GstCaps, gst_caps_unref>;
using SamplePtr = GOwned<GstSample, gst_sample_unref>;

// Enough for the decoder to run ahead of the arithmetic, little enough that memory does not
// depend on the file.
constexpr guint kQueuedBuffers = 4;
// How long one wait for a buffer lasts: the longest a cancel waits when the decoder is slow.
constexpr GstClockTime kPullWait = 50 * GST_MSECOND;
// A pipeline that neither delivers, ends nor fails for this long is left, unmeasured, for a
// later try: far beyond a decoder starved by a busy machine for a while.
constexpr auto kStallLimit = std::chrono::seconds(120);

// The loudness arithmetic of one stream, whose format may change between buffers (chained Ogg):
// libebur128 for the integrated loudness, TruePeakMeter (the same filter, a fraction of the
// time) for the true peak.
class Measurement {
public:
    bool add(const GstSample* sample) {
        GstAudioInfo info;
        GstCaps* caps = gst_sample_get_caps(const_cast<GstSample*>(sample));
        GstBuffer* buffer = gst_sample_get_buffer(const_cast<GstSample*>(sample));
        if (!caps || !buffer || !gst_audio_info_from_caps(&info, caps) ||
            GST_AUDIO_INFO_FORMAT(&info) != GST_AUDIO_FORMAT_F32LE)
            return false;
        const auto channels = unsigned(GST_AUDIO_INFO_CHANNELS(&info));
        const auto rate = static_cast<unsigned long>(GST_AUDIO_INFO_RATE(&info));
        if (!fit(channels, rate))
            return false;
        GstMapInfo map;
        if (!gst_buffer_map(buffer, &map, GST_MAP_READ))
            return false;
        const auto* samples = reinterpret_cast<const float*>(map.data);
        const size_t frames = map.size / (sizeof(float) * channels);
        const bool added =
            ebur128_add_frames_float(state_.get(), samples, frames) == EBUR128_SUCCESS;
        peak_.add(samples, frames);
        gst_buffer_unmap(buffer, &map);
        frames_ += frames;
        return added;
    }

    LoudnessMeasure result() const {
        LoudnessMeasure measure;
        double loudness = -HUGE_VAL;
        if (!state_ || frames_ == 0 || ebur128_loudness_global(state_.get(), &loudness) != 0 ||
            !std::isfinite(loudness)) {
            measure.kind = LoudnessMeasure::Kind::Silent;
            return measure;
        }
        measure.kind = LoudnessMeasure::Kind::Measured;
        measure.integratedLufs = loudness;
        // Not silent, so some sample is not zero.
        measure.truePeakDbtp = 20 * std::log10(peak_.peak());
        return measure;
    }

private:
    bool fit(unsigned channels, unsigned long rate) {
        if (state_ && channels == channels_ && rate == rate_)
            return true;
        if (!state_)
            state_.reset(ebur128_init(channels, rate, EBUR128_MODE_I | EBUR128_MODE_HISTOGRAM));
        else if (ebur128_change_parameters(state_.get(), channels, rate) != EBUR128_SUCCESS)
            return false;
        if (!state_)
            return false;
        channels_ = channels;
        rate_ = rate;
        // A mono file plays on both channels of the output: counted twice, as heard.
        if (channels == 1)
            ebur128_set_channel(state_.get(), 0, EBUR128_DUAL_MONO);
        peak_.start(channels, rate);
        return true;
    }

    Ebur128Ptr state_;
    TruePeakMeter peak_;
    unsigned channels_ = 0;
    unsigned long rate_ = 0;
    size_t frames_ = 0;
};

// One file's pipeline: filesrc ! decodebin ! audioconvert ! capsfilter ! appsink.
struct Decoding {
    GstRef<GstElement> pipeline;
    GstRef<GstElement> convert;
    GstRef<GstElement> sink;
    GstRef<GstBus> bus;
    std::atomic<bool> audioLinked{false};
    std::mutex linking; // decodebin may add pads on two threads at once

    ~Decoding() {
        if (pipeline)
            gst_element_set_state(pipeline.get(), GST_STATE_NULL);
        if (bus)
            gst_bus_set_sync_handler(bus.get(), nullptr, nullptr, nullptr);
    }
};

// Streaming thread: the first audio stream decodebin finds goes to the converter.
void onPadAdded(GstElement*, GstPad* pad, gpointer data) {
    auto* decoding = static_cast<Decoding*>(data);
    CapsPtr caps(gst_pad_get_current_caps(pad));
    if (!caps)
        caps.reset(gst_pad_query_caps(pad, nullptr));
    const GstStructure* s =
        caps && !gst_caps_is_empty(caps.get()) ? gst_caps_get_structure(caps.get(), 0) : nullptr;
    if (!s || !g_str_has_prefix(gst_structure_get_name(s), "audio/"))
        return;
    const std::lock_guard lock(decoding->linking);
    const auto target =
        GstRef<GstPad>::adopt(gst_element_get_static_pad(decoding->convert.get(), "sink"));
    if (!target || gst_pad_is_linked(target.get()))
        return;
    if (gst_pad_link(pad, target.get()) == GST_PAD_LINK_OK)
        decoding->audioLinked = true;
}

// Any thread of the pipeline, as it posts: every task the pipeline makes gets the background
// pool before its thread starts; only errors and the end are kept for the measuring loop, so
// that nothing piles up on the bus while a long file is decoded. A message dropped here is ours
// to release.
GstBusSyncReply onMessage(GstBus*, GstMessage* message, gpointer pool) {
    giveTaskToPool(message, GST_TASK_POOL(pool));
    switch (GST_MESSAGE_TYPE(message)) {
    case GST_MESSAGE_ERROR:
    case GST_MESSAGE_EOS:
        return GST_BUS_PASS;
    default:
        break;
    }
    gst_message_unref(message);
    return GST_BUS_DROP;
}

GstRef<GstElement> make(const char* factory) {
    return GstRef<GstElement>::sink(gst_element_factory_make(factory, nullptr));
}

class GstLoudnessMeter : public LoudnessMeter {
public:
    GstLoudnessMeter() : pool_(makeBackgroundTaskPool([] { enterBackground(); })) {}

    std::optional<LoudnessMeasure> measure(const QString& localPath,
                                           const std::atomic<bool>& cancel) override {
        const QByteArray location = QFile::encodeName(localPath);
        // A named pipe or a device could block the pipeline's start for ever.
        struct stat info {};
        if (::stat(location.constData(), &info) != 0 || !S_ISREG(info.st_mode))
            return undecodable(localPath, QStringLiteral("not a file"));
        Decoding d;
        if (!build(d, location))
            return undecodable(localPath,
                               QStringLiteral("the media framework lacks an element it needs"));
        if (gst_element_set_state(d.pipeline.get(), GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE)
            return undecodable(localPath, errorOn(d.bus.get()));

        Measurement measurement;
        GstAppSink* sink = GST_APP_SINK(d.sink.get());
        auto lastProgress = std::chrono::steady_clock::now();
        while (!cancel.load(std::memory_order_relaxed)) {
            if (const SamplePtr sample(gst_app_sink_try_pull_sample(sink, kPullWait)); sample) {
                if (!measurement.add(sample.get()))
                    return undecodable(localPath,
                                       QStringLiteral("a buffer in a format it cannot measure"));
                lastProgress = std::chrono::steady_clock::now();
                continue;
            }
            if (gst_app_sink_is_eos(sink)) {
                if (!d.audioLinked)
                    return undecodable(localPath, QStringLiteral("no audio stream"));
                return measurement.result();
            }
            // The end reaches the bus without reaching the sink when no audio stream was found.
            if (const GstMessagePtr message(gst_bus_pop_filtered(
                    d.bus.get(), GstMessageType(GST_MESSAGE_ERROR | GST_MESSAGE_EOS)));
                message) {
                if (GST_MESSAGE_TYPE(message.get()) == GST_MESSAGE_ERROR)
                    return undecodable(localPath, describe(message.get()));
                if (!d.audioLinked)
                    return undecodable(localPath, QStringLiteral("no audio stream"));
            }
            if (std::chrono::steady_clock::now() - lastProgress > kStallLimit) {
                qCWarning(lcPlayback, "the loudness of %s was not measured: its decoding stalled",
                          qUtf8Printable(localPath));
                return std::nullopt;
            }
        }
        return std::nullopt;
    }

private:
    bool build(Decoding& d, const QByteArray& location) {
        d.pipeline = GstRef<GstElement>::sink(gst_pipeline_new("loudness"));
        const GstRef<GstElement> source = make("filesrc");
        const GstRef<GstElement> decode = make("decodebin");
        d.convert = make("audioconvert");
        const GstRef<GstElement> filter = make("capsfilter");
        d.sink = make("appsink");
        if (!d.pipeline || !source || !decode || !d.convert || !filter || !d.sink)
            return false;
        d.bus = GstRef<GstBus>::adopt(gst_element_get_bus(d.pipeline.get()));
        gst_bus_set_sync_handler(d.bus.get(), onMessage, pool_.get(), nullptr);

        g_object_set(source.get(), "location", location.constData(), nullptr);
        // Native rate; one or two channels, so that more are mixed down to stereo.
        const CapsPtr caps(
            gst_caps_from_string("audio/x-raw,format=F32LE,layout=interleaved,channels=[1,2]"));
        g_object_set(filter.get(), "caps", caps.get(), nullptr);
        g_object_set(d.sink.get(), "sync", FALSE, "max-buffers", kQueuedBuffers, "drop", FALSE,
                     "enable-last-sample", FALSE, nullptr);
        // The bin takes references of its own; ours go when this returns.
        gst_bin_add_many(GST_BIN(d.pipeline.get()), source.get(), decode.get(), d.convert.get(),
                         filter.get(), d.sink.get(), nullptr);
        g_signal_connect(decode.get(), "pad-added", G_CALLBACK(onPadAdded), &d);
        return gst_element_link(source.get(), decode.get()) &&
               gst_element_link_many(d.convert.get(), filter.get(), d.sink.get(), nullptr);
    }

    static QString describe(GstMessage* message) {
        GError* raw = nullptr;
        gchar* debug = nullptr;
        gst_message_parse_error(message, &raw, &debug);
        const GErrorPtr error(raw);
        g_free(debug);
        return error ? QString::fromUtf8(error->message) : QStringLiteral("an error");
    }

    static QString errorOn(GstBus* bus) {
        const GstMessagePtr error(gst_bus_pop_filtered(bus, GST_MESSAGE_ERROR));
        return error ? describe(error.get()) : QStringLiteral("it does not start");
    }

    static LoudnessMeasure undecodable(const QString& path, const QString& why) {
        qCDebug(lcPlayback, "%s cannot be measured: %s", qUtf8Printable(path), qUtf8Printable(why));
        return LoudnessMeasure{LoudnessMeasure::Kind::Undecodable, 0, 0};
    }

    GstRef<GstTaskPool> pool_;
};

// The media framework is started by the first measurement rather than by the program's start:
// starting it reads its registry and looks over every plugin, which the window need not wait for
// (the media service starts it once the window shows, well before anything is measured).
class FirstUseGstLoudnessMeter : public LoudnessMeter {
public:
    std::optional<LoudnessMeasure> measure(const QString& localPath,
                                           const std::atomic<bool>& cancel) override {
        if (!meter_ && !unavailable_) {
            if (ensureGstInitialized())
                meter_ = std::make_unique<GstLoudnessMeter>();
            else {
                unavailable_ = true;
                qCWarning(lcPlayback, "no loudness meter: tracks play at their own loudness");
            }
        }
        return meter_ ? meter_->measure(localPath, cancel) : std::nullopt;
    }

private:
    std::unique_ptr<GstLoudnessMeter> meter_;
    bool unavailable_ = false;
};

} // namespace

std::unique_ptr<LoudnessMeter> createGstLoudnessMeter() {
    return std::make_unique<FirstUseGstLoudnessMeter>();
}

} // namespace tunegrid
