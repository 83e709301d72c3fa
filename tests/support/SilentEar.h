#pragma once

#include "TestAudio.h"

#include "playback/BlankFreePath.h"
#include "playback/gst/GstMediaEngine.h"

#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

// The first and one past the last sample louder than a hundredth of full scale.
inline std::pair<std::size_t, std::size_t> soundingSpan(const std::vector<float>& s) {
    const auto loud = [](float x) { return std::abs(x) > 0.01F; };
    const auto first = std::find_if(s.begin(), s.end(), loud);
    const auto last = std::find_if(s.rbegin(), s.rend(), loud);
    if (first == s.end())
        return {0, 0};
    return {std::size_t(first - s.begin()), std::size_t(s.rend() - last)};
}

// The level of the samples from `from` to `to`, root mean square in dB against full scale
// (-200 for digital silence or none).
inline double levelDb(const std::vector<float>& s, std::size_t from, std::size_t to) {
    to = std::min(to, s.size());
    double sum = 0;
    for (std::size_t i = from; i < to; ++i)
        sum += double(s[i]) * s[i];
    return to > from && sum > 0 ? 10 * std::log10(sum / double(to - from)) : -200;
}

// What the silent output rendered: the left channel of every stream, one after the other, and
// where each stream began.
class Ear {
public:
    void heard(bool streamStarts, const float* samples, std::size_t count) {
        std::lock_guard lock(mutex_);
        if (streamStarts || starts_.empty())
            starts_.push_back(left_.size());
        for (std::size_t i = 0; i + 1 < count; i += 2)
            left_.push_back(samples[i]);
    }
    std::vector<float> left() {
        std::lock_guard lock(mutex_);
        return left_;
    }
    std::vector<std::size_t> starts() {
        std::lock_guard lock(mutex_);
        return starts_;
    }
    std::size_t frames() {
        std::lock_guard lock(mutex_);
        return left_.size();
    }

private:
    std::mutex mutex_;
    std::vector<float> left_;
    std::vector<std::size_t> starts_;
};

// One engine on the silent output, listened to.
struct Listened {
    Listened() {
        tunegrid::GstEngineOptions options;
        options.onHeard = [this](bool starts, const float* s, std::size_t n) {
            ear.heard(starts, s, n);
        };
        engine = tunegrid::createGstMediaEngine(std::move(options));
    }
    bool open(const QString& path) {
        return engine->open(QStringLiteral("mp3play"), tunegrid::blankFreePath(path), path) ==
                   tunegrid::MediaOk &&
               engine->play(QStringLiteral("mp3play")) == tunegrid::MediaOk;
    }
    bool ended() { return engine->mode(QStringLiteral("mp3play")) == tunegrid::MediaMode::Stopped; }

    Ear ear;
    std::unique_ptr<tunegrid::MediaEngine> engine;
};

// Sine files of peak `amplitude` in a folder of the test program's own, each made at its first
// use.
class ToneFiles {
public:
    explicit ToneFiles(double amplitude) : amplitude_(amplitude) {}
    bool valid() const { return dir_.isValid(); }
    QString path(const QString& name) const { return dir_.filePath(name); }
    // A sine of `hz` in two channels at the silent output's rate; empty when it could not be
    // made.
    QString tone(const QString& name, double seconds, double hz) {
        const QString made = path(name);
        if (!QFile::exists(made) &&
            !testaudio::makeSineWave(made, seconds, hz, amplitude_, 2, 48000))
            return {};
        return made;
    }

private:
    const double amplitude_;
    QTemporaryDir dir_;
};
