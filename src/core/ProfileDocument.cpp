#include "core/ProfileDocument.h"

#include <QFile>
#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>
#include <utility>

namespace tunegrid {

namespace {

// Names match without regard to letter case: the hash folds case the same way the comparison does.
size_t foldedHash(QStringView s) {
    size_t h = 1469598103934665603ull;
    for (QChar c : s) {
        char16_t u = c.unicode();
        if (u < 0x80) {
            if (u >= u'A' && u <= u'Z')
                u = char16_t(u + 32);
        } else {
            u = c.toCaseFolded().unicode();
        }
        h = (h ^ u) * 1099511628211ull;
    }
    return h;
}

bool sameName(QStringView a, QStringView b) {
    return a.size() == b.size() && a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

// Name -> position, first name wins. Open addressing over one array: a settings file holds tens
// of thousands of keys, and node-based maps spend most of their time allocating.
class ProfileDocument::Index {
public:
    explicit Index(size_t expected = 8) { rehash(std::max<size_t>(16, expected * 2)); }

    std::optional<int> find(QStringView name) const {
        const size_t h = foldedHash(name);
        for (size_t i = h & mask_;; i = (i + 1) & mask_) {
            const Slot& s = slots_[i];
            if (s.position < 0)
                return std::nullopt;
            if (s.hash == h && sameName(s.name, name))
                return s.position;
        }
    }
    // Keeps the first position given for a name.
    void add(QStringView name, int position) {
        if ((count_ + 1) * 2 > slots_.size())
            rehash(slots_.size() * 2);
        if (place(Slot{name, foldedHash(name), position}))
            ++count_;
    }

private:
    struct Slot {
        QStringView name;
        size_t hash = 0;
        int position = -1;
    };
    bool place(const Slot& slot) {
        for (size_t i = slot.hash & mask_;; i = (i + 1) & mask_) {
            Slot& s = slots_[i];
            if (s.position < 0) {
                s = slot;
                return true;
            }
            if (s.hash == slot.hash && sameName(s.name, slot.name))
                return false;
        }
    }
    void rehash(size_t size) {
        size_t n = 16;
        while (n < size)
            n *= 2;
        std::vector<Slot> old = std::exchange(slots_, std::vector<Slot>(n));
        mask_ = n - 1;
        for (const Slot& s : old)
            if (s.position >= 0)
                place(s);
    }
    std::vector<Slot> slots_;
    size_t mask_ = 0;
    size_t count_ = 0;
};

struct ProfileDocument::Section {
    QStringView name;
    QList<Line> lines; // lines[0] is the header
    // Built on the first lookup: most sections of a file are never asked for by key.
    mutable std::unique_ptr<Index> keys;
};

namespace {

// Windows-1252 differs from Latin-1 only in 0x80..0x9F.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

QString fromCp1252(QByteArrayView bytes) {
    QString out(bytes.size(), Qt::Uninitialized);
    char16_t* dst = reinterpret_cast<char16_t*>(out.data());
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        dst[i] = (b >= 0x80 && b < 0xA0) ? kCp1252High[b - 0x80] : char16_t(b);
    }
    return out;
}

std::optional<QString> fromUtf8Strict(QByteArrayView bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

// The whole file as text: one fast pass when it is valid UTF-8, line by line when it is not.
QString decode(QByteArrayView bytes) {
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes = bytes.sliced(3);
    if (auto text = fromUtf8Strict(bytes))
        return *text;
    QString text;
    text.reserve(bytes.size());
    while (!bytes.isEmpty()) {
        qsizetype end = bytes.indexOf('\n');
        const QByteArrayView line = end < 0 ? bytes : bytes.first(end + 1);
        const auto utf8 = fromUtf8Strict(line);
        text += utf8 ? *utf8 : fromCp1252(line);
        bytes = bytes.sliced(line.size());
    }
    return text;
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
    doc.text_ = decode(bytes);
    doc.parse(doc.text_);
    return doc;
}

ProfileDocument ProfileDocument::load(const QString& path, LoadStatus* status) {
    QFile file(path);
    if (!file.exists()) {
        if (status)
            *status = LoadStatus::Missing;
        return {};
    }
    if (!file.open(QIODevice::ReadOnly)) {
        if (status)
            *status = LoadStatus::Unreadable;
        return {};
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        if (status)
            *status = LoadStatus::Unreadable;
        return {};
    }
    if (status)
        *status = LoadStatus::Loaded;
    return fromBytes(bytes);
}

void ProfileDocument::parse(QStringView text) {
    if (text.endsWith(u'\n'))
        text.chop(1);
    if (text.isEmpty())
        return;
    qsizetype start = 0;
    for (;;) {
        const qsizetype end = text.indexOf(u'\n', start);
        QStringView line = text.sliced(start, (end < 0 ? text.size() : end) - start);
        if (line.endsWith(u'\r'))
            line.chop(1);
        addLine(line);
        if (end < 0)
            break;
        start = end + 1;
    }
}

void ProfileDocument::addLine(QStringView text) {
    const QStringView trimmed = text.trimmed();
    if (trimmed.startsWith(u'[')) {
        auto section = std::make_unique<Section>();
        QStringView name = trimmed.sliced(1);
        const qsizetype close = name.indexOf(u']');
        if (close >= 0)
            name.truncate(close);
        section->name = name.trimmed();
        section->lines.append(Line{text, -1});
        sectionIndex_->add(section->name, int(sections_.size()));
        sections_.push_back(std::move(section));
        return;
    }
    Line line{text, -1};
    if (!trimmed.startsWith(u';'))
        line.equals = text.indexOf(u'=');
    if (sections_.empty())
        preamble_.append(line);
    else
        sections_.back()->lines.append(line);
}

ProfileDocument::Section* ProfileDocument::findSection(QStringView name) const {
    const auto position = sectionIndex_->find(name.trimmed());
    return position ? sections_[size_t(*position)].get() : nullptr;
}

ProfileDocument::Index& ProfileDocument::keysOf(const Section& section) const {
    if (!section.keys) {
        section.keys = std::make_unique<Index>(size_t(section.lines.size()));
        for (int i = 1; i < section.lines.size(); ++i) {
            const Line& line = section.lines[i];
            if (line.equals >= 0)
                section.keys->add(line.key(), i);
        }
    }
    return *section.keys;
}

QStringView ProfileDocument::valueOf(const Line& line) const {
    if (line.value >= 0)
        return QStringView(values_[size_t(line.value)]).trimmed();
    return line.text.sliced(line.equals + 1).trimmed();
}

std::optional<QStringView> ProfileDocument::find(QStringView section, QStringView key) const {
    const Section* s = findSection(section);
    if (!s)
        return std::nullopt;
    const auto position = keysOf(*s).find(key.trimmed());
    if (!position)
        return std::nullopt;
    return valueOf(s->lines[*position]);
}

void ProfileDocument::forEachKey(QStringView section,
                                 const std::function<void(QStringView, QStringView)>& visit) const {
    if (const Section* s = findSection(section)) {
        for (const Line& line : s->lines)
            if (line.equals >= 0)
                visit(line.key(), valueOf(line));
    }
}

QString ProfileDocument::value(QStringView section, QStringView key,
                               const QString& fallback) const {
    const auto found = find(section, key);
    return found ? found->toString() : fallback;
}

QStringView ProfileDocument::own(QString text) {
    owned_.push_back(std::move(text));
    return owned_.back();
}

bool ProfileDocument::setValue(QStringView section, QStringView key, const QString& value) {
    section = section.trimmed();
    key = key.trimmed();
    if (section.isEmpty() || key.isEmpty() || hasLineBreak(section) || hasLineBreak(key) ||
        hasLineBreak(value) || section.contains(u']') || key.contains(u'=') ||
        key.startsWith(u'[') || key.startsWith(u';'))
        return false;

    Section* s = findSection(section);
    if (!s) {
        auto added = std::make_unique<Section>();
        const QStringView header = own(u'[' + section.toString() + u']');
        added->name = header.sliced(1, section.size());
        added->lines.append(Line{header, -1});
        sectionIndex_->add(added->name, int(sections_.size()));
        sections_.push_back(std::move(added));
        s = sections_.back().get();
    }
    Index& keys = keysOf(*s);
    values_.push_back(value);
    const int valueIndex = int(values_.size() - 1);
    if (const auto position = keys.find(key)) {
        // The key keeps its own spelling and spacing; only the value changes.
        s->lines[*position].value = valueIndex;
        return true;
    }
    // A new key goes after the section's last non-blank line, ahead of the blank lines that
    // separate it from the next section.
    int at = int(s->lines.size());
    while (at > 1 && s->lines[at - 1].text.trimmed().isEmpty())
        --at;
    const QStringView name = own(key.toString());
    s->lines.insert(at, Line{name, name.size(), valueIndex});
    keys.add(name, at);
    return true;
}

QByteArray ProfileDocument::toBytes() const {
    // Encoded straight into one buffer: a settings file can hold megabytes of entries.
    QStringEncoder encoder(QStringEncoder::Utf8, QStringEncoder::Flag::Stateless);
    qsizetype chars = 0;
    auto measure = [&](const QList<Line>& lines) {
        for (const Line& l : lines) {
            chars +=
                l.value >= 0 ? l.equals + values_[size_t(l.value)].size() + 2 : l.text.size() + 1;
        }
    };
    measure(preamble_);
    for (const auto& s : sections_)
        measure(s->lines);
    QByteArray out(encoder.requiredSpace(chars), Qt::Uninitialized);
    char* at = out.data();
    auto append = [&](const QList<Line>& lines) {
        for (const Line& l : lines) {
            if (l.value >= 0) {
                at = encoder.appendToBuffer(at, l.text.first(l.equals));
                *at++ = '=';
                at = encoder.appendToBuffer(at, values_[size_t(l.value)]);
            } else {
                at = encoder.appendToBuffer(at, l.text);
            }
            *at++ = '\n';
        }
    };
    append(preamble_);
    for (const auto& s : sections_)
        append(s->lines);
    out.truncate(at - out.data());
    return out;
}

} // namespace tunegrid
