#pragma once

#include <QLoggingCategory>

namespace tunegrid {

// Messages of the desktop integration: the session bus, the single running copy, the signals
// that end the program.
Q_DECLARE_LOGGING_CATEGORY(lcDesktop)

} // namespace tunegrid
