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

QString blankFreePath(const QString& path) {
    if (!isReadableRegularFile(path))
        return {};
    const QString absolute = QFileInfo(path).absoluteFilePath();
    // Fully encoded URIs are plain ASCII without blanks or double quotes; single quotes are
    // encoded as well, so no quoting convention of any reader can group words.
    const QString uri = QString::fromLatin1(QUrl::fromLocalFile(absolute).toEncoded())
                            .replace(QLatin1Char('\''), QLatin1String("%27"));
    // Refuse anything else rather than let it reach a command string.
    for (const QChar c : uri) {
        if (c.unicode() <= 0x20 || c.unicode() >= 0x7f || c == QLatin1Char('"') ||
            c == QLatin1Char('\''))
            return {};
    }
    return uri;
}

} // namespace tunegrid
