#pragma once

#include <QLoggingCategory>

namespace tunegrid {

// Messages of the files the core keeps: a settings file, loudness cache or as-run log that could
// not be written, a damaged cache set aside, a log's half line cut, and why.
Q_DECLARE_LOGGING_CATEGORY(lcSettings)

} // namespace tunegrid
