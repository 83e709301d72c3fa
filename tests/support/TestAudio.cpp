#include "TestAudio.h"

#include <QFileInfo>
#include <QProcess>
#include <QStringList>

namespace testaudio {

bool makeTone(const QString& path, double seconds) {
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
    const int buffers = qMax(1, int(seconds * 44100 / 1024));
    const QString pipeline =
        QStringLiteral("audiotestsrc num-buffers=%1 samplesperbuffer=1024 ! audioconvert ! "
                       "audio/x-raw,rate=44100,channels=2 ! %2 ! filesink location=\"%3\"")
            .arg(buffers)
            .arg(encoder, path);
    QProcess p;
    p.start(QStringLiteral("gst-launch-1.0"),
            QStringList{QStringLiteral("-q")} + QProcess::splitCommand(pipeline));
    return p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit &&
           p.exitCode() == 0 && QFileInfo(path).size() > 0;
}

} // namespace testaudio
