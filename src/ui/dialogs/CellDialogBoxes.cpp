/*
 * Builds the grid's Yes/No/Cancel questions and the drop progress dialog, all titled Tunegrid and
 * returned as owned pointers for the caller to show. WindowCellDialogs runs those boxes modally
 * over the main window and turns their answers into results. It hands track editing to
 * editTrackEntry together with the prompts, loudness scanner and trim tools it holds.
 */
#include "ui/dialogs/CellDialogBoxes.h"

#include "ui/dialogs/frmEditTrackEntry.h"

#include <QMessageBox>
#include <QProgressDialog>

namespace tunegrid {

namespace {
const QString kTitle = QStringLiteral("Tunegrid");
} // namespace

std::unique_ptr<QMessageBox> makeDeleteBox(QWidget* parent, const QString& text) {
    auto box = std::make_unique<QMessageBox>(
        QMessageBox::Question, kTitle, text,
        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, parent);
    // No is the default, so pressing Enter keeps the entry.
    box->setDefaultButton(QMessageBox::No);
    return box;
}

std::unique_ptr<QMessageBox> makeReplaceBox(QWidget* parent, int count) {
    auto box = std::make_unique<QMessageBox>(
        QMessageBox::Question, kTitle, QStringLiteral("Replace %1 track entries?").arg(count),
        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, parent);
    box->setDefaultButton(QMessageBox::No);
    return box;
}

std::unique_ptr<QProgressDialog> makeDropProgress(QWidget* parent) {
    // No range: how many files a folder holds is known only once it has been walked.
    auto progress =
        std::make_unique<QProgressDialog>(QString(), QStringLiteral("Cancel"), 0, 0, parent);
    progress->setWindowTitle(kTitle);
    progress->setWindowModality(Qt::WindowModal);
    // The dialog shows at once and is neither reset nor closed when its value reaches the maximum,
    // so it stays up until the caller closes it.
    progress->setMinimumDuration(0);
    progress->setAutoReset(false);
    progress->setAutoClose(false);
    // The label starts at a count of 0, so the dialog has text before the first file has been
    // looked at.
    setDropProgressCount(*progress, 0);
    return progress;
}

void setDropProgressCount(QProgressDialog& progress, int looked) {
    progress.setLabelText(QStringLiteral("Looking at the dropped files: %1").arg(looked));
}

bool WindowCellDialogs::confirmDelete(const QString& text) {
    // Only Yes confirms the delete; No, Cancel and Escape all count as a refusal.
    return makeDeleteBox(window_, text)->exec() == QMessageBox::Yes;
}

void WindowCellDialogs::editEntry(const TrackEntry& entry, TrackEntryTarget& target) {
    editTrackEntry(window_, entry, target, prompts_, loudness_, trimTools_);
}

ReplaceAnswer WindowCellDialogs::confirmReplace(int count) {
    switch (makeReplaceBox(window_, count)->exec()) {
    case QMessageBox::Yes:
        return ReplaceAnswer::Yes;
    case QMessageBox::No:
        return ReplaceAnswer::No;
    default: // Cancel, or the box closed with Escape
        return ReplaceAnswer::Cancel;
    }
}

} // namespace tunegrid
