#pragma once

// Running part of a benchmark at a private desktop sound server (PipeWire with its PulseAudio
// service and a null sink, tests/e2e/lib/sound_server.sh): the benchmark starts itself again
// under the server's runner with one argument that tells it to measure there.
#include <QProcess>
#include <QString>

#include <cstdio>

namespace benchreport {

// The runner's word for "no server can start here".
inline constexpr int kNoSoundServer = 77;

// Runs `self` with `argument` under the sound server, its output forwarded; true when it
// succeeded, or when no server could start here (said on standard output, the rows left out).
inline bool runAtSoundServer(const char* self, const char* argument, int timeoutMs = 300000) {
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QStringLiteral("bash"),
                {QStringLiteral(TUNEGRID_SOUND_SERVER_SCRIPT), QStringLiteral("run"),
                 QString::fromLocal8Bit(self), QString::fromLocal8Bit(argument)});
    if (!child.waitForFinished(timeoutMs))
        return false;
    if (child.exitCode() == kNoSoundServer) {
        std::printf("no sound server could start here: the rows at the server are left out\n");
        return true;
    }
    return child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0;
}

} // namespace benchreport
