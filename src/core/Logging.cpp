/*
 * Defines lcSettings, which shows info messages and above by default, not debug.
 */
#include "core/Logging.h"

namespace tunegrid {

Q_LOGGING_CATEGORY(lcSettings, "tunegrid.settings", QtInfoMsg)

} // namespace tunegrid
