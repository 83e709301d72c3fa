/*
 * Runs parec on a sink's monitor and turns its raw stereo bytes into left-channel samples,
 * stamping each read with the wall clock. start hooks readyRead to takeIn, so frames come in only
 * while the event loop or waitForFirstFrames pumps parec; stop then takes in whatever is left.
 */
#include "MonitorRecorder.h"

#include <QElapsedTimer>

#include <chrono>
#include <cstring>

namespace toneanalysis {

// The system clock rather than a steady one, so stamps line up with wall-clock times taken
// elsewhere.
std::int64_t wallNs() {
    using namespace std::chrono;
    return duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count();
}

bool MonitorRecorder::start(const QString& sink) {
    QObject::connect(&parec_, &QProcess::readyReadStandardOutput, [this] { takeIn(); });
    parec_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Small fragments: each arrival then says more closely when its frames were captured.
    parec_.start(QStringLiteral("parec"),
                 {QStringLiteral("--device=") + sink + QStringLiteral(".monitor"),
                  QStringLiteral("--raw"), QStringLiteral("--format=s16le"),
                  QStringLiteral("--rate=%1").arg(kRate), QStringLiteral("--channels=2"),
                  QStringLiteral("--latency-msec=10")});
    return parec_.waitForStarted(5000);
}

bool MonitorRecorder::waitForFirstFrames(int ms) {
    QElapsedTimer t;
    t.start();
    while (samples_.empty() && running() && !t.hasExpired(ms))
        parec_.waitForReadyRead(50);
    return !samples_.empty();
}

void MonitorRecorder::stop() {
    if (running()) {
        parec_.terminate();
        if (!parec_.waitForFinished(5000)) {
            parec_.kill();
            parec_.waitForFinished(5000);
        }
    }
    takeIn();
}

// The stamp is taken before reading, as the moment these bytes had arrived. With 10 bytes pending,
// whole is 8: two left samples are kept and 2 bytes wait in partial_ for the rest of their frame.
// Each arrival holds the running sample count.
void MonitorRecorder::takeIn() {
    const std::int64_t now = wallNs();
    partial_ += parec_.readAllStandardOutput();
    constexpr int kFrameBytes = 4; // two channels of 16 bits
    const qsizetype whole = partial_.size() / kFrameBytes * kFrameBytes;
    if (whole == 0)
        return;
    for (qsizetype i = 0; i < whole; i += kFrameBytes) {
        std::int16_t left;
        std::memcpy(&left, partial_.constData() + i, sizeof left);
        samples_.push_back(left);
    }
    partial_.remove(0, whole);
    arrivals_.push_back(Arrival{std::int64_t(samples_.size()), now});
}

} // namespace toneanalysis
