#include "playback/Logging.h"
#include "playback/MediaLayer.h"

#include <QCoreApplication>
#include <QFile>

#include <dlfcn.h>

#include <cstring>
#include <mutex>

namespace tunegrid {

namespace {

// Beside the program, as installed (<prefix>/bin and <prefix>/lib/tunegrid) and in the build
// tree (src/ and lib/tunegrid/): the same path from the program's folder in both.
QString modulePath() {
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../" TUNEGRID_MEDIA_MODULE);
}

const MediaLayer* load() {
    const QString path = modulePath();
    const QByteArray file = QFile::encodeName(path);
    // Bound at once: a symbol the module lacks fails here, with its name, not in the middle of a
    // track. The module finds this program's own pieces (exported by the program) and keeps its
    // GStreamer to itself.
    void* module = dlopen(file.constData(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        qCWarning(lcPlayback, "the media layer cannot be loaded, nothing will play: %s", dlerror());
        return nullptr;
    }
    using Entry = const MediaLayer* (*)();
    const auto entry = reinterpret_cast<Entry>(dlsym(module, "tunegrid_media_layer"));
    const MediaLayer* layer = entry ? entry() : nullptr;
    if (!layer || std::strcmp(layer->version, TUNEGRID_VERSION) != 0) {
        qCWarning(lcPlayback, "%s is not this version's media layer (%s), nothing will play",
                  file.constData(), layer ? layer->version : "no entry");
        dlclose(module);
        return nullptr;
    }
    // Kept loaded for the life of the process: its objects and threads may outlive any owner.
    return layer;
}

} // namespace

const MediaLayer* mediaLayer() {
    static std::once_flag once;
    static const MediaLayer* layer = nullptr;
    std::call_once(once, [] { layer = load(); });
    return layer;
}

} // namespace tunegrid
