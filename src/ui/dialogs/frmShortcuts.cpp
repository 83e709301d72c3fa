/*
 * Shows the key table as a read-only, two-column list under bold place headings, with a note and a
 * Close button stacked below it. The constructor runs fill once, after the list's columns and
 * headers are set. The list takes all spare height in the layout. Focus starts on the list, while
 * Close stays the default button.
 */
#include "ui/dialogs/frmShortcuts.h"

#include "ui/common/Palette.h"
#include "ui/dialogs/DialogSupport.h"
#include "ui/grid/KeyTable.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace tunegrid {

namespace {

constexpr int kClientWidth = 9900;
constexpr int kClientHeight = 8100;

} // namespace

frmShortcuts::frmShortcuts(QWidget* mainWindow) : QDialog(mainWindow, kFixedDialogFlags) {
    setUpFixedDialog(this, mainWindow, QStringLiteral("frmShortcuts"),
                     QStringLiteral("Keyboard Shortcuts"), colours::kWindow, kClientWidth,
                     kClientHeight);
    // Copies the palette as setup left it and changes only the window text colour.
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, Qt::black);
    setPalette(pal);

    lstShortcuts_ = new QTreeWidget(this);
    lstShortcuts_->setObjectName(QStringLiteral("lstShortcuts"));
    lstShortcuts_->setAccessibleName(QStringLiteral("Keyboard shortcuts"));
    lstShortcuts_->setColumnCount(2);
    lstShortcuts_->setHeaderLabels({QStringLiteral("Key"), QStringLiteral("Action")});
    lstShortcuts_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lstShortcuts_->setRootIsDecorated(false);
    // Users cannot collapse the groups; fill opens them all with expandAll.
    lstShortcuts_->setItemsExpandable(false);
    lstShortcuts_->setWordWrap(true);
    lstShortcuts_->header()->setStretchLastSection(true);
    fill();

    // Beyond 26 columns the codes after "Z" name columns, and those keys lose their own meaning.
    lblNote_ = new QLabel(
        QStringLiteral("A letter or key that names a column of the grid acts as its track code "
                       "first: in a grid of more than 26 columns, keys after Z, such as the "
                       "keypad's keys, F3, /, + and -, open the track-code window of their "
                       "column instead."),
        this);
    lblNote_->setObjectName(QStringLiteral("lblShortcutsNote"));
    lblNote_->setWordWrap(true);
    lblNote_->setAccessibleName(lblNote_->text());

    cmdClose_ = new QPushButton(QStringLiteral("Close"), this);
    cmdClose_->setObjectName(QStringLiteral("cmdClose"));
    cmdClose_->setAccessibleName(cmdClose_->text());
    cmdClose_->setDefault(true);
    connect(cmdClose_, &QPushButton::clicked, this, &QDialog::accept);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdClose_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lstShortcuts_, 1);
    layout->addWidget(lblNote_);
    layout->addLayout(buttons);

    lstShortcuts_->setFocus();
}

// A heading line for each place, spanning both columns, with its keys beneath it.
void frmShortcuts::fill() {
    QTreeWidgetItem* heading = nullptr;
    for (const KeyBinding& b : keyTable()) {
        const QString place = placeText(b.place);
        // A new heading starts whenever the place differs from the last heading's, so bindings are
        // grouped by runs in table order: places A, A, B, A give three headings, A, B and A again.
        if (!heading || heading->text(0) != place) {
            heading = new QTreeWidgetItem(lstShortcuts_, {place});
            heading->setFirstColumnSpanned(true);
            QFont bold = heading->font(0);
            bold.setBold(true);
            heading->setFont(0, bold);
        }
        new QTreeWidgetItem(heading, {keysText(b), QString::fromUtf8(b.does)});
    }
    lstShortcuts_->expandAll();
    // Wide enough for the widest keys; the headings span both columns and do not count.
    const QFontMetrics metrics = lstShortcuts_->fontMetrics();
    // The header's "Key" sets the least width, for when every key text is shorter.
    int widest = metrics.horizontalAdvance(lstShortcuts_->headerItem()->text(0));
    for (int i = 0; i < lstShortcuts_->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* group = lstShortcuts_->topLevelItem(i);
        for (int j = 0; j < group->childCount(); ++j)
            widest = qMax(widest, metrics.horizontalAdvance(group->child(j)->text(0)));
    }
    // Children sit one indentation in, so that is added, plus three average characters of room: an
    // indentation of 20, widest keys of 120 and an average character of 7 give 20 + 120 + 21 =
    // 161.
    lstShortcuts_->setColumnWidth(0, lstShortcuts_->indentation() + widest +
                                         3 * metrics.averageCharWidth());
}

void showShortcuts(QWidget* mainWindow) {
    // exec blocks until the window closes; the window lives on this stack frame and is destroyed
    // on return.
    frmShortcuts window(mainWindow);
    centreOnOwner(&window, mainWindow);
    window.exec();
}

} // namespace tunegrid
