#pragma once

#include <QAnyStringView>
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringView>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tunegrid {

// An INI file held as its lines, so that an edit changes one line and keeps everything else
// (other sections, comments, blank lines, their order) as it was.
//
// Lookups follow the classic profile-string rules: section and key names match without regard to
// letter case, and the first matching section and key win. A new key goes to the end of its
// section, a new section to the end of the file.
//
// Text is UTF-8; a line that is not valid UTF-8 is taken as Windows-1252 (files from old 8-bit
// copies), so no character is lost. Lines may end in LF or CRLF; written lines end in LF.
class ProfileDocument {
public:
    enum class LoadStatus { Loaded, Missing, Unreadable };

    ProfileDocument();
    ~ProfileDocument();
    ProfileDocument(ProfileDocument&&) noexcept;
    ProfileDocument& operator=(ProfileDocument&&) noexcept;

    static ProfileDocument fromBytes(const QByteArray& bytes);
    static ProfileDocument load(const QString& path, LoadStatus* status = nullptr);
    // The bytes load would read: empty when the file is missing or cannot be read.
    static QByteArray readBytes(const QString& path, LoadStatus* status = nullptr);

    // The value of the key, trimmed of surrounding blanks; nullopt when section or key is absent.
    std::optional<QStringView> find(QStringView section, QStringView key) const;
    QString value(QStringView section, QStringView key, const QString& fallback) const;

    // Every key of the first matching section with its value, in the order of the file.
    void forEachKey(QStringView section,
                    const std::function<void(QStringView key, QStringView value)>& visit) const;

    // Reads the keys of a few sections straight from the bytes of a file, in one pass, without
    // keeping a document; for reading sections of thousands of keys once. For each key of the
    // first section that answers sections[i] (by the same rules as a lookup), visit gets i, the
    // key and the value, trimmed: Latin-1 views for lines of plain ASCII, which point into `bytes`
    // and stay valid as long as they do; UTF-16 views for the others, valid during the call only.
    static void
    scan(QByteArrayView bytes, const QList<QStringView>& sections,
         const std::function<void(int section, QAnyStringView key, QAnyStringView value)>& visit);

    // Sets the key, creating section and key when needed. A value that holds a line break is
    // refused (false): written as it is, it would add lines, and so keys, of its own.
    bool setValue(QStringView section, QStringView key, const QString& value);
    // Takes the key out of the section, every line of it, so that no later line of the same key
    // comes to light; false when the section has no such key. Setting it again writes it where
    // it was.
    bool removeKey(QStringView section, QStringView key);

    QByteArray toBytes() const;

private:
    // A piece of a line: bytes of the file when the line is plain ASCII (the common case, read
    // without decoding), UTF-16 otherwise.
    struct Text {
        const void* data = nullptr;
        qint64 size : 63 = 0; // a bit field, so that a line takes 32 bytes
        quint64 wide : 1 = 0;

        const char* bytes() const { return static_cast<const char*>(data); }
        const char16_t* chars() const { return static_cast<const char16_t*>(data); }
        char16_t at(qsizetype i) const {
            return wide ? chars()[i] : char16_t(static_cast<unsigned char>(bytes()[i]));
        }
        Text first(qsizetype n) const { return {data, n, wide}; }
        Text sliced(qsizetype from) const;
        // Inline: called three times for every line of a file.
        Text trimmed() const {
            if (wide)
                return trimmedWide();
            // QChar::isSpace for the ASCII range.
            auto blank = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
            const char* begin = bytes();
            const char* end = begin + size;
            while (begin < end && blank(*begin))
                ++begin;
            while (end > begin && blank(end[-1]))
                --end;
            return {begin, end - begin, false};
        }
        Text trimmedWide() const;
        qsizetype indexOf(char16_t c) const;
        QAnyStringView any() const;
        size_t foldedHash() const;
        bool sameName(const Text& other) const;
        QString toString() const;
    };
    struct Line {
        mutable Text text;             // becomes UTF-16 once a caller asks for it as a QStringView
        qsizetype equals = -1;         // position of '=' when the line holds a key
        int value = -1;                // index into values_ once the value was set; the key stays
        mutable bool repeated = false; // an earlier line of the section has the same key
        bool removed = false;          // taken out: neither found nor written
        Text key() const { return text.first(equals).trimmed(); }
    };
    struct Section;
    class Index;

    Text rawValueOf(const Line& line) const;
    QStringView valueOf(const Line& line) const;
    QStringView wide(const Line& line) const;
    void widen(const std::vector<const Line*>& lines) const;

    template <typename Visit>
    static void forEachLine(QByteArrayView bytes, std::unique_ptr<char16_t[]>& decoded,
                            Visit visit);
    static Text headerName(Text trimmed);
    void parse(QByteArrayView bytes);
    // For a line that was decoded: its '=' is looked for in the decoded text.
    static constexpr qsizetype kFindEquals = -2;
    void addLine(Text text, qsizetype equals);
    void addSectionName();
    Section* findSection(QStringView name) const;
    Index& keysOf(const Section& section) const;
    const Line* findLine(QStringView section, QStringView key) const;
    Text own(QString text);

    QByteArray bytes_;                  // the file; plain ASCII lines view into it
    std::unique_ptr<char16_t[]> text_;  // the decoded lines that are not plain ASCII
    mutable std::deque<QString> owned_; // lines made by edits, lines widened for callers
    std::vector<QString> values_;       // values set by edits (shared, not copied)
    std::vector<Line> preamble_;        // lines before the first section
    std::vector<std::unique_ptr<Section>> sections_;
    std::unique_ptr<Index> sectionIndex_;
};

} // namespace tunegrid
