#include "core/ProfileDocument.h"

#include <QFile>
#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <cstring>
#include <utility>

namespace tunegrid {

namespace {

constexpr char16_t foldAscii(char16_t c) {
    return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c;
}

// The low bits of an FNV hash mix poorly (bit 0 is the parity of the characters), and the table
// takes its slot from the low bits: names that differ only in their last digits ("Number#12",
// "Number#13") would crowd into runs of neighbouring slots.
constexpr size_t mix(size_t h) {
    h ^= h >> 32;
    h *= 0xbf58476d1ce4e5b9ull;
    h ^= h >> 29;
    return h;
}

bool isAscii(QStringView s) {
    return std::all_of(s.begin(), s.end(), [](QChar c) { return c.unicode() < 0x80; });
}

} // namespace

// Names match without regard to letter case: the hash folds case the same way the comparison does,
// and gives the same value for a name held as ASCII bytes or as UTF-16.
size_t ProfileDocument::Text::foldedHash() const {
    size_t h = 1469598103934665603ull;
    if (!wide) {
        const auto* p = reinterpret_cast<const unsigned char*>(bytes());
        for (qsizetype i = 0; i < size; ++i)
            h = (h ^ foldAscii(p[i])) * 1099511628211ull;
        return mix(h);
    }
    for (QChar c : QStringView(chars(), size)) {
        char16_t u = c.unicode();
        u = u < 0x80 ? foldAscii(u) : c.toCaseFolded().unicode();
        h = (h ^ u) * 1099511628211ull;
    }
    return mix(h);
}

// Only two characters outside ASCII fold into it (the long s and the Kelvin sign), so two ASCII
// names compare char by char; anything else goes through the full Unicode comparison.
bool ProfileDocument::Text::sameName(const Text& other) const {
    if (size != other.size)
        return false;
    const Text& a = *this;
    const Text& b = other;
    if (!a.wide || !b.wide) {
        const Text& narrow = a.wide ? b : a;
        const Text& any = a.wide ? a : b;
        if (!any.wide || isAscii(QStringView(any.chars(), any.size))) {
            for (qsizetype i = 0; i < size; ++i)
                if (foldAscii(narrow.at(i)) != foldAscii(any.at(i)))
                    return false;
            return true;
        }
    }
    return QAnyStringView::compare(a.any(), b.any(), Qt::CaseInsensitive) == 0;
}

namespace {} // namespace

ProfileDocument::Text ProfileDocument::Text::sliced(qsizetype from) const {
    const auto* p = static_cast<const char*>(data) + (wide ? 2 * from : from);
    return {p, size - from, wide};
}

ProfileDocument::Text ProfileDocument::Text::trimmedWide() const {
    const QStringView t = QStringView(chars(), size).trimmed();
    return {t.data(), t.size(), true};
}

qsizetype ProfileDocument::Text::indexOf(char16_t c) const {
    if (wide)
        return QStringView(chars(), size).indexOf(QChar(c));
    const void* hit = size > 0 ? std::memchr(data, c, size_t(size)) : nullptr;
    return hit ? static_cast<const char*>(hit) - bytes() : -1;
}

QAnyStringView ProfileDocument::Text::any() const {
    if (wide)
        return QStringView(chars(), size);
    return QLatin1StringView(bytes(), size);
}

QString ProfileDocument::Text::toString() const {
    return wide ? QStringView(chars(), size).toString()
                : QLatin1StringView(bytes(), size).toString();
}

// Name -> position, first name wins. Open addressing over one array of 8-byte slots that keep only
// a hash and the position; the name is looked up where the document holds it. A settings file
// holds tens of thousands of keys, and a lookup goes to a random slot: a small table stays in the
// cache, where node-based maps spend most of their time allocating and missing it.
class ProfileDocument::Index {
public:
    explicit Index(size_t expected = 8) { rehash(std::max<size_t>(16, expected * 2)); }

    template <typename NameAt> std::optional<int> find(const Text& name, NameAt nameAt) const {
        const quint32 h = quint32(name.foldedHash());
        for (size_t i = h & mask_;; i = (i + 1) & mask_) {
            const Slot& s = slots_[i];
            if (s.position < 0)
                return std::nullopt;
            if (s.hash == h && nameAt(s.position).sameName(name))
                return s.position;
        }
    }
    // Keeps the first position given for a name; false when the name was there already.
    template <typename NameAt> bool add(const Text& name, int position, NameAt nameAt) {
        if ((count_ + 1) * 2 > slots_.size())
            rehash(slots_.size() * 2);
        const quint32 h = quint32(name.foldedHash());
        for (size_t i = h & mask_;; i = (i + 1) & mask_) {
            Slot& s = slots_[i];
            if (s.position < 0) {
                s = Slot{h, position};
                ++count_;
                return true;
            }
            if (s.hash == h && nameAt(s.position).sameName(name))
                return false;
        }
    }

private:
    struct Slot {
        quint32 hash = 0;
        qint32 position = -1;
    };
    void rehash(size_t size) {
        size_t n = 16;
        while (n < size)
            n *= 2;
        std::vector<Slot> old = std::exchange(slots_, std::vector<Slot>(n));
        mask_ = n - 1;
        for (const Slot& s : old) {
            if (s.position < 0)
                continue;
            size_t i = s.hash & mask_;
            while (slots_[i].position >= 0)
                i = (i + 1) & mask_;
            slots_[i] = s;
        }
    }
    std::vector<Slot> slots_;
    size_t mask_ = 0;
    size_t count_ = 0;
};

struct ProfileDocument::Section {
    Text name;
    std::vector<Line> lines; // lines[0] is the header
    // Built on the first lookup: most sections of a file are never asked for by key.
    mutable std::unique_ptr<Index> keys;
    // The line after the last one set: a save sets keys in the order the file holds them, so the
    // next key is most often found there without a lookup.
    size_t next = 1;
    // Some key of the section is written twice or more (known once the keys are indexed).
    mutable bool repeats = false;
};

namespace {

// Windows-1252 differs from Latin-1 only in 0x80..0x9F.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

char16_t* fromCp1252(QByteArrayView bytes, char16_t* dst) {
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        *dst++ = (b >= 0x80 && b < 0xA0) ? kCp1252High[b - 0x80] : char16_t(b);
    }
    return dst;
}

char16_t* fromUtf8(QByteArrayView bytes, char16_t* dst, bool keepBom) {
    QStringDecoder decoder(QStringDecoder::Utf8, keepBom
                                                     ? QStringDecoder::Flag::Stateless |
                                                           QStringDecoder::Flag::ConvertInitialBom
                                                     : QStringDecoder::Flag::Stateless);
    return reinterpret_cast<char16_t*>(
        decoder.appendToBuffer(reinterpret_cast<QChar*>(dst), bytes));
}

char16_t* fromLatin1(QByteArrayView bytes, char16_t* dst) {
    for (const char c : bytes)
        *dst++ = char16_t(static_cast<unsigned char>(c));
    return dst;
}

bool hasLineBreak(QStringView s) {
    return s.contains(u'\n') || s.contains(u'\r');
}

} // namespace

ProfileDocument::ProfileDocument() : sectionIndex_(std::make_unique<Index>()) {}
ProfileDocument::~ProfileDocument() = default;
ProfileDocument::ProfileDocument(ProfileDocument&&) noexcept = default;
ProfileDocument& ProfileDocument::operator=(ProfileDocument&&) noexcept = default;

ProfileDocument ProfileDocument::fromBytes(const QByteArray& bytes) {
    ProfileDocument doc;
    // Lines view into the bytes, so they must be ours: raw data of the caller's could go away.
    doc.bytes_ = const_cast<QByteArray&>(bytes).data_ptr().isMutable()
                     ? bytes
                     : QByteArray(bytes.constData(), bytes.size());
    doc.parse(doc.bytes_);
    return doc;
}

ProfileDocument ProfileDocument::load(const QString& path, LoadStatus* status) {
    return fromBytes(readBytes(path, status));
}

QByteArray ProfileDocument::readBytes(const QString& path, LoadStatus* status) {
    const auto result = [status](LoadStatus st) {
        if (status)
            *status = st;
    };
    const QByteArray native = QFile::encodeName(path);
    // Not blocking on the open and only a regular file: a named pipe in the file's place would
    // wait for a writer for ever, a device such as /dev/zero would never end.
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        result(errno == ENOENT ? LoadStatus::Missing : LoadStatus::Unreadable);
        return {};
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        result(LoadStatus::Unreadable);
        return {};
    }
    // Read straight into the result; one byte more than the size shows the end in one call.
    QByteArray bytes(qsizetype(st.st_size) + 1, Qt::Uninitialized);
    qsizetype used = 0;
    for (;;) {
        if (used == bytes.size())
            bytes.resize(bytes.size() * 2);
        const ssize_t n = ::read(fd, bytes.data() + used, size_t(bytes.size() - used));
        if (n > 0) {
            used += n;
        } else if (n == 0) {
            break;
        } else if (errno != EINTR) {
            ::close(fd);
            result(LoadStatus::Unreadable);
            return {};
        }
    }
    bytes.truncate(used);
    ::close(fd);
    result(LoadStatus::Loaded);
    return bytes;
}

namespace {

// A line found in the bytes: where it stops (its '\n', or the end), whether it is plain ASCII and
// where its first '=' is (nullptr when none). One pass instead of three over every line.
struct LineEnd {
    const char* stop;
    const char* equals;
    bool ascii;
};

LineEnd findLineEnd(const char* p, const char* end) {
    const char* equals = nullptr;
    unsigned high = 0;
#if defined(__SSE2__)
    const __m128i newline = _mm_set1_epi8('\n');
    const __m128i equal = _mm_set1_epi8('=');
    for (; end - p >= 16; p += 16) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const auto breaks = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, newline)));
        auto equalsAt = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, equal)));
        auto highAt = unsigned(_mm_movemask_epi8(chunk));
        if (breaks) {
            const unsigned before = (1u << __builtin_ctz(breaks)) - 1;
            equalsAt &= before;
            highAt &= before;
        }
        high |= highAt;
        if (!equals && equalsAt)
            equals = p + __builtin_ctz(equalsAt);
        if (breaks)
            return {p + __builtin_ctz(breaks), equals, high == 0};
    }
#endif
    for (; p < end && *p != '\n'; ++p) {
        high |= static_cast<unsigned char>(*p) & 0x80u;
        if (!equals && *p == '=')
            equals = p;
    }
    return {p, equals, high == 0};
}

} // namespace

template <typename Visit>
void ProfileDocument::forEachLine(QByteArrayView bytes, std::unique_ptr<char16_t[]>& decoded,
                                  Visit visit) {
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes = bytes.sliced(3);
    if (bytes.isEmpty())
        return;
    // A file of one line break holds one empty line, which is kept like any other.
    const bool lastEnds = bytes.endsWith('\n');
    if (lastEnds)
        bytes.chop(1);
    // Whether the whole file is UTF-8 is asked only at its first line that is not plain ASCII.
    bool utf8 = true;
    char16_t* out = nullptr;
    const char* const begin = bytes.data();
    const char* const end = begin + bytes.size();
    for (const char* start = begin;;) {
        const LineEnd found = findLineEnd(start, end);
        const char* const newline = found.stop < end ? found.stop : nullptr;
        QByteArrayView line(start, found.stop - start);
        const bool cr = line.endsWith('\r');
        if (cr)
            line.chop(1);
        if (found.ascii) {
            visit(Text{line.data(), line.size(), false}, found.equals ? found.equals - start : -1);
        } else {
            if (!decoded) {
                // No line decodes to more UTF-16 units than it has bytes: the buffer never moves.
                decoded.reset(new char16_t[size_t(bytes.size())]);
                out = decoded.get();
                utf8 = bytes.isValidUtf8();
            }
            char16_t* const first = out;
            // A byte order mark is a character like any other past the start of the file.
            if (utf8 || line.isValidUtf8())
                out = fromUtf8(line, out, start != begin);
            else
                out = fromCp1252(line, out);
            // A last line that was only a byte order mark decodes to nothing: the text then ends
            // on the line break before it (or is empty), which makes no line of its own.
            if (newline || cr || out != first || (lastEnds && start != begin))
                visit(Text{first, out - first, true}, kFindEquals);
        }
        if (!newline)
            break;
        start = newline + 1;
    }
}

void ProfileDocument::parse(QByteArrayView bytes) {
    forEachLine(bytes, text_, [this](Text line, qsizetype equals) { addLine(line, equals); });
}

void ProfileDocument::scan(
    QByteArrayView bytes, const QList<QStringView>& sections,
    const std::function<void(int section, QAnyStringView key, QAnyStringView value)>& visit) {
    Q_ASSERT(sections.size() <= 32);
    quint32 seen = 0;
    quint32 current = 0; // the asked-for names the section being read answers
    std::unique_ptr<char16_t[]> decoded;
    forEachLine(bytes, decoded, [&](Text text, qsizetype equals) {
        const Text trimmed = text.trimmed();
        const char16_t lead = trimmed.size > 0 ? trimmed.at(0) : u'\0';
        if (lead == u'[') {
            // Only the first section of a name counts, as for a lookup.
            const Text name = headerName(trimmed);
            current = 0;
            for (int i = 0; i < sections.size(); ++i) {
                const QStringView want = sections[i].trimmed();
                if (!(seen & (1u << i)) && name.sameName(Text{want.data(), want.size(), true}))
                    current |= 1u << i;
            }
            seen |= current;
            return;
        }
        if (!current || lead == u';')
            return;
        if (equals == kFindEquals)
            equals = text.indexOf(u'=');
        if (equals < 0)
            return;
        const QAnyStringView key = text.first(equals).trimmed().any();
        const QAnyStringView value = text.sliced(equals + 1).trimmed().any();
        for (int i = 0; i < sections.size(); ++i)
            if (current & (1u << i))
                visit(i, key, value);
    });
}

// The name of a section from its header line, trimmed: what stands between '[' and the first ']'
// (or the end of the line).
ProfileDocument::Text ProfileDocument::headerName(Text trimmed) {
    Text name = trimmed.sliced(1);
    const qsizetype close = name.indexOf(u']');
    if (close >= 0)
        name = name.first(close);
    return name.trimmed();
}

void ProfileDocument::addLine(Text text, qsizetype equals) {
    const Text trimmed = text.trimmed();
    const char16_t lead = trimmed.size > 0 ? trimmed.at(0) : u'\0';
    if (lead == u'[') {
        auto section = std::make_unique<Section>();
        section->name = headerName(trimmed);
        section->lines.push_back(Line{text});
        sections_.push_back(std::move(section));
        addSectionName();
        return;
    }
    Line line{text};
    if (lead != u';')
        line.equals = equals == kFindEquals ? text.indexOf(u'=') : equals;
    if (sections_.empty())
        preamble_.push_back(line);
    else
        sections_.back()->lines.push_back(line);
}

void ProfileDocument::addSectionName() {
    sectionIndex_->add(sections_.back()->name, int(sections_.size() - 1),
                       [this](int i) { return sections_[size_t(i)]->name; });
}

namespace {

template <typename Section> auto keyAt(const Section& section) {
    return [&section](int i) { return section.lines[size_t(i)].key(); };
}

} // namespace

ProfileDocument::Section* ProfileDocument::findSection(QStringView name) const {
    const QStringView query = name.trimmed();
    const auto position = sectionIndex_->find(Text{query.data(), query.size(), true},
                                              [this](int i) { return sections_[size_t(i)]->name; });
    return position ? sections_[size_t(*position)].get() : nullptr;
}

ProfileDocument::Index& ProfileDocument::keysOf(const Section& section) const {
    if (!section.keys) {
        section.keys = std::make_unique<Index>(section.lines.size());
        for (size_t i = 1; i < section.lines.size(); ++i) {
            const Line& line = section.lines[i];
            if (line.equals >= 0 && !section.keys->add(line.key(), int(i), keyAt(section))) {
                line.repeated = true;
                section.repeats = true;
            }
        }
    }
    return *section.keys;
}

const ProfileDocument::Line* ProfileDocument::findLine(QStringView section, QStringView key) const {
    const Section* s = findSection(section);
    if (!s)
        return nullptr;
    const QStringView query = key.trimmed();
    const auto position = keysOf(*s).find(Text{query.data(), query.size(), true}, keyAt(*s));
    if (!position || s->lines[size_t(*position)].removed)
        return nullptr;
    return &s->lines[size_t(*position)];
}

ProfileDocument::Text ProfileDocument::rawValueOf(const Line& line) const {
    if (line.value >= 0) {
        const QStringView v = QStringView(values_[size_t(line.value)]).trimmed();
        return {v.data(), v.size(), true};
    }
    return line.text.sliced(line.equals + 1).trimmed();
}

// Lines of plain ASCII are held as bytes; a caller that wants a QStringView gets the line decoded
// once into text the document keeps, so the view lives as long as the document.
void ProfileDocument::widen(const std::vector<const Line*>& lines) const {
    qsizetype size = 0;
    for (const Line* line : lines)
        size += line->text.size;
    if (size == 0)
        return;
    QString& text = owned_.emplace_back(size, Qt::Uninitialized);
    auto* out = reinterpret_cast<char16_t*>(text.data());
    for (const Line* line : lines) {
        char16_t* const first = out;
        out = fromLatin1(QByteArrayView(line->text.bytes(), line->text.size), out);
        line->text = Text{first, line->text.size, true};
    }
}

QStringView ProfileDocument::wide(const Line& line) const {
    if (!line.text.wide && line.text.size > 0)
        widen({&line});
    return QStringView(line.text.wide ? line.text.chars() : u"", line.text.size);
}

QStringView ProfileDocument::valueOf(const Line& line) const {
    if (line.value >= 0)
        return QStringView(values_[size_t(line.value)]).trimmed();
    return wide(line).sliced(line.equals + 1).trimmed();
}

std::optional<QStringView> ProfileDocument::find(QStringView section, QStringView key) const {
    const Line* line = findLine(section, key);
    if (!line)
        return std::nullopt;
    return valueOf(*line);
}

void ProfileDocument::forEachKey(QStringView section,
                                 const std::function<void(QStringView, QStringView)>& visit) const {
    const Section* s = findSection(section);
    if (!s)
        return;
    std::vector<const Line*> narrow;
    for (const Line& line : s->lines)
        if (line.equals >= 0 && !line.text.wide)
            narrow.push_back(&line);
    widen(narrow);
    for (const Line& line : s->lines)
        if (line.equals >= 0 && !line.removed)
            visit(wide(line).first(line.equals).trimmed(), valueOf(line));
}

QString ProfileDocument::value(QStringView section, QStringView key,
                               const QString& fallback) const {
    const Line* line = findLine(section, key);
    return line ? rawValueOf(*line).toString() : fallback;
}

ProfileDocument::Text ProfileDocument::own(QString text) {
    const QString& kept = owned_.emplace_back(std::move(text));
    return {kept.utf16(), kept.size(), true};
}

bool ProfileDocument::setValue(QStringView section, QStringView key, const QString& value) {
    section = section.trimmed();
    key = key.trimmed();
    if (hasLineBreak(value)) {
        // A carriage return inside a line of the file reads back as part of its value; set to
        // that same value the line is simply kept, so reading and saving a file loses nothing.
        const std::optional<QStringView> current = find(section, key);
        return current && *current == value;
    }
    if (section.isEmpty() || key.isEmpty() || hasLineBreak(section) || hasLineBreak(key) ||
        section.contains(u']') || key.contains(u'=') || key.startsWith(u'[') ||
        key.startsWith(u';'))
        return false;

    Section* s = findSection(section);
    if (!s) {
        auto added = std::make_unique<Section>();
        const Text header = own(u'[' + section.toString() + u']');
        added->name = header.sliced(1).first(section.size());
        added->lines.push_back(Line{header});
        sections_.push_back(std::move(added));
        addSectionName();
        s = sections_.back().get();
    }
    Index& keys = keysOf(*s);
    values_.push_back(value);
    const int valueIndex = int(values_.size() - 1);
    const Text name{key.data(), key.size(), true};
    std::optional<int> position;
    if (s->next < s->lines.size()) {
        const Line& line = s->lines[s->next];
        if (line.equals >= 0 && !line.repeated && line.key().sameName(name))
            position = int(s->next);
    }
    if (!position)
        position = keys.find(name, keyAt(*s));
    if (position) {
        // The key keeps its own spelling and spacing; only the value changes.
        s->lines[size_t(*position)].value = valueIndex;
        s->lines[size_t(*position)].removed = false;
        s->next = size_t(*position) + 1;
        return true;
    }
    // A new key goes after the section's last non-blank line, ahead of the blank lines that
    // separate it from the next section.
    size_t at = s->lines.size();
    while (at > 1 && s->lines[at - 1].text.trimmed().size == 0)
        --at;
    const Text added = own(key.toString());
    s->lines.insert(s->lines.begin() + qsizetype(at), Line{added, added.size, valueIndex});
    keys.add(added, int(at), keyAt(*s));
    s->next = at + 1;
    return true;
}

bool ProfileDocument::removeKey(QStringView section, QStringView key) {
    Section* s = findSection(section);
    if (!s)
        return false;
    const QStringView query = key.trimmed();
    const Text name{query.data(), query.size(), true};
    const auto position = keysOf(*s).find(name, keyAt(*s));
    if (!position || s->lines[size_t(*position)].removed)
        return false;
    // The line stays where it is, marked, so that the index keeps pointing at every other line.
    s->lines[size_t(*position)].removed = true;
    if (s->repeats) {
        for (Line& line : s->lines)
            if (line.repeated && line.key().sameName(name))
                line.removed = true;
    }
    return true;
}

QByteArray ProfileDocument::toBytes() const {
    // Written straight into one buffer: a settings file can hold megabytes of entries. ASCII
    // lines are copied as they are; only UTF-16 text goes through the encoder.
    QStringEncoder encoder(QStringEncoder::Utf8, QStringEncoder::Flag::Stateless);
    auto bound = [](const Text& t) { return t.wide ? 3 * t.size : t.size; };
    qsizetype size = 0;
    auto measure = [&](const std::vector<Line>& lines) {
        for (const Line& l : lines) {
            if (l.removed)
                continue;
            size += l.value >= 0
                        ? bound(l.text.first(l.equals)) + 3 * values_[size_t(l.value)].size() + 2
                        : bound(l.text) + 1;
        }
    };
    measure(preamble_);
    for (const auto& s : sections_)
        measure(s->lines);
    QByteArray out(size, Qt::Uninitialized);
    char* at = out.data();
    auto put = [&](const Text& t) {
        if (t.wide) {
            at = encoder.appendToBuffer(at, QStringView(t.chars(), t.size));
        } else if (t.size > 0) {
            std::memcpy(at, t.data, size_t(t.size));
            at += t.size;
        }
    };
    auto append = [&](const std::vector<Line>& lines) {
        for (const Line& l : lines) {
            if (l.removed)
                continue;
            if (l.value >= 0) {
                put(l.text.first(l.equals));
                *at++ = '=';
                at = encoder.appendToBuffer(at, values_[size_t(l.value)]);
            } else {
                put(l.text);
            }
            *at++ = '\n';
        }
    };
    append(preamble_);
    for (const auto& s : sections_)
        append(s->lines);
    out.truncate(at - out.data());
    // Text that itself begins with a zero-width no-break space would read back without it, as
    // up to two byte order marks start a file: two are written ahead of it so that it stays.
    if (out.startsWith("\xEF\xBB\xBF"))
        out.prepend("\xEF\xBB\xBF\xEF\xBB\xBF");
    return out;
}

} // namespace tunegrid
