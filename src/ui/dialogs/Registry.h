#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <map>
#include <utility>

namespace tunegrid {

// A small read-only view of a hierarchical key/value store in the style of a system registry:
// keys are opened under a predefined root, values are read by name into a caller's buffer
// together with a type code, and every opened key is closed again.
class Registry {
public:
    using KeyHandle = std::uint32_t;

    virtual ~Registry() = default;

    // Opens the key at path under root; false when it does not exist or cannot be opened with
    // the access rights asked for.
    virtual bool openKey(std::uint32_t root, const QString& path, std::uint32_t access,
                         KeyHandle* key) = 0;
    // Reads the value name of an open key into buffer. *size holds the buffer's capacity on the
    // way in and the number of bytes stored on the way out. Fails when the value is missing or
    // does not fit the buffer.
    virtual bool queryValue(KeyHandle key, const QString& name, char* buffer, std::uint32_t* size,
                            std::uint32_t* type) = 0;
    virtual void closeKey(KeyHandle key) = 0;
};

inline constexpr std::uint32_t kHKeyLocalMachine = 0x80000002u;
inline constexpr std::uint32_t kRegTypeText = 1;
inline constexpr std::uint32_t kRegTypeDword = 4;

// A registry held in memory; key paths and value names compare without regard to case.
// It also keeps a log of the lookups made and the handles still open, which tests read.
class MemoryRegistry : public Registry {
public:
    struct Value {
        std::uint32_t type = kRegTypeText;
        QByteArray bytes;
    };

    void setValue(std::uint32_t root, const QString& keyPath, const QString& name, Value value);
    // A text value stored the usual way, with its terminating NUL.
    void setText(std::uint32_t root, const QString& keyPath, const QString& name,
                 const QString& text);
    // Keys that exist but refuse to be opened (as with insufficient rights).
    void denyKey(std::uint32_t root, const QString& keyPath);

    bool openKey(std::uint32_t root, const QString& path, std::uint32_t access,
                 KeyHandle* key) override;
    bool queryValue(KeyHandle key, const QString& name, char* buffer, std::uint32_t* size,
                    std::uint32_t* type) override;
    void closeKey(KeyHandle key) override;

    // "key path\value name" for every value asked for, in order.
    const QStringList& queries() const { return queries_; }
    int openHandles() const { return static_cast<int>(open_.size()); }

private:
    using KeyId = std::pair<std::uint32_t, QString>;
    struct Key {
        bool denied = false;
        QHash<QString, Value> values; // by lower-cased name
    };

    std::map<KeyId, Key> keys_;       // by root and lower-cased path
    std::map<KeyHandle, KeyId> open_; // handles not yet closed
    KeyHandle nextHandle_ = 1;
    QStringList queries_;
};

// Key and value under which the system-information program's full path is looked up first.
inline constexpr const char* kSysInfoPathKey = "SOFTWARE\\Microsoft\\Shared Tools\\MSINFO";
inline constexpr const char* kSysInfoPathValue = "PATH";
// Key and value naming the folder of the program file, looked up second.
inline constexpr const char* kSysInfoFolderKey = "SOFTWARE\\Microsoft\\Shared Tools Location";
inline constexpr const char* kSysInfoFolderValue = "MSINFO";

// System-information programs looked for on the executable search path, in order of preference.
QStringList sysInfoProgramCandidates();

// The registry of this machine as far as the program reads it: the first key's "PATH" names the
// full path of the first candidate found on the search path, and nothing else is there. Where no
// candidate is installed the registry is empty.
void fillSystemRegistry(MemoryRegistry& registry);

} // namespace tunegrid
