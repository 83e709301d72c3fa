#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringView>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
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

    // Sets the key, creating section and key when needed. A value that holds a line break is
    // refused (false): written as it is, it would add lines, and so keys, of its own.
    bool setValue(QStringView section, QStringView key, QStringView value);

    QByteArray toBytes() const;

private:
    struct Line {
        QStringView text;
        qsizetype equals = -1; // position of '=' when the line holds a key
    };
    struct Section;
    struct CiHash {
        size_t operator()(QStringView s) const noexcept;
    };
    struct CiEqual {
        bool operator()(QStringView a, QStringView b) const noexcept;
    };
    using Index = std::unordered_map<QStringView, int, CiHash, CiEqual>;

    void parse(QStringView text);
    void addLine(QStringView text);
    Section* findSection(QStringView name) const;
    const Index& keysOf(const Section& section) const;
    QStringView own(QString text);

    QString text_;              // the decoded file; lines view into it
    std::deque<QString> owned_; // lines made by edits; a deque keeps them where they are
    QList<Line> preamble_;      // lines before the first section
    std::vector<std::unique_ptr<Section>> sections_;
    Index sectionIndex_;
};

} // namespace tunegrid
