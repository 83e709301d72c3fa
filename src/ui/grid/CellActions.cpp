#include "ui/grid/CellActions.h"

#include "ui/grid/KeyCodes.h"
#include "ui/grid/TrackEntryTarget.h"

namespace tunegrid {

namespace {

// Store of the editor: the track it was opened on, fixed at the right click, so that nothing
// that happens while the editor is open can move the write to another track.
class EditedTrack : public TrackEntryTarget {
public:
    EditedTrack(CellActions& actions, int track) : actions_(actions), track_(track) {}
    void storeEntry(const QString& description, const QString& location,
                    const TrackTrim& trim) override {
        actions_.storeEntry(track_, description, location, trim);
    }

private:
    CellActions& actions_;
    int track_;
};

} // namespace

CellActions::CellActions(Model& model, Settings& settings, MediaChannel& channel, CuePlayer& cue,
                         CellView& view, CellDialogs& dialogs)
    : model_(model), settings_(settings), channel_(channel), cue_(cue), view_(view),
      dialogs_(dialogs) {}

void CellActions::lblTrackName_MouseDown(int index, int button, int shift) {
    GridState& g = model_.Grid;
    g.syncFirstTrack();
    const int track = g.trackOfCell(index);
    extendTracksTo(model_.Tracks, track);

    if (g.isOnPage(g.SelectedCell))
        view_.setCellHighlighted(g.SelectedCell, false);
    g.SelectedCell = qint16(index);
    if (g.isOnPage(g.SelectedCell))
        view_.setCellHighlighted(g.SelectedCell, true);

    switch (button) {
    case mouse::kLeft:
        if (shift & vk::kCtrl) {
            confirmAndDelete(index, track);
        }
        // Tracks already waiting go first, also in the moment between the end of one track
        // and the start of the next: a click then that started its own track would jump the
        // queue. A paused track is still the one playing: the click queues behind it.
        // Queued behind tracks held by Stop After Current Track, it sets them going again.
        else if (channel_.IsPlaying() || channel_.IsPaused() || cue_.queuedCount() > 0) {
            cue_.Append(index);
            cue_.goOn();
        } else {
            cue_.PlayCell(index);
        }
        break;
    case mouse::kRight: {
        EditedTrack target(*this, track);
        dialogs_.editEntry(model_.Tracks.at(track), target);
        break;
    }
    case mouse::kMiddle:
        confirmAndDelete(index, track);
        break;
    default:
        break;
    }
}

void CellActions::confirmAndDelete(int index, int track) {
    if (!dialogs_.confirmDelete(QStringLiteral("Delete") + view_.cellCaption(index)))
        return;
    // The confirmation was modal; the table may have been re-read meanwhile.
    extendTracksTo(model_.Tracks, track);
    TrackEntry& entry = model_.Tracks[track];
    entry.Description.clear();
    entry.Location.clear();
    entry.Trim = {};
    const int cell = model_.Grid.cellOfTrack(track);
    if (model_.Grid.isOnPage(cell))
        view_.setCellCaption(cell, QLatin1String(kPlaceholder));
    settings_.WriteTrackEntry(model_.Tracks, track);
}

void CellActions::storeEntry(int track, const QString& description, const QString& location,
                             const TrackTrim& trim) {
    if (track < 0 || track > GridState::kMaxTrackIndex)
        return;
    extendTracksTo(model_.Tracks, track);
    TrackEntry& entry = model_.Tracks[track];
    entry.Description = description;
    entry.Location = location;
    entry.Trim = trim;
    GridState& g = model_.Grid;
    const int cell = track - g.firstTrackOnPage();
    if (g.isOnPage(cell))
        view_.setCellCaption(cell, cellCaption(entry));
    settings_.WriteTrackEntry(model_.Tracks, track);
    if (stored_)
        stored_(location);
}

} // namespace tunegrid
