#pragma once

#include <QString>

namespace tunegrid {

// Where Store writes: the one track the editor was opened on.
class TrackEntryTarget {
public:
    virtual ~TrackEntryTarget() = default;
    virtual void storeEntry(const QString& description, const QString& location) = 0;
};

} // namespace tunegrid
