#pragma once

#include <QString>

namespace tunegrid {

// The description a dropped file gets: "Artist – Title" when its tags hold both, the title
// alone when only that, else its file name without folder and extension.
QString descriptionFromTags(const QString& artist, const QString& title, const QString& path);

// The last resort of the above: the file name without its folder and last extension.
QString descriptionFromFileName(const QString& path);

} // namespace tunegrid
