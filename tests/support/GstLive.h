#pragma once

// A real GStreamer media service with its channel, for the tests that play files: counts of what
// reached the audio sink and of the outputs held, and a hang guard on every call into it.
//
// Every call into the service is timed by the guard with a generous bound: it catches a call that
// waits on GStreamer (a FIFO, a stalled source), not a slow one.
#include "FakeChannelView.h"

#include "core/GridState.h"
#include "playback/MciCommands.h"
#include "playback/MediaChannel.h"
#include "playback/gst/GstMediaEngine.h"

#include <QElapsedTimer>
#include <QTest>

#include <atomic>
#include <memory>

namespace gstlive {

constexpr qint64 kHangBoundMs = 2000; // far beyond any honest call: a hang detector
constexpr int kEndDeadlineMs = 10000;

class HangGuard {
public:
    template <typename F> auto operator()(F&& call) {
        QElapsedTimer t;
        t.start();
        struct Record {
            HangGuard& g;
            QElapsedTimer& t;
            ~Record() { g.longest_ = qMax(g.longest_, t.elapsed()); }
        } record{*this, t};
        return call();
    }
    qint64 longestMs() const { return longest_; }

private:
    qint64 longest_ = 0;
};

// One service, its channel and a count of buffers that reached the audio sink. The hooks given
// are kept, except the two it counts with.
struct Live {
    explicit Live(tunegrid::GstEngineOptions options = {}) {
        options.onFirstBufferAtSink = [this] {
            if (firstBuffers++ == 0)
                firstBufferAtMs = sincePlay.elapsed();
        };
        options.onOutputsHeld = [this](int n) {
            if (n > outputsHeld)
                ++outputTakes;
            outputsHeld = n;
            mostOutputsHeld = qMax(mostOutputsHeld.load(), n);
        };
        service = tunegrid::createGstMediaEngine(std::move(options));
        strings = std::make_unique<tunegrid::MciCommands>(*service);
        channel = std::make_unique<tunegrid::MediaChannel>(*service, view, grid);
    }
    ~Live() {
        channel.reset();
        strings.reset();
        service.reset(); // ends the worker: no hook runs after this
    }

    bool openAndPlay(const QString& path) {
        const int rc = guard([&] { return channel->OpenTrack(path); });
        sincePlay.start();
        guard([&] { channel->PlayTrack(); });
        return rc == tunegrid::MediaOk;
    }
    bool isPlaying() {
        return guard([&] { return channel->IsPlaying(); });
    }
    QString status(const QString& item) {
        QString reply;
        guard([&] { return strings->mciSendString("status mp3play " + item, &reply, 32); });
        return reply;
    }
    QString mode() { return status(QStringLiteral("mode")); }
    int deviceId() {
        return guard([&] { return strings->mciGetDeviceID("mp3play"); });
    }
    int send(const QString& command) {
        return guard([&] { return strings->mciSendString(command, nullptr, 0); });
    }
    // Polls as the 200 ms tick does, only faster. False when it still played at the deadline.
    bool waitUntilNotPlaying() {
        QElapsedTimer deadline;
        deadline.start();
        while (isPlaying()) {
            if (deadline.hasExpired(kEndDeadlineMs))
                return false;
            QTest::qSleep(20);
        }
        return true;
    }

    HangGuard guard;
    FakeChannelView view;
    tunegrid::GridState grid;
    std::unique_ptr<tunegrid::MediaEngine> service;
    std::unique_ptr<tunegrid::MciCommands> strings; // the command strings, over `service`
    std::unique_ptr<tunegrid::MediaChannel> channel;
    std::atomic<int> firstBuffers{0};
    std::atomic<qint64> firstBufferAtMs{-1};
    std::atomic<int> outputsHeld{0};
    std::atomic<int> outputTakes{0}; // how often the count of outputs held went up
    std::atomic<int> mostOutputsHeld{0};
    QElapsedTimer sincePlay;
};

} // namespace gstlive
