#include "ui/dialogs/Registry.h"

#include <QStandardPaths>

#include <cstring>

namespace tunegrid {

namespace {

// Every stored and looked-up key path and value name passes through here, so "PATH" and "path"
// meet in the same slot.
QString folded(const QString& s) {
    return s.toLower();
}

} // namespace

void MemoryRegistry::setValue(std::uint32_t root, const QString& keyPath, const QString& name,
                              Value value) {
    // operator[] creates the key when it is new, and insert replaces an earlier value of the same
    // folded name.
    keys_[{root, folded(keyPath)}].values.insert(folded(name), std::move(value));
}

void MemoryRegistry::setText(std::uint32_t root, const QString& keyPath, const QString& name,
                             const QString& text) {
    // Stored in the local 8-bit encoding plus one NUL, so "abc" becomes 4 bytes; readKeyValue
    // drops that NUL again.
    QByteArray bytes = text.toLocal8Bit();
    bytes.append('\0');
    setValue(root, keyPath, name, Value{kRegTypeText, bytes});
}

void MemoryRegistry::denyKey(std::uint32_t root, const QString& keyPath) {
    // A key denied before any value is set is created empty, so it exists but stays closed.
    keys_[{root, folded(keyPath)}].denied = true;
}

bool MemoryRegistry::openKey(std::uint32_t root, const QString& path, std::uint32_t /*access*/,
                             KeyHandle* key) {
    const KeyId id{root, folded(path)};
    const auto it = keys_.find(id);
    // On failure *key is left untouched and no handle is used up.
    if (it == keys_.end() || it->second.denied)
        return false;
    *key = nextHandle_++;
    open_.emplace(*key, id);
    return true;
}

bool MemoryRegistry::queryValue(KeyHandle key, const QString& name, char* buffer,
                                std::uint32_t* size, std::uint32_t* type) {
    const auto handle = open_.find(key);
    if (handle == open_.end())
        return false;
    // Logged before the value is looked for, so misses appear too; the path part is the folded
    // one, the name as the caller gave it.
    queries_.append(handle->second.second + QLatin1Char('\\') + name);
    // Cannot miss: open_ holds only ids found in keys_ when opened, and nothing here removes keys.
    const Key& k = keys_.at(handle->second);
    const auto it = k.values.constFind(folded(name));
    if (it == k.values.constEnd())
        return false;
    const auto length = static_cast<std::uint32_t>(it->bytes.size());
    // A value too large leaves *size as it came in, so the caller never learns the size it would
    // need.
    if (length > *size)
        return false;
    if (length > 0)
        std::memcpy(buffer, it->bytes.constData(), length);
    *size = length;
    *type = it->type;
    return true;
}

void MemoryRegistry::closeKey(KeyHandle key) {
    open_.erase(key);
}

QStringList sysInfoProgramCandidates() {
    return {QStringLiteral("kinfocenter"),         QStringLiteral("hardinfo"),
            QStringLiteral("hardinfo2"),           QStringLiteral("gnome-system-monitor"),
            QStringLiteral("mate-system-monitor"), QStringLiteral("xfce4-taskmanager")};
}

// Only the first candidate found is recorded, and only as the full-path value; the folder key
// stays absent.
void fillSystemRegistry(MemoryRegistry& registry) {
    for (const QString& name : sysInfoProgramCandidates()) {
        const QString path = QStandardPaths::findExecutable(name);
        if (!path.isEmpty()) {
            registry.setText(kHKeyLocalMachine, QString::fromLatin1(kSysInfoPathKey),
                             QString::fromLatin1(kSysInfoPathValue), path);
            return;
        }
    }
}

} // namespace tunegrid
