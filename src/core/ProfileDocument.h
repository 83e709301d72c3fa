#pragma once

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

    // The value of the key, trimmed of surrounding blanks; nullopt when section or key is absent.
    std::optional<QStringView> find(QStringView section, QStringView key) const;
    QString value(QStringView section, QStringView key, const QString& fallback) const;

    // Every key of the first matching section with its value, in the order of the file.
    void forEachKey(QStringView section,
                    const std::function<void(QStringView key, QStringView value)>& visit) const;

    // Sets the key, creating section and key when needed. A value that holds a line break is
    // refused (false): written as it is, it would add lines, and so keys, of its own.
    bool setValue(QStringView section, QStringView key, const QString& value);

    QByteArray toBytes() const;

private:
    struct Line {
        QStringView text;
        qsizetype equals = -1; // position of '=' when the line holds a key
        int value = -1;        // index into values_ once the value was set; the key stays
        QStringView key() const { return text.first(equals).trimmed(); }
    };
    struct Section;
    class Index;

    QStringView valueOf(const Line& line) const;

    void parse(QStringView text);
    void addLine(QStringView text);
    Section* findSection(QStringView name) const;
    Index& keysOf(const Section& section) const;
    QStringView own(QString text);

    QString text_;                // the decoded file; lines view into it
    std::deque<QString> owned_;   // lines made by edits; a deque keeps them where they are
    std::vector<QString> values_; // values set by edits (shared, not copied)
    QList<Line> preamble_;        // lines before the first section
    std::vector<std::unique_ptr<Section>> sections_;
    std::unique_ptr<Index> sectionIndex_;
};

} // namespace tunegrid
