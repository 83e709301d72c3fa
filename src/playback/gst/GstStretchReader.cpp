/*
 * Builds a throwaway decoding pipeline for each request and prerolls it. It then either asks the
 * pipeline for the file's duration, or seeks to a time range and pulls the decoded samples from an
 * appsink in the desk's steady format. Every wait is cut into 50 ms slices, with the stop token
 * and the bus checked for errors between them, so a stopped or failing read ends within about a
 * slice. The pipeline is taken to NULL when the request ends.
 */
#include "playback/gst/GstStretchReader.h"

#include "playback/gst/GstDesk.h"
#include "playback/gst/GstHandles.h"

#include <gst/app/gstappsink.h>

#include <chrono>

namespace tunegrid {

namespace {

// Each wait is this short, so that a stop asked for is seen soon.
constexpr GstClockTime kSlice = 50 * GST_MSECOND;
constexpr int kMostSlices = 100; // five seconds for the file to get ready
// A stretch is a few seconds; a file that decodes to far more than asked is cut here.
constexpr std::size_t kMostSeconds = 60;

// Called for each pad uridecodebin adds: only the first pad whose caps are audio gets linked to
// the converter, while later pads find its input already taken or are skipped.
void linkDecoded(GstElement*, GstPad* pad, gpointer convert) {
    GstRef<GstPad> in =
        GstRef<GstPad>::adopt(gst_element_get_static_pad(GST_ELEMENT(convert), "sink"));
    if (!in || gst_pad_is_linked(in.get()))
        return;
    GOwned<GstCaps, gst_caps_unref> caps(gst_pad_query_caps(pad, nullptr));
    const GstStructure* s =
        caps && !gst_caps_is_empty(caps.get()) ? gst_caps_get_structure(caps.get(), 0) : nullptr;
    if (s && g_str_has_prefix(gst_structure_get_name(s), "audio/"))
        gst_pad_link(pad, in.get());
}

// uridecodebin ! audioconvert ! audioresample ! steady format ! appsink, ready (prerolled).
class DecodePipe {
public:
    DecodePipe(const QString& uri, const std::stop_token& stop) : stop_(stop) {
        pipeline_ = GstRef<GstElement>::sink(gst_pipeline_new(nullptr));
        GstElement* decode = gst_element_factory_make("uridecodebin", nullptr);
        GstElement* convert = gst_element_factory_make("audioconvert", nullptr);
        GstElement* resample = gst_element_factory_make("audioresample", nullptr);
        GstElement* sink = gst_element_factory_make("appsink", nullptr);
        if (!pipeline_ || !decode || !convert || !resample || !sink) {
            // Elements not yet in a bin are still floating: sinking and then unreffing them frees
            // them, and an empty pipeline_ leaves ready_ false.
            for (GstElement* e : {decode, convert, resample, sink})
                if (e)
                    gst_object_unref(gst_object_ref_sink(e));
            pipeline_ = {};
            return;
        }
        GOwned<GstCaps, gst_caps_unref> caps(
            gst_caps_new_simple("audio/x-raw", "format", G_TYPE_STRING, "F32LE", "rate", G_TYPE_INT,
                                GstDesk::kRate, "channels", G_TYPE_INT, GstDesk::kChannels,
                                "layout", G_TYPE_STRING, "interleaved", nullptr));
        // Unsynced, the appsink takes data as fast as it is decoded, and at most 8 buffers queue
        // in it. The caps make convert and resample deliver exactly the steady format.
        g_object_set(sink, "sync", FALSE, "caps", caps.get(), "max-buffers", 8u, nullptr);
        const QByteArray bytes = uri.toUtf8();
        g_object_set(decode, "uri", bytes.constData(), nullptr);
        gst_bin_add_many(GST_BIN(pipeline_.get()), decode, convert, resample, sink, nullptr);
        if (!gst_element_link_many(convert, resample, sink, nullptr)) {
            // The elements now belong to the bin and are freed with it.
            pipeline_ = {};
            return;
        }
        // Connected before prerolling, since the decoder adds its pads only once settle starts it
        // reading the file.
        g_signal_connect(decode, "pad-added", G_CALLBACK(linkDecoded), convert);
        sink_ = GstRef<GstElement>::sink(sink);
        ready_ = settle(GST_STATE_PAUSED);
    }
    ~DecodePipe() {
        // Stops the streaming threads before the references are dropped.
        if (pipeline_)
            gst_element_set_state(pipeline_.get(), GST_STATE_NULL);
    }
    DecodePipe(const DecodePipe&) = delete;
    DecodePipe& operator=(const DecodePipe&) = delete;

    bool ready() const { return ready_; }

    std::optional<qint64> lengthNs() {
        gint64 length = -1;
        if (!gst_element_query_duration(pipeline_.get(), GST_FORMAT_TIME, &length) || length <= 0)
            return std::nullopt;
        return length;
    }

    std::optional<std::vector<float>> read(qint64 fromNs, qint64 toNs) {
        // A flushing, accurate seek with a stop at toNs makes the stream end there, so
        // end-of-stream marks the stretch as complete.
        if (!gst_element_seek(pipeline_.get(), 1.0, GST_FORMAT_TIME,
                              GstSeekFlags(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE),
                              GST_SEEK_TYPE_SET, fromNs, GST_SEEK_TYPE_SET, toNs) ||
            !settle(GST_STATE_PAUSED) || !settle(GST_STATE_PLAYING))
            return std::nullopt;
        // The cap is counted in floats: 60 seconds times the rate times the channels.
        const std::size_t most = kMostSeconds * GstDesk::kRate * GstDesk::kChannels;
        std::vector<float> samples;
        auto* sink = GST_APP_SINK(sink_.get());
        while (!stop_.stop_requested()) {
            GstSample* raw = gst_app_sink_try_pull_sample(sink, kSlice);
            if (!raw) {
                // End of stream returns what was gathered, possibly nothing; a bus error gives up;
                // otherwise the wait goes on, one slice at a time.
                if (gst_app_sink_is_eos(sink))
                    return samples;
                if (failed())
                    return std::nullopt;
                continue;
            }
            GOwned<GstSample, gst_sample_unref> sample(raw);
            GstMapInfo map;
            GstBuffer* buffer = gst_sample_get_buffer(sample.get());
            if (buffer && gst_buffer_map(buffer, &map, GST_MAP_READ)) {
                const auto* data = reinterpret_cast<const float*>(map.data);
                samples.insert(samples.end(), data, data + map.size / sizeof(float));
                gst_buffer_unmap(buffer, &map);
            }
            // Beyond the cap the read returns nothing, not a truncated stretch.
            if (samples.size() > most)
                return std::nullopt;
        }
        return std::nullopt;
    }

private:
    bool failed() {
        GstRef<GstBus> bus = GstRef<GstBus>::adopt(gst_element_get_bus(pipeline_.get()));
        // Only error messages are popped, and the one taken is consumed; other messages stay on
        // the bus.
        GstMessagePtr error(bus ? gst_bus_pop_filtered(bus.get(), GST_MESSAGE_ERROR) : nullptr);
        return error != nullptr;
    }
    bool settle(GstState state) {
        if (!pipeline_ || gst_element_set_state(pipeline_.get(), state) == GST_STATE_CHANGE_FAILURE)
            return false;
        for (int i = 0; i < kMostSlices && !stop_.stop_requested(); ++i) {
            const GstStateChangeReturn r =
                gst_element_get_state(pipeline_.get(), nullptr, nullptr, kSlice);
            // NO_PREROLL counts as settled, since a live source never prerolls. ASYNC keeps
            // waiting until the slices run out or a stop comes, and both of those give false.
            if (r == GST_STATE_CHANGE_SUCCESS || r == GST_STATE_CHANGE_NO_PREROLL)
                return true;
            if (r == GST_STATE_CHANGE_FAILURE || failed())
                return false;
        }
        return false;
    }

    std::stop_token stop_;
    GstRef<GstElement> pipeline_;
    GstRef<GstElement> sink_;
    bool ready_ = false;
};

} // namespace

std::optional<std::vector<float>> readStretch(const QString& uri, qint64 fromNs, qint64 toNs,
                                              std::stop_token stop) {
    // An empty, reversed or negative range builds no pipeline.
    if (fromNs < 0 || toNs <= fromNs)
        return std::nullopt;
    DecodePipe pipe(uri, stop);
    if (!pipe.ready())
        return std::nullopt;
    return pipe.read(fromNs, toNs);
}

std::optional<qint64> readLengthNs(const QString& uri, std::stop_token stop) {
    // The pipeline serves only to preroll, after which the decoder can answer the duration query.
    DecodePipe pipe(uri, stop);
    if (!pipe.ready())
        return std::nullopt;
    return pipe.lengthNs();
}

} // namespace tunegrid
