#pragma once

#include "ui/dialogs/Registry.h"

#include <QString>

#include <cstdint>
#include <functional>

namespace tunegrid {

// Read-control plus every specific right of a key (query, set, create sub-key, enumerate,
// notify, create link): what the lookup asks for when it opens a key.
inline constexpr std::uint32_t kKeyReadWriteAccess = 0x2003Fu;
// Size of the buffer a value is read into; larger values do not fit and are not read.
inline constexpr std::uint32_t kKeyValueBufferSize = 1024;

inline constexpr const char* kSysInfoProgramFile = "MSINFO32.EXE";
inline constexpr const char* kSysInfoUnavailable = "System Information Is Unavailable At This Time";

enum class KeyRead {
    Read,    // the key was opened and the value read
    NotRead, // key or value missing, the key not openable, or the value too large
    Fault,   // the value was read but has no bytes at all, so it cannot be made into text
};

// Reads value subKeyRef of key keyName under keyRoot into keyVal. A text value loses its
// terminating NUL; a 32-bit value becomes "&h" + the previous keyVal + its bytes in hex from
// the most significant one down, two digits each, a zero top byte left out; any other type
// leaves keyVal as it was. NotRead empties keyVal; Fault leaves it alone. The key is closed on
// every path.
KeyRead readKeyValue(Registry& registry, std::uint32_t keyRoot, const QString& keyName,
                     const QString& subKeyRef, QString& keyVal);

// readKeyValue reduced to true when the value was read; a Fault counts as not read.
bool GetKeyValue(Registry& registry, std::uint32_t keyRoot, const QString& keyName,
                 const QString& subKeyRef, QString& keyVal);

// What the System Info command needs of the machine.
struct SysInfoPlatform {
    Registry* registry = nullptr;
    // True for an ordinary, non-hidden file (not a folder).
    std::function<bool(const QString& path)> isPlainFile;
    // Starts the program at path without waiting for it; false when it cannot be started.
    std::function<bool(const QString& path)> startProgram;
    // A message box with an OK button, no icon and the program's title.
    std::function<void(const QString& text)> showMessage;
};

// Starts the system-information program named by the registry: the full path of the first
// lookup, else the program file in the folder of the second. Anything that goes wrong ends in
// the "unavailable" message. Returns true when a program was started.
bool StartSysInfo(const SysInfoPlatform& platform);

// The real file test and program start of this machine (no shell, no splitting of the path).
bool isPlainFileOnDisk(const QString& path);
bool startProgramDetached(const QString& path);

} // namespace tunegrid
