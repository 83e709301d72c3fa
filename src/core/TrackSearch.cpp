/*
 * Builds and queries a folded text index of the track table. index() folds every entry once into
 * folded_, and update() refolds one entry after it changes. find() folds the query into words with
 * the same foldForSearch and returns the tracks whose folded text contains all of them. Indexing
 * and querying must both go through foldForSearch, or accented and cased text would stop matching.
 */
#include "core/TrackSearch.h"

#include <QRegularExpression>

namespace tunegrid {

namespace {

bool isMark(QChar::Category c) {
    return c == QChar::Mark_NonSpacing || c == QChar::Mark_SpacingCombining ||
           c == QChar::Mark_Enclosing;
}

QString foldedEntry(const TrackEntry& entry) {
    if (!entry.hasTrack())
        return QString();
    // Only the part after the last '/' is kept; a location with no '/' is kept whole.
    const QString name = entry.Location.section(QLatin1Char('/'), -1);
    // Query words never hold blanks, so the newline keeps one word from matching across the end of
    // the description and the start of the file name.
    return foldForSearch(entry.Description) + QLatin1Char('\n') + foldForSearch(name);
}

} // namespace

QString foldForSearch(const QString& text) {
    // Plain ASCII is by far the most common text and needs no decomposition.
    bool ascii = true;
    for (const QChar c : text)
        if (c.unicode() >= 0x80) {
            ascii = false;
            break;
        }
    // For ASCII, lowering gives the same result as case folding, and there is nothing to
    // decompose.
    if (ascii)
        return text.toLower();
    // KD decomposition splits "é" into "e" plus a combining accent, which the loop drops, and
    // splits compatibility forms such as ligatures into plain letters.
    const QString decomposed = text.normalized(QString::NormalizationForm_KD);
    QString out;
    out.reserve(decomposed.size());
    for (const QChar c : decomposed)
        if (!isMark(c.category()))
            out.append(c);
    return out.toCaseFolded();
}

QStringList searchWords(const QString& query) {
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    QStringList words;
    for (const QString& w : query.split(blanks, Qt::SkipEmptyParts)) {
        const QString folded = foldForSearch(w);
        // A word made only of marks folds to nothing and is dropped, since an empty word would be
        // contained in every text.
        if (!folded.isEmpty())
            words << folded;
    }
    return words;
}

void TrackSearch::index(const TrackList& tracks) {
    folded_.clear();
    folded_.reserve(tracks.size());
    for (const TrackEntry& entry : tracks)
        folded_.append(foldedEntry(entry));
}

void TrackSearch::update(int track, const TrackEntry& entry) {
    if (track < 0)
        return;
    // A track past the indexed end grows the index, and the gap is filled with empty texts that
    // find() skips.
    if (track >= folded_.size())
        folded_.resize(track + 1);
    folded_[track] = foldedEntry(entry);
}

QList<int> TrackSearch::find(const QString& query, int limit) const {
    QList<int> found;
    const QStringList words = searchWords(query);
    if (words.isEmpty())
        return found;
    for (int n = 0; n < folded_.size(); ++n) {
        const QString& text = folded_.at(n);
        // Entries without a track are passed over before any word is tried.
        if (text.isEmpty())
            continue;
        bool all = true;
        for (const QString& w : words)
            if (!text.contains(w)) {
                all = false;
                break;
            }
        if (!all)
            continue;
        found.append(n);
        // A negative limit means no limit; with limit 2 the scan stops at the second match.
        if (limit >= 0 && found.size() >= limit)
            break;
    }
    return found;
}

} // namespace tunegrid
