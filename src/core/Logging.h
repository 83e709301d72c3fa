#pragma once

#include <QLoggingCategory>

namespace tunegrid {

// Messages of the files the core keeps: a settings file or loudness cache that could not be
// written, a damaged cache set aside, and why.
Q_DECLARE_LOGGING_CATEGORY(lcSettings)

} // namespace tunegrid
