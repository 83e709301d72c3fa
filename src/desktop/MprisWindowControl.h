#pragma once

#include "desktop/MprisControl.h"

namespace tunegrid {

class CuePlayer;
class MediaChannel;
class OpenedTrackTap;
class Transport;
class WindowControl;

// The desktop's player controls acting on the program: status, time played and length from the
// media channel, the title from the window (the playing track's description), the location from
// the channel's open file, Stop Playing through the cue player, pause and the volume through the
// transport, as the keys and the knob do. Once the window has shut down nothing plays and
// nothing is changed.
class MprisWindowControl : public MprisControl {
public:
    MprisWindowControl(WindowControl& window, MediaChannel& channel, Transport& transport,
                       CuePlayer& cue, const OpenedTrackTap& tap)
        : window_(window), channel_(channel), transport_(transport), cue_(cue), tap_(tap) {}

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
    void next() override;
    void pause() override;
    void resume() override;
    void raiseWindow() override;
    void quit() override;

private:
    // Runs `act` while the window has not shut down; afterwards gives what `act` gives for
    // nothing (false, no time), or does nothing.
    template <typename Act> auto unlessShutDown(Act act) const -> decltype(act());

    WindowControl& window_;
    MediaChannel& channel_;
    Transport& transport_;
    CuePlayer& cue_;
    const OpenedTrackTap& tap_;
};

} // namespace tunegrid
