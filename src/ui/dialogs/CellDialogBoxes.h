#pragma once

#include "ui/dialogs/frmEditTrackEntry.h"
#include "ui/grid/CellActions.h"

#include <memory>

class QMessageBox;
class QProgressDialog;
class QWidget;

namespace tunegrid {

class EditorPrompts;
class LoudnessScanner;

// The delete confirmation, ready to be shown: Yes/No/Cancel, No as default, question icon.
std::unique_ptr<QMessageBox> makeDeleteBox(QWidget* parent, const QString& text);
// The question before a drop replaces `count` entries that hold tracks: Yes/No/Cancel.
std::unique_ptr<QMessageBox> makeReplaceBox(QWidget* parent, int count);

// The progress of a drop whose files take a while to look at: a count and Cancel, modal to the
// window so that the grid does not change under the drop.
std::unique_ptr<QProgressDialog> makeDropProgress(QWidget* parent);
void setDropProgressCount(QProgressDialog& progress, int looked);

// The real message boxes and the track entry editor, over the main window; the editor asks its
// own questions through `prompts`.
class WindowCellDialogs : public CellDialogs {
public:
    // `loudness`, when given, tells the editor what is known of its file's loudness.
    WindowCellDialogs(QWidget* window, EditorPrompts& prompts, LoudnessScanner* loudness = nullptr)
        : window_(window), prompts_(prompts), loudness_(loudness) {}
    // What the editor's trim points use; none until it is given.
    void setTrimTools(const TrimTools& tools) { trimTools_ = tools; }
    bool confirmDelete(const QString& text) override;
    void editEntry(const TrackEntry& entry, TrackEntryTarget& target) override;
    ReplaceAnswer confirmReplace(int count) override;

private:
    QWidget* window_;
    EditorPrompts& prompts_;
    LoudnessScanner* loudness_;
    TrimTools trimTools_;
};

} // namespace tunegrid
