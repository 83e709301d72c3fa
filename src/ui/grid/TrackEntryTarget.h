#pragma once

#include "core/TrackEntry.h"

#include <QString>

namespace tunegrid {

// Where Store writes: the one track the editor was opened on.
class TrackEntryTarget {
public:
    virtual ~TrackEntryTarget() = default;
    // `trim` is of the file at `location`.
    virtual void storeEntry(const QString& description, const QString& location,
                            const TrackTrim& trim) = 0;
};

} // namespace tunegrid
