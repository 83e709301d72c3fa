/*
 * Looks up the system-information program in a Registry and starts it. readKeyValue opens a key,
 * reads one value into a fixed buffer, turns it into text by its type code, and closes the key on
 * every exit. StartSysInfo tries the full-path value first and the folder value second. It hands
 * the result to the platform's file test and program start, and ends in the platform's message
 * whenever a step fails.
 */
#include "ui/dialogs/SysInfo.h"

#include <QFileInfo>
#include <QProcess>

#include <array>

namespace tunegrid {

KeyRead readKeyValue(Registry& registry, std::uint32_t keyRoot, const QString& keyName,
                     const QString& subKeyRef, QString& keyVal) {
    Registry::KeyHandle key = 0;
    if (!registry.openKey(keyRoot, keyName, kKeyReadWriteAccess, &key)) {
        keyVal.clear();
        return KeyRead::NotRead;
    }
    // The key is closed whichever way this function is left.
    struct Closer {
        Registry& registry;
        Registry::KeyHandle key;
        ~Closer() { registry.closeKey(key); }
    } closer{registry, key};

    std::array<char, kKeyValueBufferSize> buffer{};
    std::uint32_t size = kKeyValueBufferSize;
    std::uint32_t type = 0;
    // Returning here still runs Closer's destructor, so the key is closed.
    if (!registry.queryValue(key, subKeyRef, buffer.data(), &size, &type)) {
        keyVal.clear();
        return KeyRead::NotRead;
    }
    if (size == 0)
        return KeyRead::Fault;
    // Drops one trailing NUL only: bytes "abc\0" give size 4 and kept 3.
    const std::uint32_t kept = buffer[size - 1] == '\0' ? size - 1 : size;

    if (type == kRegTypeText) {
        keyVal = QString::fromLocal8Bit(buffer.data(), static_cast<qsizetype>(kept));
    } else if (type == kRegTypeDword) {
        // Example: bytes 34 12 00 00 end in a zero, so kept is 3; the loop reads buffer[2], [1],
        // [0] and, with keyVal empty, gives "&h001234".
        QString hex = QStringLiteral("&h") + keyVal;
        for (std::uint32_t i = kept; i > 0; --i)
            hex += QStringLiteral("%1")
                       .arg(static_cast<unsigned char>(buffer[i - 1]), 2, 16, QLatin1Char('0'))
                       .toUpper();
        keyVal = hex;
    }
    // Any other type code still counts as read, with keyVal unchanged.
    return KeyRead::Read;
}

bool GetKeyValue(Registry& registry, std::uint32_t keyRoot, const QString& keyName,
                 const QString& subKeyRef, QString& keyVal) {
    return readKeyValue(registry, keyRoot, keyName, subKeyRef, keyVal) == KeyRead::Read;
}

bool StartSysInfo(const SysInfoPlatform& platform) {
    // Returns false so that "start || unavailable()" yields true only when a program actually
    // started.
    const auto unavailable = [&] {
        platform.showMessage(QString::fromLatin1(kSysInfoUnavailable));
        return false;
    };

    QString path;
    switch (readKeyValue(*platform.registry, kHKeyLocalMachine,
                         QString::fromLatin1(kSysInfoPathKey),
                         QString::fromLatin1(kSysInfoPathValue), path)) {
    case KeyRead::Read:
        return platform.startProgram(path) || unavailable();
    // A present but empty full-path value ends the search; the folder lookup is not tried.
    case KeyRead::Fault:
        return unavailable();
    case KeyRead::NotRead:
        break;
    }

    // path is empty here, because NotRead cleared it.
    switch (readKeyValue(*platform.registry, kHKeyLocalMachine,
                         QString::fromLatin1(kSysInfoFolderKey),
                         QString::fromLatin1(kSysInfoFolderValue), path)) {
    case KeyRead::Read: {
        // The platform's own separator joins folder and file name.
        const QString program = path + QLatin1Char('/') + QString::fromLatin1(kSysInfoProgramFile);
        if (platform.isPlainFile(program))
            return platform.startProgram(program) || unavailable();
        return unavailable();
    }
    case KeyRead::Fault:
    case KeyRead::NotRead:
        return unavailable();
    }
    // Reached only by a KeyRead value outside the three enumerators.
    return unavailable();
}

bool isPlainFileOnDisk(const QString& path) {
    const QFileInfo info(path);
    // Folders and hidden files are both refused.
    return info.isFile() && !info.isHidden();
}

bool startProgramDetached(const QString& path) {
    // The path names one program file: a NUL would cut it short on its way to the system.
    if (path.isEmpty() || path.contains(QChar(u'\0')))
        return false;
    // No arguments are passed, and the path is not split or given to a shell.
    return QProcess::startDetached(path, QStringList());
}

} // namespace tunegrid
