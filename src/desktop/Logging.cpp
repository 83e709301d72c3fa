/*
 * Defines the desktop category; by default its debug messages are off, and info and above are on.
 */
#include "desktop/Logging.h"

namespace tunegrid {

Q_LOGGING_CATEGORY(lcDesktop, "tunegrid.desktop", QtInfoMsg)

} // namespace tunegrid
