/*
 * Turns the bytes of an .m3u, .m3u8 or .pls playlist into absolute local paths. Each line is split
 * off, stripped of carriage returns, decoded, and skipped if it is a comment or a .pls line other
 * than FileN=. What remains goes through entryPath, resolved against the playlist's folder. .m3u
 * entries keep file order; .pls entries wait in a map keyed by their number and come out in that
 * order once every line is read.
 */
#include "core/Playlist.h"

#include <QDir>
#include <QFileInfo>
#include <QStringDecoder>
#include <QUrl>

#include <algorithm>
#include <map>

namespace tunegrid {

namespace {

// Each line is decoded on its own, so one Latin-1 line leaves the UTF-8 lines around it as they
// are; Stateless keeps a broken sequence from carrying over.
QString decodeLine(const QByteArray& line) {
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(line);
    if (utf8.hasError())
        text = QString::fromLatin1(line);
    return text;
}

// A playlist's line as a local path, or an empty string where it names none.
QString entryPath(const QString& entry, const QDir& folder) {
    const QString text = entry.trimmed();
    if (text.isEmpty())
        return QString();
    if (text.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)) {
        const QUrl url(text, QUrl::StrictMode);
        // A file address naming another host, or carrying a query or fragment, names no file of
        // this machine.
        const bool thisMachine = url.host().isEmpty() || url.host() == QLatin1String("localhost");
        if (!url.isValid() || !url.isLocalFile() || !thisMachine || url.hasQuery() ||
            url.hasFragment())
            return QString();
        return QDir::cleanPath(url.toLocalFile());
    }
    // Any other scheme ("http://...") is a stream, not a file of this machine.
    const qsizetype colon = text.indexOf(QLatin1String("://"));
    if (colon > 0 && !text.left(colon).contains(QLatin1Char('/')))
        return QString();
    return QDir::cleanPath(folder.absoluteFilePath(text));
}

} // namespace

bool isPlaylistName(const QString& path) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    return suffix == QLatin1String("m3u") || suffix == QLatin1String("m3u8") ||
           suffix == QLatin1String("pls");
}

QStringList parsePlaylist(const QByteArray& bytes, const QString& playlistPath, int* unusable) {
    const QDir folder = QFileInfo(playlistPath).absoluteDir();
    QByteArray data = bytes;
    if (data.startsWith("\xEF\xBB\xBF"))
        data.remove(0, 3);
    const bool pls =
        QFileInfo(playlistPath).suffix().compare(QLatin1String("pls"), Qt::CaseInsensitive) == 0;
    int bad = 0;
    QStringList paths;
    // A .pls file numbers its entries (File1=..., File2=...); they play in that order.
    std::map<long long, QString> numbered;
    for (QByteArray line : data.split('\n')) {
        while (line.endsWith('\r'))
            line.chop(1);
        const QString text = decodeLine(line).trimmed();
        if (text.isEmpty())
            continue;
        QString entry;
        long long number = 0;
        if (pls) {
            const qsizetype eq = text.indexOf(QLatin1Char('='));
            if (eq < 0 || !text.left(4).startsWith(QLatin1String("file"), Qt::CaseInsensitive))
                continue; // [playlist], TitleN=, LengthN=, NumberOfEntries=, Version=
            bool ok = false;
            // "File12=a.mp3" gives eq 6, number 12 and entry "a.mp3"; "File=x" has no number and
            // is skipped without being counted.
            number = text.mid(4, eq - 4).trimmed().toLongLong(&ok);
            if (!ok)
                continue;
            entry = text.mid(eq + 1);
        } else {
            if (text.startsWith(QLatin1Char('#')))
                continue; // #EXTM3U, #EXTINF and comments
            entry = text;
        }
        const QString path = entryPath(entry, folder);
        if (path.isEmpty()) {
            ++bad;
            continue;
        }
        if (pls) {
            // A duplicate number also counts as unusable.
            if (!numbered.emplace(number, path).second)
                ++bad; // a number given twice keeps its first entry
        } else {
            paths << path;
        }
    }
    // The map ascends by number, so File2 comes before File10 whatever their order in the file.
    for (const auto& [number, path] : numbered)
        paths << path;
    if (unusable)
        *unusable = bad;
    return paths;
}

} // namespace tunegrid
