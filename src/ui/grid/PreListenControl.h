#pragma once

#include "core/TrackEntry.h"
#include "playback/MediaEngine.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

namespace tunegrid {

class OutputRouting;

// The windows a track can be pre-listened from; each one's keys move or stop only a pre-listen
// it started.
enum class PreListenWindow { None, FindBox, Editor, CueList };

// Pre-listen: a track heard on the pre-listen output while the show goes on. It talks to the
// engine's pre-listen calls only, so the queue, the playing cell, the captions and the record of
// what played never learn of it. Remembers which window and which of its commands started it,
// and notices, by a poll that runs only while it sounds, when it ran out by itself.
class PreListenControl : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kJumpMs = 10000;
    static constexpr int kPollMs = 200;

    enum class Result { Started, Stopped, Off, Failed };

    PreListenControl(MediaEngine& engine, const OutputRouting& routing);
    ~PreListenControl() override;

    // Whether a pre-listen output is set and connected, and a sentence for when it is not.
    bool available() const;
    QString whyOff() const;

    // `command` of window `from` on the file at `path`: stops the pre-listen when that same
    // command started the one sounding, else plays `window` of the file (stopping any other).
    // Off, or Failed when the file does not play; neither changes what sounds.
    Result toggle(PreListenWindow from, int command, const QString& path, const TrackTrim& window);
    // What a window says of a toggle's result, of the track of that description: why nothing
    // plays, or nothing.
    QString whyNot(Result result, const QString& description) const;
    // Moves a pre-listen that window `from` started by `deltaMs` from where it is, within the
    // window it was started with: not before its start; past its end, it stops. False (nothing
    // done) when none of that window sounds.
    bool jump(PreListenWindow from, qint64 deltaMs);
    // Stops a pre-listen that window `from` started; false when there was none.
    bool stopFrom(PreListenWindow from);
    void stop();
    // The key table's pre-listen keys (Left and Right jump, Escape stops), while a pre-listen of
    // window `from` sounds; true when the key was taken.
    bool takeKey(PreListenWindow from, int qtKey);

    bool playing() const { return from_ != PreListenWindow::None; }
    bool playingFrom(PreListenWindow from) const { return playing() && from_ == from; }
    bool playingCommand(PreListenWindow from, int command) const {
        return playingFrom(from) && command_ == command;
    }
    // The window that plays now: the one started with, its start moved by the jumps.
    TrackTrim playingWindow() const { return playingWindow_; }
    // The poll's tick: a pre-listen that is over by itself is forgotten.
    void poll();
    const QTimer& pollTimer() const { return poll_; }

Q_SIGNALS:
    // It started, stopped, ran out, or the output's availability may have changed.
    void stateChanged();

private:
    bool startAt(const TrackTrim& playing);
    void forget();

    MediaEngine& engine_;
    const OutputRouting& routing_;
    QTimer poll_;
    PreListenWindow from_ = PreListenWindow::None;
    int command_ = 0;
    QString uri_;
    QString path_;
    TrackTrim window_;
    TrackTrim playingWindow_;
};

} // namespace tunegrid
