#pragma once

#include "ui/grid/CellActions.h"

#include <memory>

class QMessageBox;
class QWidget;

namespace tunegrid {

class EditorPrompts;

// The delete confirmation, ready to be shown: Yes/No/Cancel, No as default, question icon.
std::unique_ptr<QMessageBox> makeDeleteBox(QWidget* parent, const QString& text);
// The question before several dropped files replace `count` entries that hold tracks.
std::unique_ptr<QMessageBox> makeReplaceBox(QWidget* parent, int count);

// The real message boxes and the track entry editor, over the main window.
class WindowCellDialogs : public CellDialogs {
public:
    // `prompts` may be null: the editor then uses the real file dialog and message box.
    explicit WindowCellDialogs(QWidget* window, EditorPrompts* prompts = nullptr)
        : window_(window), prompts_(prompts) {}
    bool confirmDelete(const QString& text) override;
    void editEntry(const TrackEntry& entry, TrackEntryTarget& target) override;
    bool confirmReplace(int count) override;

private:
    QWidget* window_;
    EditorPrompts* prompts_;
};

} // namespace tunegrid
