#include "ui/dialogs/CellDialogBoxes.h"

#include "ui/dialogs/frmEditTrackEntry.h"

#include <QMessageBox>

namespace tunegrid {

namespace {
const QString kTitle = QStringLiteral("Tunegrid");
} // namespace

std::unique_ptr<QMessageBox> makeDeleteBox(QWidget* parent, const QString& text) {
    auto box = std::make_unique<QMessageBox>(
        QMessageBox::Question, kTitle, text,
        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, parent);
    box->setDefaultButton(QMessageBox::No);
    return box;
}

std::unique_ptr<QMessageBox> makeReplaceBox(QWidget* parent, int count) {
    const QString text =
        count == 1 ? QStringLiteral("Replace 1 track entry with the dropped files?")
                   : QStringLiteral("Replace %1 track entries with the dropped files?").arg(count);
    auto box = std::make_unique<QMessageBox>(QMessageBox::Question, kTitle, text,
                                             QMessageBox::Yes | QMessageBox::No, parent);
    box->setDefaultButton(QMessageBox::No);
    return box;
}

bool WindowCellDialogs::confirmDelete(const QString& text) {
    return makeDeleteBox(window_, text)->exec() == QMessageBox::Yes;
}

void WindowCellDialogs::editEntry(const TrackEntry& entry, TrackEntryTarget& target) {
    editTrackEntry(window_, entry, target, prompts_);
}

bool WindowCellDialogs::confirmReplace(int count) {
    return makeReplaceBox(window_, count)->exec() == QMessageBox::Yes;
}

} // namespace tunegrid
