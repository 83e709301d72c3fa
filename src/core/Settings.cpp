#include "core/Settings.h"

#include "core/AtomicFile.h"
#include "core/LeadingNumber.h"
#include "core/ProfileDocument.h"
#include "core/SettingsKeys.h"

#include <QDir>
#include <QStandardPaths>

#include <cstdio>

namespace tunegrid {

namespace keys = settingskeys;

namespace {

QString latin(const char* text) {
    return QString::fromLatin1(text);
}

// "Number#" + n, the key of entry n in both track sections.
class EntryKey {
public:
    QStringView operator()(int n) {
        key_.resize(prefixLength_);
        key_ += QString::number(n);
        return key_;
    }

private:
    QString key_ = latin(keys::kEntryPrefix);
    qsizetype prefixLength_ = key_.size();
};

// The decimal text of a value as a single-precision number: at most 7 significant digits, and
// no decimal point on a whole number ("5760", "-120").
QString singleText(double value) {
    const float f = float(value);
    if (f == 0.0f)
        return QStringLiteral("0");
    return QString::number(f, 'g', 7);
}

void report(const QString& path, const QString& error) {
    std::fprintf(stderr, "tunegrid: the settings file %s was not written: %s\n",
                 qPrintable(QDir::toNativeSeparators(path)), qPrintable(error));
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
bool set(ProfileDocument& doc, const char* section, QStringView key, QStringView value,
         const QString& path) {
    if (doc.setValue(latin(section), key, value))
        return true;
    doc.setValue(latin(section), key, QStringView());
    report(path, QStringLiteral("the value of \"%1\" holds a line break").arg(key));
    return false;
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

Settings::Settings(QString path) : path_(std::move(path)) {}

QString Settings::defaultPath() {
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return QDir(base).filePath(latin(keys::kFolderName) + u'/' + latin(keys::kFileName));
}

void Settings::ReadGridOptions(GridState& grid) const {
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
    const ProfileDocument doc = ProfileDocument::load(path_);
    const QString fileSection = latin(keys::kFileSection);
    const QString locations = latin(keys::kLocationSection);
    const QString descriptions = latin(keys::kDescriptionSection);

    const int bound = qMin(toInt32(LeadingNumber(doc.value(fileSection, latin(keys::kBound),
                                                           latin(keys::kDefaultBound)))),
                           GridState::kMaxTrackIndex);
    resetTracks(tracks);
    EntryKey key;
    for (int n = 0;; ++n) {
        const auto location = doc.find(locations, key(n));
        if (location && !location->isEmpty()) {
            extendTracksTo(tracks, n);
            tracks[n].Location = location->toString();
            if (const auto description = doc.find(descriptions, key(n)))
                tracks[n].Description = description->toString();
        }
        if (n + 1 > bound)
            break;
    }
}

void Settings::ReadPlacement(Placement& placement) const {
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
    auto doc = loadForEdit(path_);
    if (!doc)
        return false;
    bool ok = true;
    const std::pair<const char*, double> place[] = {{keys::kHeight, placement.Height},
                                                    {keys::kLeft, placement.Left},
                                                    {keys::kTop, placement.Top},
                                                    {keys::kWidth, placement.Width}};
    for (const auto& [key, value] : place)
        ok &= set(*doc, keys::kPlacementSection, latin(key), singleText(value), path_);

    const GridState& g = model.Grid;
    ok &= set(*doc, keys::kGridSection, latin(keys::kRows), QString::number(g.Rows), path_);
    ok &= set(*doc, keys::kGridSection, latin(keys::kColumns), QString::number(g.Columns), path_);
    ok &= set(*doc, keys::kGridSection, latin(keys::kCurrentColumn),
              QString::number(g.CurrentColumn), path_);
    ok &= set(*doc, keys::kGridSection, latin(keys::kAmpGraphic),
              g.AmpGraphic ? QStringLiteral("1") : QStringLiteral("0"), path_);
    ok &= set(*doc, keys::kFileSection, latin(keys::kBound),
              QString::number(lastIndex(model.Tracks)), path_);

    EntryKey key;
    for (int n = 0; n <= lastIndex(model.Tracks); ++n) {
        const TrackEntry& e = model.Tracks[n];
        ok &= set(*doc, keys::kDescriptionSection, key(n), e.Description, path_);
        ok &= set(*doc, keys::kLocationSection, key(n), e.Location, path_);
    }
    return save(path_, *doc) && ok;
}

bool Settings::WriteTrackEntry(const TrackList& tracks, int n) const {
    if (n < 0 || n > lastIndex(tracks))
        return false;
    auto doc = loadForEdit(path_);
    if (!doc)
        return false;
    EntryKey key;
    bool ok = set(*doc, keys::kDescriptionSection, key(n), tracks[n].Description, path_);
    ok &= set(*doc, keys::kLocationSection, key(n), tracks[n].Location, path_);
    return save(path_, *doc) && ok;
}

} // namespace tunegrid
