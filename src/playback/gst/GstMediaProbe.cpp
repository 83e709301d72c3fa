#include "playback/BackgroundThread.h"
#include "playback/MediaProbe.h"
#include "playback/gst/GstBackgroundPool.h"
#include "playback/gst/GstHandles.h"
#include "playback/gst/GstRuntime.h"

#include <gst/base/gsttypefindhelper.h>
#include <gst/pbutils/pbutils.h>

#include <QFile>
#include <QFileInfo>
#include <QUrl>

namespace tunegrid {

namespace {

// Enough of a file's start for every kind of music file the type finder knows (ID3 tags in
// front of an MP3 may take more; the type finder then still sees the tag and reads no further).
constexpr qint64 kSniffBytes = 64 * 1024;
constexpr GstClockTime kProbeTimeout = 10 * GST_SECOND;
// How far the probe's decoding threads give way: enough for the window to keep its frames while
// thousands of dropped files are looked into, not so far that the drop waits for an idle machine.
constexpr int kProbeNiceSteps = 10;

using CapsPtr = GOwned<GstCaps, gst_caps_unref>;
using FactoryList = GOwned<GList, gst_plugin_feature_list_free>;
using InfoPtr = GOwned<GstDiscovererInfo, g_object_unref>;
using StreamList = GOwned<GList, gst_discoverer_stream_info_list_free>;

QString tagString(const GstTagList* tags, const char* tag) {
    gchar* value = nullptr;
    if (!tags || !gst_tag_list_get_string(tags, tag, &value) || !value)
        return QString();
    const QString text = QString::fromUtf8(value);
    g_free(value);
    return text;
}

// The decoders, demuxers and parsers the registry holds, asked for once: asking walks every
// feature of every plugin, which a drop would otherwise do twice for each file. The registry
// does not change once the media framework has started; the list is kept for good.
GList* readingFactories() {
    static GList* const all = gst_element_factory_list_get_elements(
        GST_ELEMENT_FACTORY_TYPE_DECODER | GST_ELEMENT_FACTORY_TYPE_DEMUXER |
            GST_ELEMENT_FACTORY_TYPE_PARSER,
        GST_RANK_MARGINAL);
    return all;
}

} // namespace

bool looksPlayable(const QString& path) {
    // Only regular files: opening a named pipe waits for a writer, a device may never end.
    if (!QFileInfo(path).isFile())
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered) || file.isSequential())
        return false;
    const QByteArray head = file.read(kSniffBytes);
    if (head.isEmpty())
        return false;
    GstTypeFindProbability probability = GST_TYPE_FIND_NONE;
    const CapsPtr caps(
        gst_type_find_helper_for_data(nullptr, reinterpret_cast<const guint8*>(head.constData()),
                                      gsize(head.size()), &probability));
    if (!caps || probability < GST_TYPE_FIND_POSSIBLE)
        return false;
    // A decoder, or a demuxer or parser of that container, must take the file's type.
    const FactoryList taking(
        gst_element_factory_list_filter(readingFactories(), caps.get(), GST_PAD_SINK, FALSE));
    return taking != nullptr;
}

namespace {

class GstMediaProbe : public MediaProbe {
public:
    bool playable(const QString& path) override { return looksPlayable(path); }

    ProbedFile probe(const QString& path) override {
        ProbedFile result;
        if (!playable(path) || !discoverer_)
            return result;
        const QByteArray uri = QUrl::fromLocalFile(path).toEncoded();
        GError* raw = nullptr;
        const InfoPtr info(gst_discoverer_discover_uri(discoverer_.get(), uri.constData(), &raw));
        const GErrorPtr error(raw);
        if (!info || gst_discoverer_info_get_result(info.get()) != GST_DISCOVERER_OK)
            return result;
        const StreamList audio(gst_discoverer_info_get_audio_streams(info.get()));
        result.playable = audio != nullptr;
        const GstTagList* tags = gst_discoverer_info_get_tags(info.get());
        result.artist = tagString(tags, GST_TAG_ARTIST);
        result.title = tagString(tags, GST_TAG_TITLE);
        const GstClockTime duration = gst_discoverer_info_get_duration(info.get());
        if (GST_CLOCK_TIME_IS_VALID(duration) && duration > 0)
            result.lengthMs = qint64(duration / GST_MSECOND);
        return result;
    }

    GstMediaProbe() : pool_(makeBackgroundTaskPool([] { enterLowerPriority(kProbeNiceSteps); })) {
        GError* raw = nullptr;
        discoverer_.reset(gst_discoverer_new(kProbeTimeout, &raw));
        const GErrorPtr error(raw);
        if (discoverer_)
            g_signal_connect(discoverer_.get(), "source-setup", G_CALLBACK(onSourceSetup), this);
    }

private:
    // The discoverer keeps its pipeline to itself; its first source is the way to it. The
    // pipeline's threads come from the pool from then on: the source is set up before any of
    // them starts.
    static void onSourceSetup(GstDiscoverer*, GstElement* source, gpointer self) {
        auto* probe = static_cast<GstMediaProbe*>(self);
        if (probe->poolGiven_)
            return;
        GstObject* pipeline = GST_OBJECT(source);
        while (GstObject* parent = GST_OBJECT_PARENT(pipeline))
            pipeline = parent;
        if (!GST_IS_PIPELINE(pipeline))
            return;
        const GstRef<GstBus> bus =
            GstRef<GstBus>::adopt(gst_element_get_bus(GST_ELEMENT(pipeline)));
        gst_bus_set_sync_handler(bus.get(), onMessage, gst_object_ref(probe->pool_.get()),
                                 gst_object_unref);
        probe->poolGiven_ = true;
    }

    // Any thread of the pipeline, as it posts; every message goes on to the discoverer.
    static GstBusSyncReply onMessage(GstBus*, GstMessage* message, gpointer pool) {
        giveTaskToPool(message, GST_TASK_POOL(pool));
        return GST_BUS_PASS;
    }

    GstRef<GstTaskPool> pool_; // before the discoverer, whose pipeline's threads it joins
    bool poolGiven_ = false;
    GOwned<GstDiscoverer, g_object_unref> discoverer_;
};

} // namespace

std::unique_ptr<MediaProbe> createGstMediaProbe() {
    if (!ensureGstInitialized())
        return nullptr;
    return std::make_unique<GstMediaProbe>();
}

} // namespace tunegrid
