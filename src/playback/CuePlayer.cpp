#include "playback/CuePlayer.h"

namespace tunegrid {

CuePlayer::CuePlayer(Model& model, MediaChannel& channel, CueView& view)
    : model_(model), channel_(channel), view_(view) {
    if (model_.Cue.isEmpty())
        model_.Cue.append(TrackEntry{});
}

void CuePlayer::Append(int cell) {
    GridState& g = model_.Grid;
    const int track = g.trackOfCell(cell);
    extendTracksTo(model_.Tracks, track);
    const TrackEntry& source = model_.Tracks.at(track);
    TrackEntry& spare = model_.Cue.last();
    spare.Number = qint16(track);
    spare.Description = source.Description;
    spare.Location = source.Location;
    spare.Trim = source.Trim;
    view_.addCueLine(spare.Description);
    model_.Cue.append(TrackEntry{});
    view_.queueChanged();
    prepareHead();
    tellQueueChanged();
}

void CuePlayer::PlayCell(int cell) {
    // A fade still waited for belongs to a track that has ended by now: it must not cut this one.
    endFade();
    GridState& g = model_.Grid;
    const int track = g.trackOfCell(cell);
    extendTracksTo(model_.Tracks, track);
    g.PlayingCell = qint16(cell);
    TrackEntry entry = model_.Tracks.at(track);
    entry.Number = qint16(track);
    view_.PlaceSpinner();
    view_.setAmpCaption(entry.Description);
    openEntry(entry);
    channel_.PlayTrack();
}

void CuePlayer::openEntry(const TrackEntry& entry, qint64 fromMs) {
    closeOnAir(TrackStop::Stop);
    channel_.SetTrim(entry.Location, entry.Trim);
    channel_.OpenTrack(entry.Location);
    onAir_ = OnAir{true, false, fromMs};
    if (listener_)
        listener_->trackOpened(entry, fromMs);
}

void CuePlayer::closeOnAir(TrackStop how) {
    if (!std::exchange(onAir_.open, false))
        return;
    if (listener_)
        listener_->trackClosed(how, onAir_.sounded, onAir_.lastMs);
}

void CuePlayer::tellQueueChanged() {
    if (listener_)
        listener_->queueChanged();
}

void CuePlayer::PlayNextCued() {
    GridState& g = model_.Grid;
    g.syncFirstTrack();
    if (queuedCount() <= 0) {
        prepareHead();
        return;
    }
    endFade();
    TrackEntry taken;
    do {
        view_.removeCueLine(0);
        taken = model_.Cue.takeFirst(); // the spare stays last
        g.PlayingCell = qint16(int(taken.Number) - int(g.FirstTrack));
    } while (taken.Location.isEmpty() && queuedCount() > 0);
    view_.queueChanged();
    view_.PlaceSpinner();
    openEntry(taken);
    view_.setAmpCaption(taken.Description);
    channel_.PlayTrack();
    prepareHead();
    tellQueueChanged();
}

void CuePlayer::pollTick() {
    if (view_.advanceHeld())
        return;
    // Without a timer of its own, the fade ends here, later.
    if (isFading() && channel_.IsPlaying() && channel_.FadeHeard()) {
        cutTrack();
        return;
    }
    const bool playing = channel_.IsPlaying();
    // A paused track is neither turning nor ended: the CD keeps its picture and the queue waits
    // for the resume.
    if (!playing && channel_.IsPaused())
        return;
    GridState& g = model_.Grid;
    view_.hideCdFrame(g.CdFrame);
    if (playing) {
        g.CdFrame = quint8((g.CdFrame + 1) % GridState::kCdFrames);
        view_.showCdFrame(g.CdFrame);
        if (onAir_.open) {
            onAir_.sounded = true;
            onAir_.lastMs = channel_.TrackPosition().value_or(onAir_.lastMs);
        }
        return;
    }
    endFade();
    view_.setPollTimerEnabled(false);
    view_.setAmpCaption(QString());
    if (onAir_.open && !cutting_) {
        // Ran out: the position now reads its end.
        onAir_.lastMs = qMax(onAir_.lastMs, channel_.TrackPosition().value_or(0));
    }
    const bool follows = !stopAfter_ && !held_ && headEntry() != nullptr;
    closeOnAir(cutting_                                 ? TrackStop::Stop
               : follows && model_.Playback.SegueMs > 0 ? TrackStop::Segue
                                                        : TrackStop::End);
    if (stopAfter_) {
        setStopAfter(false);
        held_ = queuedCount() > 0;
        prepareHead();
        return;
    }
    if (held_)
        return;
    PlayNextCued();
}

void CuePlayer::setStopAfter(bool on) {
    if (on == stopAfter_)
        return;
    stopAfter_ = on;
    // Nothing may be made ready to follow the track without a gap while its end holds the queue.
    prepareHead();
    if (listener_)
        listener_->stopAfterChanged(on);
}

bool CuePlayer::goOn() {
    if (!held_)
        return false;
    held_ = false;
    if (!channel_.IsPlaying() && !channel_.IsPaused())
        PlayNextCued();
    else
        prepareHead();
    return true;
}

void CuePlayer::restore(const TrackEntry* playing, qint64 positionMs, const TrackList& queue) {
    model_.Cue = queue;
    model_.Cue.append(TrackEntry{});
    view_.clearCueLines();
    for (const TrackEntry& entry : queue)
        view_.addCueLine(entry.Description);
    held_ = false;
    if (playing && playing->hasTrack()) {
        endFade();
        GridState& g = model_.Grid;
        g.syncFirstTrack();
        g.PlayingCell = qint16(int(playing->Number) - int(g.FirstTrack));
        view_.PlaceSpinner();
        view_.setAmpCaption(playing->Description);
        openEntry(*playing, positionMs);
        // The disc stands still on its cell, as it does over any paused track.
        if (channel_.HoldTrackAt(positionMs))
            view_.showCdFrame(g.CdFrame);
    }
    // Nothing open to end and take the head: the tracks wait for the operator.
    if (!channel_.IsPaused()) {
        closeOnAir(TrackStop::Stop);
        channel_.StopAll();
        view_.setAmpCaption(QString());
        held_ = queuedCount() > 0;
    }
    view_.queueChanged();
    prepareHead();
    tellQueueChanged();
}

void CuePlayer::trackEnded() {
    if (!view_.isPollTimerEnabled() || view_.advanceHeld() || channel_.IsPlaying())
        return;
    pollTick();
}

const TrackEntry* CuePlayer::headEntry() const {
    // The entry PlayNextCued would open: those without a location are passed over.
    for (int i = 0; i < queuedCount(); ++i)
        if (model_.Cue.at(i).hasTrack())
            return &model_.Cue.at(i);
    return nullptr;
}

QString CuePlayer::headLocation() const {
    const TrackEntry* head = headEntry();
    return head ? head->Location : QString();
}

void CuePlayer::prepareHead() {
    const TrackEntry* head = headEntry();
    if (stopAfter_ || held_)
        head = nullptr;
    // The trim and the overlap go first: the engine may get the file ready the moment it is
    // named.
    if (head)
        channel_.SetTrim(head->Location, head->Trim);
    channel_.SetSegue(model_.Playback.SegueMs);
    channel_.PrepareNext(head ? head->Location : QString());
}

void CuePlayer::StopPlaying() {
    if (!isFading() && model_.Playback.FadeOutMs > 0 &&
        channel_.FadeOutTrack(model_.Playback.FadeOutMs)) {
        fadeTicks_ = 0;
        view_.setFadeTimerEnabled(true);
        return;
    }
    cutTrack();
}

void CuePlayer::cutTrack() {
    endFade();
    if (onAir_.open && (channel_.IsPlaying() || channel_.IsPaused()))
        onAir_.lastMs = channel_.TrackPosition().value_or(onAir_.lastMs);
    cutting_ = true;
    channel_.StopAll();
    pollTick();
    cutting_ = false;
}

void CuePlayer::fadeTick() {
    if (!isFading())
        return;
    ++fadeTicks_;
    const bool overdue = fadeTicks_ * kFadeTickMs > model_.Playback.FadeOutMs + kFadeGraceMs;
    // Ended meanwhile (or paused: the stop asked for still stands), or heard through.
    if (overdue || !channel_.IsPlaying() || channel_.FadeHeard())
        cutTrack();
}

void CuePlayer::endFade() {
    if (!isFading())
        return;
    fadeTicks_ = -1;
    view_.setFadeTimerEnabled(false);
}

void CuePlayer::quit() {
    if (!onAir_.open)
        return;
    if (channel_.IsPlaying())
        onAir_.sounded = true;
    if (channel_.IsPlaying() || channel_.IsPaused())
        onAir_.lastMs = channel_.TrackPosition().value_or(onAir_.lastMs);
    closeOnAir(TrackStop::Quit);
}

void CuePlayer::ClearCue() {
    model_.Cue = TrackList{TrackEntry{}};
    held_ = false;
    view_.clearCueLines();
    view_.queueChanged();
    prepareHead();
    tellQueueChanged();
}

void CuePlayer::ViewCue() {
    if (view_.isCueListVisible()) {
        hideCueList();
        return;
    }
    view_.showCueList();
    view_.setCueSheetTimerEnabled(true);
}

void CuePlayer::hideCueList() {
    view_.setCueSheetTimerEnabled(false);
    view_.hideCueList();
}

} // namespace tunegrid
