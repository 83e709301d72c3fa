#pragma once

#include "desktop/MprisControl.h"

namespace tunegrid {

class frmMain;
class OpenedTrackTap;
class PlaybackController;

// The desktop's player controls acting on the main window: status, time played and length from
// the media channel, the title from the LED bar's caption (the playing track's description), the
// location from the channel's open file, Stop Playing through the playback controller, pause and
// the volume through its transport, as the keys and the knob do. Once the window has shut down
// nothing plays and nothing is changed.
class MprisWindowControl : public MprisControl {
public:
    MprisWindowControl(frmMain& window, PlaybackController& playback, const OpenedTrackTap& tap)
        : window_(window), playback_(playback), tap_(tap) {}

    bool isPlaying() override;
    bool isPaused() override;
    QString trackTitle() const override;
    QString trackUri() const override;
    quint64 trackSerial() const override;
    std::optional<qint64> positionMs() override;
    std::optional<qint64> lengthMs() override;
    int volume() const override;
    void setVolume(int percent) override;
    void stopPlaying() override;
    void pause() override;
    void resume() override;
    void raiseWindow() override;
    void quit() override;

private:
    frmMain& window_;
    PlaybackController& playback_;
    const OpenedTrackTap& tap_;
};

} // namespace tunegrid
