/*
 * Defines the playback logging category; debug messages stay off unless enabled.
 */
#include "playback/Logging.h"

namespace tunegrid {

Q_LOGGING_CATEGORY(lcPlayback, "tunegrid.playback", QtInfoMsg)

} // namespace tunegrid
