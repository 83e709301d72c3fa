#include "playback/BlankFreePath.h"

#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tunegrid {

bool isReadableRegularFile(const QString& localPath) {
    if (localPath.isEmpty())
        return false;
    const QByteArray native = QFile::encodeName(localPath);
    struct stat st {};
    if (::stat(native.constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    // The effective ids decide what the player may open, as they will when it opens the file.
    return ::faccessat(AT_FDCWD, native.constData(), R_OK, AT_EACCESS) == 0;
}

QString commandUri(const QString& absolutePath) {
    // A path that starts with "//" would become a URI naming a host ("//music/a.mp3" -> host
    // "music"); on this system repeated slashes mean one, so they are written as one.
    QString path = absolutePath;
    for (qsizetype i = path.indexOf(QLatin1String("//")); i >= 0;
         i = path.indexOf(QLatin1String("//"), i))
        path.remove(i, 1);
    // Fully encoded URIs are plain ASCII without blanks or double quotes; single quotes are
    // encoded as well, so no quoting convention of any reader can group words.
    const QString uri = QString::fromLatin1(QUrl::fromLocalFile(path).toEncoded())
                            .replace(QLatin1Char('\''), QLatin1String("%27"));
    // Refuse anything else rather than let it reach a command string.
    for (const QChar c : uri) {
        if (c.unicode() <= 0x20 || c.unicode() >= 0x7f || c == QLatin1Char('"') ||
            c == QLatin1Char('\''))
            return {};
    }
    // A name the URI form cannot carry exactly (some non-characters are dropped on the way)
    // would open some other file, or none: refused.
    if (QUrl(uri).toLocalFile() != path)
        return {};
    return uri;
}

QString blankFreePath(const QString& path) {
    if (!isReadableRegularFile(path))
        return {};
    return commandUri(QFileInfo(path).absoluteFilePath());
}

} // namespace tunegrid
