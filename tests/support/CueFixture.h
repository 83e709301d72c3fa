#pragma once

#include "FakeCueView.h"
#include "FakeMediaEngine.h"

#include "core/Model.h"
#include "playback/CuePlayer.h"
#include "playback/MediaChannel.h"

#include <QFile>
#include <QTemporaryDir>

// Three small files the channel takes for tracks: a.mp3, b.mp3 and c.wav.
struct CueFiles {
    QTemporaryDir dir;
    QString a = make("a.mp3"), b = make("b.mp3"), c = make("c.wav");

    bool valid() const { return dir.isValid() && !a.isEmpty() && !b.isEmpty() && !c.isEmpty(); }
    QString make(const char* name) {
        const QString path = dir.filePath(QLatin1String(name));
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write("x") != 1)
            return {};
        return path;
    }
};

// The cue queue over a recording media service and window, on a grid of its own.
struct CueFixture {
    tunegrid::Model model;
    FakeMediaEngine service;
    FakeCueView view;
    tunegrid::MediaChannel channel{service, view, model.Grid};
    tunegrid::CuePlayer cue{model, channel, view};

    explicit CueFixture(int rows = 10, int columns = 3) {
        model.Grid.Rows = quint8(rows);
        model.Grid.Columns = quint8(columns);
        model.extendForPage();
        channel.setEndListener([this] { cue.trackEnded(); }); // as the window's controller does
    }
    void setTrack(int t, const QString& description, const QString& location) {
        tunegrid::extendTracksTo(model.Tracks, t);
        model.Tracks[t].Description = description;
        model.Tracks[t].Location = location;
    }
    // The channel reports the end of the playing track.
    void endTrack() { service.modeNow = tunegrid::MediaMode::Stopped; }
    void playingAgain() { service.modeNow = tunegrid::MediaMode::Playing; }
    int opens() const { return service.countOf(QStringLiteral("open ")); }
    // A poll tick while the track plays at `ms`.
    void playsAt(qint64 ms) {
        service.positionNow = ms;
        cue.pollTick();
    }
    // The track runs out at `ms` (its position then reads its end) and the poll sees it; the
    // next track, if one was opened, plays.
    void runsOutAt(qint64 ms) {
        service.positionNow = ms;
        endTrack();
        const int before = opens();
        cue.pollTick();
        if (opens() > before)
            playingAgain();
    }
};
