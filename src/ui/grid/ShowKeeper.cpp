/*
 * Keeps the session file and the as-run log in step with the cue player, whose listener it is.
 * begin mends the log and reads what a previous run left. restore hands that to the cue player and
 * turns saving on. Each later event saves a snapshot, and a timer saves while the position moves.
 * quit runs once and writes a last state marked ended. save writes nothing before restore or after
 * quit.
 */
#include "ui/grid/ShowKeeper.h"

#include "ui/grid/TrackFinder.h"

namespace tunegrid {

namespace {

// A value outside the enum's cases logs as End.
AsRunEnd asRunEnd(TrackStop how) {
    switch (how) {
    case TrackStop::End:
        return AsRunEnd::End;
    case TrackStop::Stop:
        return AsRunEnd::Stop;
    case TrackStop::Segue:
        return AsRunEnd::Segue;
    case TrackStop::Quit:
        return AsRunEnd::Quit;
    }
    return AsRunEnd::End;
}

} // namespace

ShowKeeper::ShowKeeper(Model& model, CuePlayer& cue, MediaChannel& channel, SessionFile* session,
                       AsRunLog* asRun, std::function<QDateTime()> now)
    : model_(model), cue_(cue), channel_(channel), session_(session), asRun_(asRun),
      now_(std::move(now)) {
    positionTimer_.setInterval(kPositionEveryMs);
    connect(&positionTimer_, &QTimer::timeout, this, [this] {
        // Held, it has nothing new to keep until it goes on (pauseChanged starts this again).
        if (channel_.IsPaused()) {
            positionTimer_.stop();
            return;
        }
        const auto position = channel_.TrackPosition();
        // No position, or one unchanged since the last snapshot, saves nothing; snapshot updates
        // lastPositionMs_.
        if (!position || *position == lastPositionMs_)
            return;
        save();
    });
    // The destructor clears this, so the player never calls into a destroyed keeper.
    cue_.setListener(this);
}

ShowKeeper::~ShowKeeper() {
    cue_.setListener(nullptr);
}

void ShowKeeper::begin() {
    if (asRun_)
        asRun_->mend();
    if (session_)
        leftOver_ = session_->readLeftOver();
}

void ShowKeeper::restore() {
    // The program has ended before it got this far: nothing may be opened any more.
    if (ended_)
        return;
    // The leftover is taken once; a second restore finds nothing.
    std::optional<SessionState> left = std::exchange(leftOver_, std::nullopt);
    // Saving starts even without a leftover, so the save below writes a fresh state.
    keeping_ = true;
    if (left && !left->ended) {
        const TrackEntry* playing = nullptr;
        qint64 positionMs = 0;
        if (left->playing) {
            const SessionTrack& cut = *left->playing;
            // The interrupted track is logged only if it moved past its start, ending at the time
            // it was last saved.
            if (cut.positionMs > cut.fromMs)
                logLine(OnAir{cut.entry, cut.fromMs, cut.since}, left->savedAt, cut.positionMs,
                        AsRunEnd::Interrupted);
            playing = &cut.entry;
            positionMs = cut.positionMs;
        }
        cue_.restore(playing, positionMs, left->queue);
    }
    save();
}

void ShowKeeper::quit() {
    if (ended_)
        return;
    // Set before cue_.quit, so saves triggered by the player's last callbacks are refused.
    ended_ = true;
    cue_.quit();
    positionTimer_.stop();
    if (asRun_)
        asRun_->flush();
    // A last state is written only if restore has run.
    if (session_ && keeping_) {
        SessionState last = snapshot();
        last.ended = true;
        session_->end(last);
    }
}

void ShowKeeper::pauseChanged(bool paused) {
    if (paused || !onAir_) {
        positionTimer_.stop();
    } else {
        positionTimer_.start();
        // A track brought back held begins to sound again only now.
        if (std::exchange(onAir_->waitsForResume, false))
            onAir_->since = now();
    }
    save();
}

void ShowKeeper::trackOpened(const TrackEntry& entry, qint64 fromMs) {
    onAir_ = OnAir{entry, fromMs, now(), fromMs > 0};
    lastPositionMs_ = fromMs;
    positionTimer_.start();
    save();
}

void ShowKeeper::trackClosed(TrackStop how, bool sounded, qint64 lastMs) {
    // Told as the next track comes in, a track that segues sounds on under it for the overlap.
    const QDateTime end = how == TrackStop::Segue ? now().addMSecs(model_.Playback.SegueMs) : now();
    // Only a track that sounded gets a log line.
    if (onAir_ && sounded)
        logLine(*onAir_, end, lastMs, asRunEnd(how));
    onAir_.reset();
    positionTimer_.stop();
    save();
}

void ShowKeeper::queueChanged() {
    save();
}

void ShowKeeper::logLine(const OnAir& track, const QDateTime& end, qint64 lastMs, AsRunEnd how) {
    if (!asRun_)
        return;
    AsRunEntry line;
    line.start = track.since;
    line.end = end;
    // Clamped: fromMs 5000 with lastMs 3000 gives 0 heard.
    line.heardMs = qMax<qint64>(0, lastMs - track.fromMs);
    line.code = TrackFinder::cellCode(track.entry.Number, model_.Grid.Rows);
    line.description = track.entry.Description;
    line.path = track.entry.Location;
    line.how = how;
    asRun_->record(line);
}

SessionState ShowKeeper::snapshot() {
    SessionState state;
    state.savedAt = now();
    // Only the queued part of the cue.
    state.queue = model_.Cue.mid(0, cue_.queuedCount());
    if (onAir_) {
        SessionTrack track;
        track.entry = onAir_->entry;
        track.fromMs = onAir_->fromMs;
        track.since = onAir_->since;
        track.paused = channel_.IsPaused();
        // With no position from the channel, the last known one is kept.
        lastPositionMs_ = channel_.TrackPosition().value_or(lastPositionMs_);
        track.positionMs = lastPositionMs_;
        state.playing = track;
    }
    return state;
}

void ShowKeeper::save() {
    if (session_ && keeping_ && !ended_)
        session_->save(snapshot());
}

} // namespace tunegrid
