#pragma once

#include "core/GridState.h"
#include "core/ThreadCheck.h"
#include "playback/ChannelView.h"
#include "playback/MciCommands.h"
#include "playback/MediaEngine.h"

#include <QString>

#include <functional>
#include <optional>

namespace tunegrid {

// The one channel ("mp3play") all sound goes through. The only code that talks to the engine:
// its routines send the design's command strings, the rest are the engine's own calls.
class MediaChannel {
public:
    MediaChannel(MediaEngine& engine, ChannelView& view, const GridState& grid);

    int OpenTrack(const QString& path);
    void PlayTrack();
    void StopAll();
    bool IsPlaying();
    // A track is open and held where it was; the queue must not take that for an end.
    bool IsPaused();
    // Holds a playing track where it is / carries a paused one on. False when there was nothing
    // to act on.
    bool PauseTrack();
    bool ResumeTrack();
    // Holds the open track, not started yet, paused at `positionMs` of its time: resuming goes
    // on from there. False when no track is open.
    bool HoldTrackAt(qint64 positionMs);
    // The open track's time played and its length, in milliseconds; nothing while unknown.
    std::optional<qint64> TrackPosition();
    std::optional<qint64> TrackLength();
    // The playing track falls to silence over `ms` and plays on silently until stopped. False
    // when nothing plays.
    bool FadeOutTrack(int ms);
    // Whether that fade has been heard through; true when nothing plays.
    bool FadeHeard();
    // The overlap of each queued track with the end of the one before, in ms (0: none).
    void SetSegue(int ms);
    // The knob's level, 0..100, for the open track and every later one.
    void SetVolume(int percent);
    std::optional<StereoLevel> Levels();
    // The file the next OpenTrack will most likely name, or an empty path when none is queued.
    void PrepareNext(const QString& path);
    // Where the file at `path` starts and ends the next time it is opened or handed over; an
    // empty trim plays it whole. Given before every open and every PrepareNext, so that the
    // trim of another entry of the same file never applies.
    void SetTrim(const QString& path, const TrackTrim& trim);
    // Has the engine get ready for the kinds of file among `paths` (one of each suffix).
    void WarmUp(const QStringList& paths);
    // `listener` runs on this thread whenever the open track may have ended (see MediaEngine).
    void setEndListener(std::function<void()> listener);

private:
    QString mode();
    std::optional<qint64> statusNumber(const char* item);

    MediaEngine& engine_;
    MciCommands commands_;
    // The channel and the engine behind it belong to the GUI thread: nothing in them is guarded.
    ThreadCheck gui_{"the GUI thread"};
    ChannelView& view_;
    const GridState& grid_;
};

} // namespace tunegrid
