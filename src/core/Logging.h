#pragma once

#include <QLoggingCategory>

namespace tunegrid {

// Messages of the settings file: a save that failed, and why.
Q_DECLARE_LOGGING_CATEGORY(lcSettings)

} // namespace tunegrid
