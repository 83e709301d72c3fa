/*
 * Reads this process's open descriptors and memory use from /proc and from malloc, so that soak
 * tests can compare before and after.
 */
#include "ProcessProbes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>

#include <malloc.h>

namespace probes {

namespace {
const QString kDescriptors = QStringLiteral("/proc/self/fd");
} // namespace

int openDescriptors() {
    return int(QDir(kDescriptors).entryList(QDir::Files | QDir::System).size());
}

qint64 residentKiB() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    return -1;
}

qint64 heapInUseKiB() {
    return qint64(mallinfo2().uordblks / 1024);
}

void listDescriptors() {
    QMap<QString, int> kinds;
    const QDir fds(kDescriptors);
    for (const QString& n : fds.entryList(QDir::Files | QDir::System))
        ++kinds[QFileInfo(fds.filePath(n)).symLinkTarget().section('[', 0, 0)];
    for (auto it = kinds.cbegin(); it != kinds.cend(); ++it)
        qInfo("  %d open: %s", it.value(), qPrintable(it.key()));
}

} // namespace probes
