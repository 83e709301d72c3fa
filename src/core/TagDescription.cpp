#include "core/TagDescription.h"

namespace tunegrid {

QString descriptionFromFileName(const QString& path) {
    QString name = path.section(QLatin1Char('/'), -1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot > 0) // a name that starts with its only dot (".hidden") keeps it
        name.truncate(dot);
    return name;
}

QString descriptionFromTags(const QString& artist, const QString& title, const QString& path) {
    // Tags may hold line breaks, which a description must not (the settings file has a line a
    // value); tabs and runs of blanks read as one blank.
    const QString a = artist.simplified();
    const QString t = title.simplified();
    if (!t.isEmpty())
        return a.isEmpty() ? t : a + QStringLiteral(" \u2013 ") + t;
    return descriptionFromFileName(path);
}

} // namespace tunegrid
