#include "core/ProfileDocument.h"

#include <QFile>
#include <QStringDecoder>

namespace tunegrid {

struct ProfileDocument::Section {
    QStringView name;
    QList<Line> lines; // lines[0] is the header
    // Built on the first lookup: most sections of a file are never asked for by key.
    mutable std::optional<Index> keys;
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

size_t ProfileDocument::CiHash::operator()(QStringView s) const noexcept {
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

bool ProfileDocument::CiEqual::operator()(QStringView a, QStringView b) const noexcept {
    return a.size() == b.size() && a.compare(b, Qt::CaseInsensitive) == 0;
}

ProfileDocument::ProfileDocument() = default;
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
        sectionIndex_.try_emplace(section->name, int(sections_.size()));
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
    const auto it = sectionIndex_.find(name.trimmed());
    return it == sectionIndex_.end() ? nullptr : sections_[size_t(it->second)].get();
}

const ProfileDocument::Index& ProfileDocument::keysOf(const Section& section) const {
    if (!section.keys) {
        Index& keys = section.keys.emplace();
        keys.reserve(size_t(section.lines.size()));
        for (int i = 1; i < section.lines.size(); ++i) {
            const Line& line = section.lines[i];
            if (line.equals >= 0)
                keys.try_emplace(line.text.first(line.equals).trimmed(), i);
        }
    }
    return *section.keys;
}

std::optional<QStringView> ProfileDocument::find(QStringView section, QStringView key) const {
    const Section* s = findSection(section);
    if (!s)
        return std::nullopt;
    const Index& keys = keysOf(*s);
    const auto it = keys.find(key.trimmed());
    if (it == keys.end())
        return std::nullopt;
    const Line& line = s->lines[it->second];
    return line.text.sliced(line.equals + 1).trimmed();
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

bool ProfileDocument::setValue(QStringView section, QStringView key, QStringView value) {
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
        sectionIndex_.try_emplace(added->name, int(sections_.size()));
        sections_.push_back(std::move(added));
        s = sections_.back().get();
    }
    Index& keys = const_cast<Index&>(keysOf(*s));
    if (const auto it = keys.find(key); it != keys.end()) {
        Line& line = s->lines[it->second];
        // The key keeps its own spelling and spacing; only the value changes.
        line.text = own(line.text.first(line.equals).toString() + u'=' + value.toString());
        return true;
    }
    // A new key goes after the section's last non-blank line, ahead of the blank lines that
    // separate it from the next section.
    int at = int(s->lines.size());
    while (at > 1 && s->lines[at - 1].text.trimmed().isEmpty())
        --at;
    const QStringView text = own(key.toString() + u'=' + value.toString());
    s->lines.insert(at, Line{text, key.size()});
    keys.try_emplace(text.first(key.size()), at);
    return true;
}

QByteArray ProfileDocument::toBytes() const {
    qsizetype size = 0;
    auto measure = [&size](const QList<Line>& lines) {
        for (const Line& l : lines)
            size += l.text.size() + 1;
    };
    measure(preamble_);
    for (const auto& s : sections_)
        measure(s->lines);
    QString out;
    out.reserve(size);
    auto append = [&out](const QList<Line>& lines) {
        for (const Line& l : lines) {
            out += l.text;
            out += u'\n';
        }
    };
    append(preamble_);
    for (const auto& s : sections_)
        append(s->lines);
    return out.toUtf8();
}

} // namespace tunegrid
