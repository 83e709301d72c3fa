#pragma once

#include "playback/ChannelView.h"
#include "playback/CueView.h"

#include <QList>
#include <QStringList>

// The main window as the cue player and the media channel see it, recorded: the cue list's
// lines, the LED-bar caption, the CD pictures and the two timers.
class FakeCueView : public tunegrid::CueView, public tunegrid::ChannelView {
public:
    QStringList lines;
    bool listVisible = false;
    bool cueSheetTimer = false;
    int listShows = 0;
    QString caption;
    QStringList captions; // every caption set, in order
    int spinnerPlacements = 0;
    QList<int> shownFrames;
    QList<int> hiddenFrames;
    bool pollTimer = false;
    bool fadeTimer = false;
    bool held = false;

    void addCueLine(const QString& text) override { lines << text; }
    void removeCueLine(int line) override { lines.removeAt(line); }
    void clearCueLines() override { lines.clear(); }
    bool isCueListVisible() const override { return listVisible; }
    void showCueList() override {
        listVisible = true;
        ++listShows;
    }
    void hideCueList() override { listVisible = false; }
    void setCueSheetTimerEnabled(bool enabled) override { cueSheetTimer = enabled; }
    void setAmpCaption(const QString& text) override {
        caption = text;
        captions << text;
    }
    void PlaceSpinner() override { ++spinnerPlacements; }
    void showCdFrame(int frame) override { shownFrames << frame; }
    void hideCdFrame(int frame) override { hiddenFrames << frame; }
    void setPollTimerEnabled(bool enabled) override { pollTimer = enabled; }
    bool isPollTimerEnabled() const override { return pollTimer; }
    void setFadeTimerEnabled(bool enabled) override { fadeTimer = enabled; }
    bool advanceHeld() const override { return held; }
};
