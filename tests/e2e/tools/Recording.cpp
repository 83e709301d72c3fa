/*
 * Reads back a recording's files: the raw bytes of NAME.raw become 16-bit samples, replacing what
 * `samples` held, while each line of NAME.arrivals is appended to `arrivals`.
 */
#include "Recording.h"

#include <QFile>
#include <QStringList>
#include <QTextStream>

#include <cstring>

namespace recording {

bool readSamples(const QString& name, std::vector<std::int16_t>* samples) {
    QFile raw(name + QStringLiteral(".raw"));
    if (!raw.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = raw.readAll();
    // An odd trailing byte is dropped; bytes are copied in the machine's own order.
    samples->resize(std::size_t(bytes.size()) / 2);
    std::memcpy(samples->data(), bytes.constData(), samples->size() * 2);
    return true;
}

bool readArrivals(const QString& name, std::vector<toneanalysis::Arrival>* arrivals) {
    QFile times(name + QStringLiteral(".arrivals"));
    if (!times.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    QTextStream in(&times);
    while (!in.atEnd()) {
        const QStringList w = in.readLine().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // Lines without exactly two words are skipped; a word that is not a number reads as 0.
        if (w.size() == 2)
            arrivals->push_back(toneanalysis::Arrival{w[0].toLongLong(), w[1].toLongLong()});
    }
    return true;
}

} // namespace recording
