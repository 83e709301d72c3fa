/*
 * Stands in for the window's key target and records each action as a short string, in call order,
 * so a test can compare the whole sequence, such as "volume -2" or "open 65".
 */
#pragma once

#include "ui/grid/KeyControl.h"

#include <QStringList>

// Notes what the main window's keys set going, one word per action.
class RecordingKeyTarget : public tunegrid::KeyTarget {
public:
    QStringList actions;
    void openTrackCode(int keyCode) override { actions << QStringLiteral("open %1").arg(keyCode); }
    void stopPlaying() override { actions << QStringLiteral("stop"); }
    void scrollPage(int index) override { actions << QStringLiteral("scroll %1").arg(index); }
    void openFind() override { actions << QStringLiteral("find"); }
    void togglePause() override { actions << QStringLiteral("pause"); }
    void stepVolume(int steps) override { actions << QStringLiteral("volume %1").arg(steps); }
};
