#include "playback/MediaLayer.h"

namespace tunegrid {

// Linked in: nothing to load.
const MediaLayer* mediaLayer() {
    return tunegrid_media_layer();
}

} // namespace tunegrid
