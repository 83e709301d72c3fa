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
}

void CuePlayer::PlayCell(int cell) {
    // A fade still waited for belongs to a track that has ended by now: it must not cut this one.
    endFade();
    GridState& g = model_.Grid;
    const int track = g.trackOfCell(cell);
    extendTracksTo(model_.Tracks, track);
    g.PlayingCell = qint16(cell);
    const TrackEntry entry = model_.Tracks.at(track);
    view_.PlaceSpinner();
    view_.setAmpCaption(entry.Description);
    channel_.SetTrim(entry.Location, entry.Trim);
    channel_.OpenTrack(entry.Location);
    channel_.PlayTrack();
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
    channel_.SetTrim(taken.Location, taken.Trim);
    channel_.OpenTrack(taken.Location);
    view_.setAmpCaption(taken.Description);
    channel_.PlayTrack();
    prepareHead();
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
        return;
    }
    endFade();
    view_.setPollTimerEnabled(false);
    view_.setAmpCaption(QString());
    PlayNextCued();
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
    channel_.StopAll();
    pollTick();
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

void CuePlayer::ClearCue() {
    model_.Cue = TrackList{TrackEntry{}};
    view_.clearCueLines();
    view_.queueChanged();
    prepareHead();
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
