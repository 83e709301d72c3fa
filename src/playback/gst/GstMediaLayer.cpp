/*
 * Exports the GStreamer media layer as one C entry point: a version and factories for engine,
 * probe, loudness meter and output devices.
 */
#include "playback/MediaLayer.h"
#include "playback/gst/GstLoudnessMeter.h"
#include "playback/gst/GstMediaEngine.h"
#include "playback/gst/GstOutputDevices.h"

extern "C" __attribute__((visibility("default"))) const tunegrid::MediaLayer*
tunegrid_media_layer() {
    using namespace tunegrid;
    // Built on the first call; every later call returns the same address.
    static const MediaLayer layer{
        TUNEGRID_VERSION,       [] { return createGstMediaEngine(); },
        createGstMediaProbe,    createGstLoudnessMeter,
        createGstOutputDevices,
    };
    return &layer;
}
