/*
 * Answers small questions about playbin elements: whether a factory made an element, the URI of a
 * decoding element's parent, the target of an added ghost pad, and the running time from the
 * pipeline's clock. Each function either returns the references it takes through GstRef adoption
 * or frees them before returning.
 */
#include "playback/gst/GstElements.h"

#include <cstring>

namespace tunegrid {

bool madeBy(GstElement* element, const char* factoryName) {
    const GstElementFactory* factory = gst_element_get_factory(element);
    // An element with no factory never matches.
    return factory && std::strcmp(GST_OBJECT_NAME(factory), factoryName) == 0;
}

QString decodedUri(GstElement* decode) {
    const GstRef<GstObject> parent = GstRef<GstObject>::adopt(gst_element_get_parent(decode));
    // The parent's reference is owned here; no parent, or no uri property, gives an empty string.
    if (!parent || !g_object_class_find_property(G_OBJECT_GET_CLASS(parent.get()), "uri"))
        return {};
    gchar* raw = nullptr;
    g_object_get(parent.get(), "uri", &raw, nullptr);
    const QString uri = QString::fromUtf8(raw);
    // g_object_get returned a copy, which is freed once it has been converted.
    g_free(raw);
    return uri;
}

GstRef<GstPad> decodedTarget(GstPad* added) {
    // Only source ghost pads have a target worth returning.
    if (GST_PAD_DIRECTION(added) != GST_PAD_SRC || !GST_IS_GHOST_PAD(added))
        return {};
    return GstRef<GstPad>::adopt(gst_ghost_pad_get_target(GST_GHOST_PAD(added)));
}

std::optional<GstClockTime> runningTimeNow(GstElement* pipeline) {
    GstClock* clock = nullptr;
    GST_OBJECT_LOCK(pipeline);
    // The pipeline counts as playing only when it is settled in PLAYING, with nothing pending and
    // PLAYING as its target.
    const bool playing = GST_STATE(pipeline) == GST_STATE_PLAYING &&
                         GST_STATE_PENDING(pipeline) == GST_STATE_VOID_PENDING &&
                         GST_STATE_TARGET(pipeline) == GST_STATE_PLAYING;
    if (playing && GST_ELEMENT_CLOCK(pipeline))
        clock = GST_CLOCK(gst_object_ref(GST_ELEMENT_CLOCK(pipeline)));
    const GstClockTime base = GST_ELEMENT_CAST(pipeline)->base_time;
    GST_OBJECT_UNLOCK(pipeline);
    if (!clock)
        return std::nullopt;
    const GstRef<GstClock> owned = GstRef<GstClock>::adopt(clock);
    const GstClockTime now = gst_clock_get_time(clock);
    // Clock time minus base time, clamped to 0 when the clock is still behind the base.
    return now > base ? now - base : 0;
}

} // namespace tunegrid
