/*
 * Makes test audio files by running gst-launch-1.0, or for MIDI by writing the bytes directly. The
 * sine makers all go through writeSine, which picks the encoder from the file suffix; they differ
 * only in tags, amplitude, channels, frequency and rate. Each returns false rather than failing
 * the test.
 */
#include "TestAudio.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>

#include <utility>

namespace testaudio {

namespace {

// A sine of `hz` at `rate` into `path`, encoded after its suffix; `tagger` goes before the
// encoder.
bool writeSine(const QString& path, double seconds, double amplitude, int channels,
               const QString& tagger, double hz = 440, int rate = 44100) {
    // Lower-cased, so "song.MP3" is encoded as MP3 too.
    const QString suffix = QFileInfo(path).suffix().toLower();
    QString encoder;
    if (suffix == QLatin1String("mp3"))
        encoder = QStringLiteral("lamemp3enc ! id3v2mux");
    else if (suffix == QLatin1String("wav"))
        encoder = QStringLiteral("wavenc");
    else if (suffix == QLatin1String("ogg"))
        encoder = QStringLiteral("vorbisenc ! oggmux");
    else if (suffix == QLatin1String("flac"))
        encoder = QStringLiteral("flacenc");
    else
        return false;
    // Whole 1024-sample buffers, at least one: 2 seconds at 44100 gives 86, a little under 2
    // seconds.
    const int buffers = qMax(1, int(seconds * rate / 1024));
    // The pipeline goes as separate arguments so that any file name reaches filesink whole.
    QStringList args{QStringLiteral("-q")};
    args += QProcess::splitCommand(
        QStringLiteral("audiotestsrc num-buffers=%1 samplesperbuffer=1024 volume=%2 freq=%3 ! "
                       "audioconvert ! audio/x-raw,rate=%4,channels=%5 ! %6%7 ! filesink")
            .arg(buffers)
            .arg(amplitude)
            .arg(hz)
            .arg(rate)
            .arg(channels)
            .arg(tagger, encoder));
    args += QStringLiteral("location=") + path;
    QProcess p;
    p.start(QStringLiteral("gst-launch-1.0"), args);
    // Success needs a normal exit with code 0 and a non-empty file; a run longer than 30 seconds
    // counts as a failure.
    return p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit &&
           p.exitCode() == 0 && QFileInfo(path).size() > 0;
}

} // namespace

bool makeTone(const QString& path, double seconds, const QString& artist, const QString& title) {
    QStringList tags;
    // Only non-empty tags are injected; with neither, no taginject element goes into the pipeline.
    for (const auto& [name, value] : {std::pair{"artist", artist}, std::pair{"title", title}})
        if (!value.isEmpty())
            tags << QStringLiteral("%1=%2").arg(QLatin1String(name), value);
    const QString tagger =
        tags.isEmpty() ? QString() : QStringLiteral("taginject tags=%1 ! ").arg(tags.join(','));
    return writeSine(path, seconds, 0.8, 2, tagger);
}

bool makeSine(const QString& path, double seconds, double amplitude, int channels) {
    return writeSine(path, seconds, amplitude, channels, QString());
}

bool makeSineAt(const QString& path, double seconds, double hz) {
    return writeSine(path, seconds, 0.8, 2, QString(), hz);
}

bool makeSineWave(const QString& path, double seconds, double hz, double amplitude, int channels,
                  int rate) {
    return writeSine(path, seconds, amplitude, channels, QString(), hz, rate);
}

bool makeMidi(const QString& path, double seconds) {
    // Format 0, one track, 96 ticks per quarter note at the default 120 beats per minute:
    // 192 ticks a second.
    const int ticks = qBound(1, int(seconds * 192), 0x3fff);
    QByteArray track;
    track += QByteArray::fromHex("00c000");   // program change: acoustic grand piano
    track += QByteArray::fromHex("00903c64"); // note on, middle C
    track += char(0x80 | (ticks >> 7));       // delta time, two-byte variable length
    track += char(ticks & 0x7f);
    track += QByteArray::fromHex("803c00");                                        // note off
    track += QByteArray::fromHex("00ff2f00");                                      // end of track
    QByteArray file = QByteArray::fromHex("4d546864000000060000000100604d54726b"); // MThd..MTrk
    // The track length follows, most significant byte first.
    const quint32 n = quint32(track.size());
    file += char(n >> 24);
    file += char(n >> 16);
    file += char(n >> 8);
    file += char(n);
    file += track;
    QFile f(path);
    // Fails unless every byte was written.
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(file) == file.size();
}

bool makeTruncatedCopy(const QString& from, const QString& to, qint64 bytes) {
    QFile in(from);
    QFile out(to);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const QByteArray head = in.read(bytes);
    // False also when the source holds fewer than bytes, so the copy is always exactly that long.
    return head.size() == bytes && out.write(head) == bytes;
}

} // namespace testaudio
