/*
 * Forwards open and closeAll to the inner engine, noting the opened URI only when that call
 * succeeds.
 */
#include "playback/OpenedTrackTap.h"

namespace tunegrid {

int OpenedTrackTap::open(const QString& alias, const QString& fileUri, const QString& localPath) {
    const int result = inner_.open(alias, fileUri, localPath);
    if (result == MediaOk) {
        uri_ = fileUri;
        // Bumped even when reopening the same URI.
        ++serial_;
    }
    return result;
}

int OpenedTrackTap::closeAll() {
    const int result = inner_.closeAll();
    if (result == MediaOk)
        uri_.clear();
    return result;
}

} // namespace tunegrid
