#pragma once

#include "core/Model.h"
#include "core/Settings.h"
#include "playback/CuePlayer.h"

#include <QString>

#include <functional>

namespace tunegrid {

class TrackEntryTarget;

// What the cell handler touches of the main window beyond the cue player's view.
class CellView {
public:
    virtual ~CellView() = default;
    virtual void setCellHighlighted(int cell, bool highlighted) = 0;
    virtual void setCellCaption(int cell, const QString& caption) = 0;
    virtual QString cellCaption(int cell) const = 0;
};

enum class ReplaceAnswer { Yes, No, Cancel };

// The handler's conversations with the user; tests answer them.
class CellDialogs {
public:
    virtual ~CellDialogs() = default;
    // "Delete" + caption, Yes/No/Cancel with No as default. True only for Yes.
    virtual bool confirmDelete(const QString& text) = 0;
    // Shows the editor modally on `entry`; Store writes through `target`. Returns when closed.
    virtual void editEntry(const TrackEntry& entry, TrackEntryTarget& target) = 0;
    // A drop would replace `count` entries that hold tracks: Yes replaces them, No fills only
    // the empty ones, Cancel places nothing.
    virtual ReplaceAnswer confirmReplace(int count) = 0;
};

// Mouse buttons as the handler numbers them; held keys are the shift state of KeyCodes.h.
namespace mouse {
inline constexpr int kLeft = 1;
inline constexpr int kRight = 2;
inline constexpr int kMiddle = 4;
} // namespace mouse

// Every mouse action on the grid: highlight, then play or queue, delete, or edit.
class CellActions {
public:
    CellActions(Model& model, Settings& settings, MediaChannel& channel, CuePlayer& cue,
                CellView& view, CellDialogs& dialogs);

    // `button`: 1 left, 2 right, 4 middle; `shift`: bits 1 Shift, 2 Ctrl, 4 Alt. The track-code
    // window calls it as a left click with no key held.
    void lblTrackName_MouseDown(int index, int button, int shift);

    // Writes description, location and trim into `track`, its cell when on the page, and the
    // settings file at once: what the editor's Store does.
    void storeEntry(int track, const QString& description, const QString& location,
                    const TrackTrim& trim = {});
    // Told the location of every entry stored.
    void setStoredListener(std::function<void(const QString& location)> listener) {
        stored_ = std::move(listener);
    }

private:
    void confirmAndDelete(int index, int track);

    Model& model_;
    Settings& settings_;
    MediaChannel& channel_;
    CuePlayer& cue_;
    CellView& view_;
    CellDialogs& dialogs_;
    std::function<void(const QString&)> stored_;
};

} // namespace tunegrid
