#pragma once

#include "FakeCueView.h"
#include "FakeMediaEngine.h"

#include "core/Model.h"
#include "playback/CuePlayer.h"
#include "playback/MediaChannel.h"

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
};
