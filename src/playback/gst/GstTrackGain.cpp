#include "playback/gst/GstTrackGain.h"

#include "core/Loudness.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QDir>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tunegrid {

QString gstFileKey(const QString& uri) {
    const QUrl url(uri);
    if (!url.isLocalFile())
        return uri;
    return QDir::cleanPath(url.toLocalFile());
}

namespace {

// The framework names each stream after the source it comes from: the SHA-256 of the URI that
// source answers a URI query with, in hexadecimal, then after a slash whatever a demuxer adds to
// tell its streams apart. Both files of a hand-over are in the stream at once, in the decoders,
// in the queues and in the output, so only the name says which one a stream start is of.
constexpr std::size_t kHashChars = 64;
// A playbin has two sources at most at a time (the playing file and the next one): a few more
// cover a stream start that comes late.
constexpr std::size_t kMostSources = 8;
// The volume element's ceiling: +20 dB.
constexpr double kMostLinearGain = 10.0;

struct Source {
    QByteArray hash; // hexadecimal, as in the stream's name
    QString key;     // as GstTrackGains knows the file
};

struct GainStage {
    std::shared_ptr<GstTrackGains> gains;
    std::mutex mutex;           // guards `sources`: they are set up on other threads
    std::deque<Source> sources; // latest last

    // The stream passing now: on the streaming threads, each holding the filter's input's stream
    // lock, so one at a time and in order.
    bool started = false;
    bool hasGroup = false;
    guint groupId = 0;
    // Its gain is still the file's own ReplayGain, if its tags come before its first buffer.
    bool awaitingTags = false;
    double targetLufs = kDefaultTargetLufs;
    std::optional<double> tagGainDb;
    std::optional<double> tagPeak;

    // The key of the file whose source named the stream `streamId`; empty when none did.
    QString fileOf(const gchar* streamId) {
        if (!streamId || strnlen(streamId, kHashChars) < kHashChars ||
            (streamId[kHashChars] != '\0' && streamId[kHashChars] != '/'))
            return {};
        std::lock_guard lock(mutex);
        for (auto it = sources.rbegin(); it != sources.rend(); ++it)
            if (std::memcmp(it->hash.constData(), streamId, kHashChars) == 0)
                return it->key;
        return {};
    }
};

using Stage = std::shared_ptr<GainStage>;

void deleteStage(gpointer data) {
    delete static_cast<Stage*>(data);
}

void deleteStageClosure(gpointer data, GClosure*) {
    deleteStage(data);
}

void applyDb(GstElement* volume, double db) {
    const double linear = std::isfinite(db) ? std::pow(10.0, db / 20.0) : 1.0;
    g_object_set(volume, "volume", std::clamp(linear, 0.0, kMostLinearGain), nullptr);
}

// Asked as the source is made, before it reads anything: the stream it names is known by the time
// that stream's start reaches the filter.
void rememberSource(GstElement*, GstElement* source, gpointer data) {
    GainStage& stage = **static_cast<Stage*>(data);
    const GOwned<GstQuery, gst_query_unref> query(gst_query_new_uri());
    if (!query || !gst_element_query(source, query.get()))
        return;
    gchar* raw = nullptr;
    gst_query_parse_uri(query.get(), &raw);
    const GOwned<gchar, g_free> uri(raw);
    if (!uri)
        return;
    const QByteArray bytes(uri.get());
    Source known{QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex(),
                 GstTrackGains::keyOf(QString::fromUtf8(bytes))};
    std::lock_guard lock(stage.mutex);
    std::erase_if(stage.sources, [&known](const Source& s) { return s.hash == known.hash; });
    stage.sources.push_back(std::move(known));
    if (stage.sources.size() > kMostSources)
        stage.sources.pop_front();
}

void streamStarts(GainStage& stage, GstElement* volume, GstEvent* event) {
    guint group = 0;
    const bool hasGroup = gst_event_parse_group_id(event, &group);
    // The same stream's start once more (its events are sent anew to an output rebuilt under
    // it): the gain it started with holds.
    if (hasGroup && stage.started && stage.hasGroup && group == stage.groupId)
        return;
    stage.started = true;
    stage.hasGroup = hasGroup;
    stage.groupId = group;
    const gchar* id = nullptr;
    gst_event_parse_stream_start(event, &id);
    const QString file = stage.fileOf(id);
    const std::optional<TrackGain> gain = file.isEmpty() ? std::nullopt : stage.gains->find(file);
    stage.awaitingTags = gain && !gain->db;
    stage.tagGainDb.reset();
    stage.tagPeak.reset();
    if (stage.awaitingTags)
        stage.targetLufs = gain->targetLufs;
    applyDb(volume, gain && gain->db ? *gain->db : 0.0);
}

void tagsCome(GainStage& stage, GstElement* volume, GstEvent* event) {
    GstTagList* tags = nullptr;
    gst_event_parse_tag(event, &tags);
    gdouble value = 0;
    bool changed = false;
    if (tags && gst_tag_list_get_double(tags, GST_TAG_TRACK_GAIN, &value)) {
        stage.tagGainDb = value;
        changed = true;
    }
    if (tags && gst_tag_list_get_double(tags, GST_TAG_TRACK_PEAK, &value)) {
        stage.tagPeak = value;
        changed = true;
    }
    if (changed)
        applyDb(volume, replayGainDb(stage.tagGainDb, stage.tagPeak, stage.targetLufs));
}

// On the filter's input, in order with the data: a stream's start sets its file's gain before
// its first sample passes; a buffer passing fixes it until the next stream starts.
GstPadProbeReturn watchStage(GstPad* pad, GstPadProbeInfo* info, gpointer data) {
    GainStage& stage = **static_cast<Stage*>(data);
    if (info->type & (GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_BUFFER_LIST)) {
        if (stage.awaitingTags)
            stage.awaitingTags = false;
        return GST_PAD_PROBE_OK;
    }
    GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info);
    GstElement* volume = GST_ELEMENT_CAST(GST_PAD_PARENT(pad));
    if (!event || !volume)
        return GST_PAD_PROBE_OK;
    if (GST_EVENT_TYPE(event) == GST_EVENT_STREAM_START)
        streamStarts(stage, volume, event);
    else if (GST_EVENT_TYPE(event) == GST_EVENT_TAG && stage.awaitingTags)
        tagsCome(stage, volume, event);
    return GST_PAD_PROBE_OK;
}

} // namespace

bool fitTrackGain(GstElement* playbin, std::shared_ptr<GstTrackGains> gains) {
    const GstRef<GstElement> volume =
        GstRef<GstElement>::sink(gst_element_factory_make("volume", "trackgain"));
    if (!volume)
        return false;
    const GstRef<GstPad> input =
        GstRef<GstPad>::adopt(gst_element_get_static_pad(volume.get(), "sink"));
    if (!input)
        return false;
    auto stage = std::make_shared<GainStage>();
    stage->gains = std::move(gains);
    gst_pad_add_probe(input.get(),
                      GstPadProbeType(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_BUFFER_LIST |
                                      GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM),
                      watchStage, new Stage(stage), deleteStage);
    g_signal_connect_data(playbin, "source-setup", G_CALLBACK(rememberSource), new Stage(stage),
                          deleteStageClosure, GConnectFlags(0));
    // The playbin puts a converter in front of it, so any raw format reaches it as one it takes.
    g_object_set(playbin, "audio-filter", volume.get(), nullptr);
    return true;
}

} // namespace tunegrid
