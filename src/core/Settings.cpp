#include "core/Settings.h"

#include "core/AtomicFile.h"
#include "core/LeadingNumber.h"
#include "core/Logging.h"
#include "core/ProfileDocument.h"
#include "core/SettingsKeys.h"
#include "core/TrimText.h"

#include <QDir>
#include <QStandardPaths>
#include <QThreadPool>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <deque>
#include <map>
#include <optional>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <type_traits>

namespace tunegrid {

namespace keys = settingskeys;

namespace {

QString latin(const char* text) {
    return QString::fromLatin1(text);
}

// "Number#" + n, the key of entry n in both track sections, made without allocating: a full
// save asks for 65536 of them.
class EntryKey {
public:
    EntryKey() {
        for (const char c : keys::kEntryPrefix)
            if (c)
                key_[prefixLength_++] = char16_t(c);
    }
    QStringView operator()(int n) {
        char16_t digits[12];
        qsizetype count = 0;
        unsigned v = unsigned(n < 0 ? -qint64(n) : n);
        do {
            digits[count++] = char16_t(u'0' + v % 10);
            v /= 10;
        } while (v);
        qsizetype size = prefixLength_;
        if (n < 0)
            key_[size++] = u'-';
        while (count)
            key_[size++] = digits[--count];
        return QStringView(key_, size);
    }

private:
    char16_t key_[sizeof(keys::kEntryPrefix) + 12] = {};
    qsizetype prefixLength_ = 0;
};

// The entry a key names ("Number#" + n, n in 0..last, written without leading zeros or sign),
// or -1 for any other key. The scan hands over Latin-1 views only for keys of plain ASCII, the way
// nearly every file spells them; any other key is compared the Unicode way, as a lookup of the
// key would compare it.
int entryNumber(QAnyStringView key, int last) {
    return key.visit([last](auto view) {
        if constexpr (std::is_same_v<decltype(view), QUtf8StringView>) {
            return entryNumber(QString::fromUtf8(view), last);
        } else {
            constexpr qsizetype prefix = sizeof(keys::kEntryPrefix) - 1;
            if (view.size() <= prefix || view.size() > prefix + 5 ||
                view.first(prefix).compare(QLatin1StringView(keys::kEntryPrefix, prefix),
                                           Qt::CaseInsensitive) != 0)
                return -1;
            const auto digits = view.sliced(prefix);
            int n = 0;
            for (qsizetype i = 0; i < digits.size(); ++i) {
                const char16_t c = QChar(digits[i]).unicode();
                if (c < u'0' || c > u'9' || (c == u'0' && i == 0 && digits.size() > 1))
                    return -1;
                n = n * 10 + (c - u'0');
            }
            return n <= last ? n : -1;
        }
    });
}

// What the track table is read from: the bound text and the value of every entry key of the
// track sections, gathered in one pass over the file. In each section the first key that names an
// entry wins, as a lookup would find it; absent entries are null views. Trims are few: they are
// kept by entry rather than in a vector of the table's size.
struct TrackSections {
    std::optional<QString> bound;
    std::vector<QAnyStringView> location;
    std::vector<QAnyStringView> description;
    std::map<int, TrackTrim> trims;
    std::deque<QString> wide; // values outside ASCII, which the scan shows only for a moment

    explicit TrackSections(const QByteArray& bytes) {
        const QString fileSection = latin(keys::kFileSection);
        const QString locations = latin(keys::kLocationSection);
        const QString descriptions = latin(keys::kDescriptionSection);
        const QString trimSection = latin(keys::kTrimSection);
        const QString boundKey = latin(keys::kBound);
        const auto size = size_t(GridState::kMaxTrackIndex) + 1;
        location.resize(size);
        description.resize(size);
        std::vector<bool> seen[2] = {std::vector<bool>(size), std::vector<bool>(size)};
        ProfileDocument::scan(
            bytes, {fileSection, locations, descriptions, trimSection},
            [&](int section, QAnyStringView key, QAnyStringView value) {
                if (section == 0) {
                    if (!bound && key.size() == boundKey.size() &&
                        QAnyStringView::compare(key, boundKey, Qt::CaseInsensitive) == 0)
                        bound = value.toString();
                    return;
                }
                const int n = entryNumber(key, GridState::kMaxTrackIndex);
                if (n < 0)
                    return;
                if (section == 3) {
                    // The first key of an entry wins even when its value is no trim.
                    trims.try_emplace(n, trimFromSettings(value.toString()));
                    return;
                }
                if (seen[section - 1][size_t(n)])
                    return;
                seen[section - 1][size_t(n)] = true;
                (section == 1 ? location : description)[size_t(n)] = keep(value);
            });
    }

private:
    QAnyStringView keep(QAnyStringView value) {
        return value.visit([this](auto view) -> QAnyStringView {
            if constexpr (std::is_same_v<decltype(view), QLatin1StringView>)
                return view; // points into the file's bytes
            else
                return wide.emplace_back(view.toString());
        });
    }
};

// Latin-1 to UTF-16, sixteen characters at a time where the processor allows.
void widenLatin1(const char* in, qsizetype size, char16_t* out) {
    qsizetype i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    for (; i + 16 <= size; i += 16) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_unpacklo_epi8(chunk, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + 8), _mm_unpackhi_epi8(chunk, zero));
    }
#endif
    for (; i < size; ++i)
        out[i] = char16_t(static_cast<unsigned char>(in[i]));
}

// Puts a value into a string; a null view (an absent key) gives a null string. A string of our own
// that is large enough takes the text in place.
void assign(QString& target, QAnyStringView value) {
    if (!value.data()) {
        target = QString();
        return;
    }
    value.visit([&target](auto view) {
        if constexpr (std::is_same_v<decltype(view), QLatin1StringView>) {
            if (target.isDetached() && !target.isNull() && target.capacity() >= view.size()) {
                target.resize(view.size());
                widenLatin1(view.data(), view.size(), reinterpret_cast<char16_t*>(target.data()));
                return;
            }
        }
        target = view.toString();
    });
}

// The decimal text of a value as a single-precision number: at most 7 significant digits, and
// no decimal point on a whole number ("5760", "-120").
QString singleText(double value) {
    // Single precision saturates: a value beyond its range is written as the largest one, not
    // as "inf", which would read back as 0 (and NaN as 0 directly).
    if (std::isnan(value))
        value = 0;
    const float f = float(std::clamp(value, -double(FLT_MAX), double(FLT_MAX)));
    if (f == 0.0f)
        return QStringLiteral("0");
    return QString::number(f, 'g', 7);
}

void report(const QString& path, const QString& error) {
    qCWarning(lcSettings, "the settings file %s was not written: %s",
              qUtf8Printable(QDir::toNativeSeparators(path)), qUtf8Printable(error));
}

// Loads the file for an edit. A file that exists but cannot be read is not replaced: writing it
// anew would lose every entry it holds.
std::optional<ProfileDocument> loadForEdit(const QString& path) {
    ProfileDocument::LoadStatus status{};
    ProfileDocument doc = ProfileDocument::load(path, &status);
    if (status == ProfileDocument::LoadStatus::Unreadable) {
        report(path, QStringLiteral("the existing file cannot be read"));
        return std::nullopt;
    }
    return doc;
}

bool save(const QString& path, const ProfileDocument& doc) {
    QString error;
    if (writeFileAtomically(path, doc.toBytes(), &error))
        return true;
    report(path, error);
    return false;
}

// A value that cannot be stored (it holds a line break) is written empty instead, so that no
// stale value from an earlier save survives under its key; the rest is written.
bool set(ProfileDocument& doc, QStringView section, QStringView key, const QString& value,
         const QString& path) {
    if (doc.setValue(section, key, value))
        return true;
    doc.setValue(section, key, QString());
    report(path, QStringLiteral("the value of \"%1\" holds a line break").arg(key));
    return false;
}

// The trim key of an entry: written when the entry has a file and a trim, taken out otherwise.
// The section appears only once some entry is trimmed.
void setTrim(ProfileDocument& doc, QStringView section, QStringView key, const TrackEntry& entry) {
    if (entry.hasTrack() && !entry.Trim.isEmpty())
        doc.setValue(section, key, trimToSettings(entry.Trim));
    else
        doc.removeKey(section, key);
}

// Where the show and pre-listen sound, and pre-listen's volume: written as each choice is made,
// so that a file nobody chose in keeps no keys for them.
bool setOutputChoices(ProfileDocument& doc, const PlaybackOptions& options, const QString& path) {
    const QString section = latin(keys::kPlaybackSection);
    bool ok = set(doc, section, latin(keys::kOutputDevice), options.OutputDevice, path);
    ok &= set(doc, section, latin(keys::kPreListenDevice), options.PreListenDevice, path);
    ok &= set(doc, section, latin(keys::kPreListenVolume), QString::number(options.PreListenVolume),
              path);
    return ok;
}

// An 8-bit grid value: only a number above 0 that rounds into 1..255 replaces the old value.
void readByte(const ProfileDocument& doc, const char* key, const char* fallback, quint8& target) {
    const double v =
        LeadingNumber(doc.value(latin(keys::kGridSection), latin(key), latin(fallback)));
    if (v > 0) {
        if (const auto b = toByte(v); b && *b > 0)
            target = quint8(*b);
    }
}

} // namespace

Settings::Settings(QString path)
    : path_(std::move(path)), writer_(std::make_shared<QThreadPool>()) {
    // One thread: the background writes are made in the order they were asked for.
    writer_->setMaxThreadCount(1);
}

QString Settings::defaultPath() {
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return QDir(base).filePath(latin(keys::kFolderName) + u'/' + latin(keys::kFileName));
}

void Settings::ReadGridOptions(GridState& grid) const {
    owner_.check();
    waitForBackgroundWrites();
    const ProfileDocument doc = ProfileDocument::load(path_);
    readByte(doc, keys::kRows, keys::kDefaultRows, grid.Rows);
    readByte(doc, keys::kColumns, keys::kDefaultColumns, grid.Columns);
    if (grid.Rows == 0)
        grid.Rows = keys::kFallbackRows;
    if (grid.Columns == 0)
        grid.Columns = keys::kFallbackColumns;
    if (grid.pageSize() > GridState::kMaxPageSize)
        grid.Columns = quint8(qMax(1, GridState::kMaxPageSize / grid.Rows));

    quint8 column = 0;
    readByte(doc, keys::kCurrentColumn, keys::kDefaultCurrentColumn, column);
    if (column > 0) {
        // A column whose page would reach past the last 16-bit track index comes back to the
        // last column that still fits.
        const int lastFitting = (GridState::kMaxTrackIndex - grid.pageSize() + 1) / grid.Rows;
        grid.CurrentColumn = qint16(qMin(int(column), lastFitting));
    }

    const QString amp = doc.value(latin(keys::kGridSection), latin(keys::kAmpGraphic),
                                  latin(keys::kDefaultAmpGraphic));
    grid.AmpGraphic = LeadingNumber(amp) != 0;
}

void Settings::ReadTrackTable(TrackList& tracks) const {
    owner_.check();
    waitForBackgroundWrites();
    // The table is most of the file: read straight from its bytes rather than through a document.
    const QByteArray bytes = ProfileDocument::readBytes(path_);
    const TrackSections read(bytes);
    const int bound = qMin(toInt32(LeadingNumber(read.bound.value_or(latin(keys::kDefaultBound)))),
                           GridState::kMaxTrackIndex);
    // Entry 0 is read whatever the bound; the counter never passes the last 16-bit index.
    const int last = qMax(bound, 0);
    const std::vector<QAnyStringView>& location = read.location;
    const std::vector<QAnyStringView>& description = read.description;

    int size = 1;
    for (int n = last; n > 0; --n) {
        if (!location[size_t(n)].isEmpty()) {
            size = n + 1;
            break;
        }
    }
    // The table ends as resetTracks and extendTracksTo would leave it, but is rebuilt in place: a
    // table read again keeps its strings and overwrites them instead of freeing and making 65536.
    if (tracks.size() > size)
        tracks.resize(size);
    else
        extendTracksTo(tracks, size - 1);
    TrackEntry* const entries = tracks.data();
    for (int n = 0; n < size; ++n) {
        // The strings lie all over the heap: ask for those a few entries ahead early.
        if (n + 8 < size) {
            __builtin_prefetch(entries[n + 8].Location.constData(), 1);
            __builtin_prefetch(entries[n + 8].Description.constData(), 1);
        }
        TrackEntry& entry = entries[n];
        entry.Number = 0;
        entry.Trim = {};
        if (!location[size_t(n)].isEmpty()) {
            assign(entry.Location, location[size_t(n)]);
            assign(entry.Description, description[size_t(n)]);
        } else {
            entry.Location = QString();
            entry.Description = QString();
        }
    }
    // A trim without a file has nothing to trim.
    for (const auto& [n, trim] : read.trims)
        if (n < size && entries[n].hasTrack())
            entries[n].Trim = trim;
}

void Settings::ReadPlaybackOptions(PlaybackOptions& options) const {
    owner_.check();
    waitForBackgroundWrites();
    const ProfileDocument doc = ProfileDocument::load(path_);
    const QString section = latin(keys::kPlaybackSection);
    // Strictly numbers: the leading-number reading would take "abc" as 0 and start the evening
    // muted.
    const auto number = [&](const char* key, double low, double high) -> std::optional<double> {
        const auto text = doc.find(section, latin(key));
        bool ok = false;
        const double value = text ? text->trimmed().toDouble(&ok) : 0;
        if (ok && value >= low && value <= high)
            return value;
        return std::nullopt;
    };
    const auto volume = number(keys::kVolume, 0, 100);
    options.Volume = volume ? int(roundHalfEven(*volume)) : keys::kDefaultVolume;
    const auto even = doc.find(section, latin(keys::kEvenLoudness));
    const QString evenText = even ? even->trimmed().toString() : QString();
    options.EvenLoudness = evenText == QLatin1String("0")   ? false
                           : evenText == QLatin1String("1") ? true
                                                            : keys::kDefaultEvenLoudness;
    options.TargetLoudness =
        number(keys::kTargetLoudness, keys::kLowestTargetLoudness, keys::kHighestTargetLoudness)
            .value_or(keys::kDefaultTargetLoudness);
    // Whole numbers only: "1.5" seconds of warning is no setting anyone wrote, and a fraction
    // would be a guess at what was meant.
    const auto whole = [&](const char* key, int most, int fallback) {
        const auto text = doc.find(section, latin(key));
        bool ok = false;
        const int value = text ? text->trimmed().toInt(&ok) : 0;
        return ok && value >= 0 && value <= most ? value : fallback;
    };
    options.FadeOutMs = whole(keys::kFadeOutMs, keys::kMostFadeOutMs, keys::kDefaultFadeOutMs);
    options.SegueMs = whole(keys::kSegueMs, keys::kMostSegueMs, keys::kDefaultSegueMs);
    options.WarnSeconds =
        whole(keys::kWarnSeconds, keys::kMostWarnSeconds, keys::kDefaultWarnSeconds);
    // A sink's name has no blanks at its ends: blanks alone are no name, so the default.
    const auto name = [&](const char* key) {
        const auto text = doc.find(section, latin(key));
        return text ? text->trimmed().toString() : QString();
    };
    options.OutputDevice = name(keys::kOutputDevice);
    options.PreListenDevice = name(keys::kPreListenDevice);
    options.PreListenVolume =
        whole(keys::kPreListenVolume, keys::kMostPreListenVolume, keys::kDefaultPreListenVolume);
}

void Settings::ReadPlacement(Placement& placement) const {
    owner_.check();
    waitForBackgroundWrites();
    const ProfileDocument doc = ProfileDocument::load(path_);
    const QString section = latin(keys::kPlacementSection);
    const std::pair<const char*, double*> fields[] = {{keys::kHeight, &placement.Height},
                                                      {keys::kWidth, &placement.Width},
                                                      {keys::kLeft, &placement.Left},
                                                      {keys::kTop, &placement.Top}};
    for (const auto& [key, target] : fields) {
        const auto text = doc.find(section, latin(key));
        if (text && !text->isEmpty())
            *target = LeadingNumber(*text);
    }
}

bool Settings::SaveSettings(const Model& model, const Placement& placement) const {
    owner_.check();
    waitForBackgroundWrites();
    auto doc = loadForEdit(path_);
    if (!doc)
        return false;
    bool ok = true;
    const std::pair<const char*, double> place[] = {{keys::kHeight, placement.Height},
                                                    {keys::kLeft, placement.Left},
                                                    {keys::kTop, placement.Top},
                                                    {keys::kWidth, placement.Width}};
    for (const auto& [key, value] : place)
        ok &= set(*doc, latin(keys::kPlacementSection), latin(key), singleText(value), path_);

    const GridState& g = model.Grid;
    const QString gridSection = latin(keys::kGridSection);
    ok &= set(*doc, gridSection, latin(keys::kRows), QString::number(g.Rows), path_);
    ok &= set(*doc, gridSection, latin(keys::kColumns), QString::number(g.Columns), path_);
    ok &= set(*doc, gridSection, latin(keys::kCurrentColumn), QString::number(g.CurrentColumn),
              path_);
    ok &= set(*doc, gridSection, latin(keys::kAmpGraphic),
              g.AmpGraphic ? QStringLiteral("1") : QStringLiteral("0"), path_);
    ok &= set(*doc, latin(keys::kFileSection), latin(keys::kBound),
              QString::number(lastIndex(model.Tracks)), path_);

    const QString descriptions = latin(keys::kDescriptionSection);
    const QString locations = latin(keys::kLocationSection);
    const QString trims = latin(keys::kTrimSection);
    EntryKey key;
    for (int n = 0; n <= lastIndex(model.Tracks); ++n) {
        const TrackEntry& e = model.Tracks[n];
        ok &= set(*doc, descriptions, key(n), e.Description, path_);
        ok &= set(*doc, locations, key(n), e.Location, path_);
        setTrim(*doc, trims, key(n), e);
    }
    // After the table, so that a new file keeps the older sections together in their order.
    const QString playback = latin(keys::kPlaybackSection);
    ok &= set(*doc, playback, latin(keys::kVolume), QString::number(model.Playback.Volume), path_);
    ok &= set(*doc, playback, latin(keys::kEvenLoudness),
              QLatin1String(model.Playback.EvenLoudness ? "1" : "0"), path_);
    ok &= set(*doc, playback, latin(keys::kTargetLoudness),
              QString::number(model.Playback.TargetLoudness), path_);
    const std::pair<const char*, int> whole[] = {{keys::kFadeOutMs, model.Playback.FadeOutMs},
                                                 {keys::kSegueMs, model.Playback.SegueMs},
                                                 {keys::kWarnSeconds, model.Playback.WarnSeconds}};
    for (const auto& [name, value] : whole)
        ok &= set(*doc, playback, latin(name), QString::number(value), path_);
    return save(path_, *doc) && ok;
}

bool Settings::WriteOutputChoices(const PlaybackOptions& options) const {
    owner_.check();
    waitForBackgroundWrites();
    auto doc = loadForEdit(path_);
    if (!doc)
        return false;
    const bool ok = setOutputChoices(*doc, options, path_);
    return save(path_, *doc) && ok;
}

bool Settings::WriteTrackEntry(const TrackList& tracks, int n) const {
    owner_.check();
    return WriteTrackEntries(tracks, QList<int>{n});
}

bool Settings::WriteTrackEntries(const TrackList& tracks, const QList<int>& entries) const {
    owner_.check();
    waitForBackgroundWrites();
    return writeEntries(path_, tracks, entries);
}

void Settings::WriteTrackEntriesInBackground(const TrackList& tracks,
                                             const QList<int>& entries) const {
    owner_.check();
    // The table is shared, not copied: the GUI thread's next change to it makes its own copy.
    writer_->start([path = path_, tracks, entries] { writeEntries(path, tracks, entries); });
}

void Settings::waitForBackgroundWrites() const {
    owner_.check();
    writer_->waitForDone();
}

bool Settings::writeEntries(const QString& path, const TrackList& tracks,
                            const QList<int>& entries) {
    int highest = -1;
    for (const int n : entries) {
        if (n < 0 || n > lastIndex(tracks))
            return false;
        highest = qMax(highest, n);
    }
    if (highest < 0)
        return true;
    auto doc = loadForEdit(path);
    if (!doc)
        return false;
    EntryKey key;
    bool ok = true;
    for (const int n : entries) {
        ok &= set(*doc, latin(keys::kDescriptionSection), key(n), tracks[n].Description, path);
        ok &= set(*doc, latin(keys::kLocationSection), key(n), tracks[n].Location, path);
        setTrim(*doc, latin(keys::kTrimSection), key(n), tracks[n]);
    }
    // An entry above the stored bound would not be read back if the program ended without its
    // last save (a crash, a power cut): the bound is raised to cover it, never lowered.
    const QString fileSection = latin(keys::kFileSection);
    const QString boundKey = latin(keys::kBound);
    const int bound =
        toInt32(LeadingNumber(doc->value(fileSection, boundKey, latin(keys::kDefaultBound))));
    if (highest > bound)
        ok &= set(*doc, fileSection, boundKey, QString::number(highest), path);
    return save(path, *doc) && ok;
}

} // namespace tunegrid
