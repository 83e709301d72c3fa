// Any settings file, read the way the program starts, changed the way a user would change it,
// and saved: every value the program owns reads back as it was written, and every line that it
// does not own comes back unchanged and in its place.
#include "FuzzCheck.h"
#include "SettingsFuzzing.h"
#include "core/GridState.h"
#include "core/SettingsKeys.h"

#include <QList>
#include <QStringDecoder>

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cfloat>
#include <cmath>

using namespace tunegrid;
namespace keys = settingskeys;

namespace {

QString consumeText(FuzzedDataProvider& in, size_t maxBytes) {
    const std::string s = in.ConsumeRandomLengthString(maxBytes);
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

bool hasBreak(const QString& s) {
    return s.contains(u'\n') || s.contains(u'\r');
}

bool sameName(QStringView a, const char* b) {
    return a.compare(QLatin1StringView(b), Qt::CaseInsensitive) == 0;
}

// A line that may be one of the program's own: a header naming one of its sections, or a key of
// one of its names (in any section: this check does not track sections, so it stays on the safe
// side and leaves such lines out of the comparison).
bool mayBeOwned(QStringView line) {
    const QStringView t = line.trimmed();
    if (t.startsWith(u'[')) {
        for (const char* s : {keys::kPlacementSection, keys::kGridSection, keys::kFileSection,
                              keys::kDescriptionSection, keys::kLocationSection, keys::kTrimSection,
                              keys::kPlaybackSection})
            if (t.contains(QLatin1StringView(s), Qt::CaseInsensitive))
                return true;
        return false;
    }
    const qsizetype eq = t.indexOf(u'=');
    if (eq < 0)
        return false;
    const QStringView key = t.first(eq).trimmed();
    for (const char* k :
         {keys::kHeight, keys::kLeft, keys::kTop, keys::kWidth, keys::kRows, keys::kColumns,
          keys::kCurrentColumn, keys::kAmpGraphic, keys::kBound, keys::kVolume, keys::kEvenLoudness,
          keys::kTargetLoudness, keys::kFadeOutMs, keys::kSegueMs, keys::kWarnSeconds})
        if (sameName(key, k))
            return true;
    return key.startsWith(QLatin1StringView(keys::kEntryPrefix), Qt::CaseInsensitive);
}

// The file's lines as text, without line ends. A line that is not UTF-8 keeps one character per
// byte; only its ASCII and Latin-1 characters are compared (`raw` marks them).
struct TextLine {
    QString text;
    bool raw = false;
};

QList<TextLine> linesOf(QByteArrayView bytes, bool input) {
    // A byte order mark starts a file; a second one too when the first line reads as UTF-8
    // (an editor may add one to a file that had one). In a Windows-1252 line it is three letters.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes = bytes.sliced(3);
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        const qsizetype end = bytes.indexOf('\n');
        if ((end < 0 ? bytes : bytes.first(end)).isValidUtf8())
            bytes = bytes.sliced(3);
    }
    QList<TextLine> lines;
    while (!bytes.isEmpty()) {
        const qsizetype end = bytes.indexOf('\n');
        QByteArrayView line = end < 0 ? bytes : bytes.first(end);
        bytes = end < 0 ? QByteArrayView() : bytes.sliced(end + 1);
        if (input && line.endsWith('\r'))
            line.chop(1);
        // A byte order mark inside the file is a character like any other.
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless |
                                                      QStringDecoder::Flag::ConvertInitialBom);
        TextLine t{utf8.decode(line), false};
        if (utf8.hasError()) {
            FUZZ_CHECK(input); // what the program writes is always UTF-8
            t = TextLine{QString::fromLatin1(line.data(), line.size()), true};
            // Bytes 0x80 to 0x9F are Windows-1252 letters and signs there, none of them a blank
            // (0x85 is an ellipsis, not the Latin-1 line break that trimming would remove).
            for (QChar& c : t.text)
                if (c.unicode() >= 0x80 && c.unicode() < 0xA0)
                    c = QChar(0xFFFD);
        }
        lines.append(t);
    }
    return lines;
}

bool sameLine(const TextLine& in, const TextLine& out) {
    if (!in.raw)
        return in.text == out.text;
    if (in.text.size() != out.text.size())
        return false;
    for (qsizetype i = 0; i < in.text.size(); ++i) {
        const char16_t c = in.text[i].unicode();
        if (c != 0xFFFD && c != out.text[i].unicode())
            return false;
    }
    return true;
}

void checkForeignLinesKept(const QByteArray& before, const QByteArray& after) {
    QList<TextLine> kept;
    for (const TextLine& l : linesOf(before, true))
        if (!mayBeOwned(l.text))
            kept.append(l);
    QList<TextLine> written;
    for (const TextLine& l : linesOf(after, false))
        if (!mayBeOwned(l.text))
            written.append(l);
    // New sections go at the end, after a blank line of their own.
    while (written.size() > kept.size() && written.back().text.trimmed().isEmpty())
        written.removeLast();
    FUZZ_CHECK(written.size() == kept.size());
    for (qsizetype i = 0; i < kept.size(); ++i) {
        if (!sameLine(kept[i], written[i]))
            std::fprintf(stderr, "line %lld: \"%s\" came back as \"%s\"\n", (long long)i,
                         qPrintable(kept[i].text), qPrintable(written[i].text));
        FUZZ_CHECK(sameLine(kept[i], written[i]));
    }
}

bool closeEnough(double written, double read) {
    // Placement is stored as a single-precision number with seven significant digits; beyond
    // that range it saturates.
    const double stored =
        std::isnan(written) ? 0.0 : std::clamp(written, -double(FLT_MAX), double(FLT_MAX));
    return std::fabs(double(float(stored)) - read) <= 1e-6 * std::fabs(double(float(stored)));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    const std::string fileText = in.ConsumeRandomLengthString(4096);
    const QByteArray before(fileText.data(), qsizetype(fileText.size()));
    const QString& path = fuzzSettingsPath();
    FUZZ_CHECK(writeWhole(path, before));
    const Settings settings(path);
    StoredState s = readAll(settings);

    // What a session changes: a few entries, the grid, the window's place.
    const TrackList read = s.model.Tracks;
    const int edits = in.ConsumeIntegralInRange(0, 4);
    for (int i = 0; i < edits; ++i) {
        const int n = in.ConsumeIntegralInRange(0, 300);
        extendTracksTo(s.model.Tracks, n);
        s.model.Tracks[n].Location = consumeText(in, 64);
        s.model.Tracks[n].Description = consumeText(in, 64);
        TrackTrim& trim = s.model.Tracks[n].Trim;
        trim = {};
        if (in.ConsumeBool())
            trim.startMs = in.ConsumeIntegralInRange<qint64>(0, 3600000);
        if (in.ConsumeBool())
            trim.endMs = trim.startMs.value_or(0) + in.ConsumeIntegralInRange<qint64>(1, 3600000);
    }
    // What each entry must read back as. Values are kept trimmed. A value with a line break
    // cannot be stored and is written empty, unless it is the very value the file gave (a
    // carriage return inside a line): then its line stays as it was. An entry without a
    // location holds no track and its description goes with it.
    bool breaks = false;
    TrackList want = s.model.Tracks;
    for (qsizetype n = 0; n < want.size(); ++n) {
        const TrackEntry before = n < read.size() ? read[n] : TrackEntry{};
        for (auto [value, old] : {std::pair{&want[n].Location, before.Location},
                                  std::pair{&want[n].Description, before.Description}}) {
            if (!hasBreak(*value)) {
                *value = value->trimmed();
            } else if (*value != old) {
                breaks = true;
                value->clear();
            }
        }
        // A trim belongs to a file: an entry without one keeps none.
        if (want[n].Location.isEmpty())
            want[n] = TrackEntry{};
    }
    GridState& g = s.model.Grid;
    if (in.ConsumeBool()) {
        g.Rows = in.ConsumeIntegralInRange(1, 255);
        g.Columns = in.ConsumeIntegralInRange(1, 255 / g.Rows);
        const int lastFitting = (GridState::kMaxTrackIndex - g.pageSize() + 1) / g.Rows;
        g.CurrentColumn = qint16(in.ConsumeIntegralInRange(0, std::min(255, lastFitting)));
        g.AmpGraphic = in.ConsumeBool();
    }
    if (in.ConsumeBool()) {
        for (double* v :
             {&s.placement.Height, &s.placement.Left, &s.placement.Top, &s.placement.Width})
            *v = in.ConsumeFloatingPointInRange(-1e7, 1e7);
    }
    if (in.ConsumeBool())
        s.model.Playback.Volume = in.ConsumeIntegralInRange(0, 100);
    if (in.ConsumeBool()) {
        s.model.Playback.FadeOutMs = in.ConsumeIntegralInRange(0, keys::kMostFadeOutMs);
        s.model.Playback.SegueMs = in.ConsumeIntegralInRange(0, keys::kMostSegueMs);
        s.model.Playback.WarnSeconds = in.ConsumeIntegralInRange(0, keys::kMostWarnSeconds);
    }

    const bool saved = settings.SaveSettings(s.model, s.placement);
    // Only a new value with a line break cannot be stored; the rest is written all the same.
    FUZZ_CHECK(saved == !breaks);
    const QByteArray after = readWhole(path);
    checkForeignLinesKept(before, after);

    const StoredState back = readAll(settings);
    const GridState& b = back.model.Grid;
    FUZZ_CHECK(b.Rows == g.Rows && b.Columns == g.Columns);
    FUZZ_CHECK(b.CurrentColumn == g.CurrentColumn && b.AmpGraphic == g.AmpGraphic);
    FUZZ_CHECK(closeEnough(s.placement.Height, back.placement.Height));
    FUZZ_CHECK(closeEnough(s.placement.Left, back.placement.Left));
    FUZZ_CHECK(closeEnough(s.placement.Top, back.placement.Top));
    FUZZ_CHECK(closeEnough(s.placement.Width, back.placement.Width));
    FUZZ_CHECK(back.model.Playback.Volume == s.model.Playback.Volume);
    FUZZ_CHECK(back.model.Playback.FadeOutMs == s.model.Playback.FadeOutMs);
    FUZZ_CHECK(back.model.Playback.SegueMs == s.model.Playback.SegueMs);
    FUZZ_CHECK(back.model.Playback.WarnSeconds == s.model.Playback.WarnSeconds);
    FUZZ_CHECK(back.model.Tracks.size() <= s.model.Tracks.size());
    for (qsizetype n = 0; n < want.size(); ++n) {
        const TrackEntry got = n < back.model.Tracks.size() ? back.model.Tracks[n] : TrackEntry{};
        if (!(got.Location == want[n].Location && got.Description == want[n].Description))
            std::fprintf(stderr, "entry %lld: wrote \"%s\" / \"%s\", read \"%s\" / \"%s\"\n",
                         (long long)n, qPrintable(s.model.Tracks[n].Location),
                         qPrintable(s.model.Tracks[n].Description), qPrintable(got.Location),
                         qPrintable(got.Description));
        FUZZ_CHECK(got.Location == want[n].Location && got.Description == want[n].Description);
        FUZZ_CHECK(got.Trim == want[n].Trim);
    }

    // From what was read back on, saving changes nothing (the bound written first may have
    // counted empty entries at the end of the table, which a reading leaves out), but for a
    // carriage return that ended a line's own text: written before the line feed, it reads as
    // part of the line end the next time.
    FUZZ_CHECK(settings.SaveSettings(back.model, back.placement));
    const QByteArray second = readWhole(path);
    const StoredState again = readAll(settings);
    FUZZ_CHECK(settings.SaveSettings(again.model, again.placement));
    const QByteArray third = readWhole(path);
    if (withoutCarriageReturnsAtLineEnds(second) != withoutCarriageReturnsAtLineEnds(third))
        std::fprintf(stderr, "saved:\n%s\nsaved again:\n%s\n",
                     QByteArray(second).replace('\0', "\\0").constData(),
                     QByteArray(third).replace('\0', "\\0").constData());
    FUZZ_CHECK(withoutCarriageReturnsAtLineEnds(second) == withoutCarriageReturnsAtLineEnds(third));
    return 0;
}
