#pragma once

#include <QLoggingCategory>

namespace tunegrid {

// Messages of the media framework: a file that cannot be played (with the framework's own
// words), a framework that cannot start. Debug messages (where in the framework a file failed)
// show with QT_LOGGING_RULES="tunegrid.playback.debug=true".
Q_DECLARE_LOGGING_CATEGORY(lcPlayback)

} // namespace tunegrid
