/*
 * Shows a query line over a three-column list that is refilled from the track finder whenever the
 * query changes. The query line keeps the keys: its event filter first lets a set pre-listen take
 * each key, then moves the current line with Up and Down, chooses with Enter, pre-listens with
 * Shift+Enter and closes with Escape. Choosing closes the box before it reports the track, and
 * closing stops the box's own pre-listen.
 */
#include "ui/main/FindBox.h"

#include "ui/grid/PreListenControl.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace tunegrid {

FindBox::FindBox(const Model& model, QWidget* parent)
    : QFrame(parent), model_(model), finder_(model), query_(new QLineEdit(this)),
      results_(new QTreeWidget(this)) {
    setObjectName(QStringLiteral("findBox"));
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setAutoFillBackground(true);
    query_->setObjectName(QStringLiteral("txtFind"));
    query_->setPlaceholderText(QStringLiteral("Find Track"));
    query_->setClearButtonEnabled(true);
    query_->setAccessibleName(QStringLiteral("Find Track"));
    // The line's own clear button shows only a cross.
    for (QToolButton* clear : query_->findChildren<QToolButton*>())
        clear->setAccessibleName(QStringLiteral("Clear"));
    setAccessibleName(QStringLiteral("Find Track"));
    results_->setObjectName(QStringLiteral("lstFound"));
    results_->setAccessibleName(QStringLiteral("Found tracks"));
    results_->setColumnCount(3);
    results_->setHeaderLabels(
        {QStringLiteral("Cell"), QStringLiteral("Description"), QStringLiteral("Folder")});
    results_->setRootIsDecorated(false);
    results_->setUniformRowHeights(true);
    results_->setFocusPolicy(Qt::NoFocus); // the query keeps the keys; Up and Down move the list
    // Fixed widths: fitting a column to its contents measures every line at every keystroke.
    results_->header()->setSectionResizeMode(QHeaderView::Interactive);
    // The cell column is set once to the width of six sample characters, not measured line by
    // line.
    results_->setColumnWidth(0,
                             results_->fontMetrics().horizontalAdvance(QStringLiteral("WWW888")));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(query_);
    layout->addWidget(results_);
    query_->installEventFilter(this);
    connect(query_, &QLineEdit::textChanged, this, &FindBox::refill);
    // The activated item is made current first, because choose() reads only the current item.
    connect(results_, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* item) {
        results_->setCurrentItem(item);
        choose();
    });
    hide();
}

FindBox::~FindBox() {
    if (preListen_)
        preListen_->stopFrom(PreListenWindow::FindBox);
}

void FindBox::setPreListen(PreListenControl* preListen) {
    preListen_ = preListen;
}

void FindBox::open() {
    finder_.reindex();
    query_->clear();
    results_->clear();
    if (QWidget* area = parentWidget())
        setGeometry(0, 0, area->width(), qMax(area->height() * 2 / 3, 120));
    results_->setColumnWidth(1, qMax(width() / 2, results_->columnWidth(0)));
    show();
    raise();
    query_->setFocus(Qt::ShortcutFocusReason);
}

void FindBox::refill(const QString& query) {
    QList<QTreeWidgetItem*> items;
    for (const FoundTrack& found : finder_.find(query)) {
        auto* item = new QTreeWidgetItem({found.code, found.description, found.folder});
        // The track's index rides on column 0 as user data, and choose() and preListenChosen()
        // read it back from there.
        item->setData(0, Qt::UserRole, found.track);
        items.append(item);
    }
    // Cleared and filled in one go: a list that changes item by item redraws item by item.
    results_->setUpdatesEnabled(false);
    results_->clear();
    results_->addTopLevelItems(items);
    // The first found line is made current, so Enter right after typing chooses it. An empty
    // result leaves no current item, and Enter then does nothing.
    if (!items.isEmpty())
        results_->setCurrentItem(items.first());
    results_->setUpdatesEnabled(true);
}

void FindBox::choose() {
    if (const QTreeWidgetItem* item = results_->currentItem()) {
        const int track = item->data(0, Qt::UserRole).toInt();
        // The box is closed before the signal, so a receiver finds it hidden and its pre-listen
        // stopped.
        close();
        Q_EMIT chosen(track);
    }
}

void FindBox::preListenChosen() {
    const QTreeWidgetItem* item = results_->currentItem();
    // Again while it sounds stops it, whichever line is chosen now.
    if (!item && !preListen_->playingFrom(PreListenWindow::FindBox))
        return;
    const int track = item ? item->data(0, Qt::UserRole).toInt() : -1;
    // With no current item the track is -1 and the entry is empty, which lets the toggle only stop
    // what sounds. An index outside the table also gives an empty entry.
    const TrackEntry entry =
        track >= 0 && track < model_.Tracks.size() ? model_.Tracks.at(track) : TrackEntry{};
    const QString why = preListen_->whyNot(
        preListen_->toggle(PreListenWindow::FindBox, 0, entry.Location, entry.Trim),
        entry.Description);
    if (!why.isEmpty())
        Q_EMIT notice(why);
}

void FindBox::close() {
    if (preListen_)
        preListen_->stopFrom(PreListenWindow::FindBox);
    hide();
    Q_EMIT closed();
}

bool FindBox::eventFilter(QObject* watched, QEvent* event) {
    if (watched != query_ || event->type() != QEvent::KeyPress)
        return QFrame::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    if (preListen_ && preListen_->takeKey(PreListenWindow::FindBox, key->key()))
        return true;
    switch (key->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down: {
        // With no current item the index is -1, so Down goes to row 0, and Up gives -2, which is
        // ignored.
        const int row = results_->indexOfTopLevelItem(results_->currentItem()) +
                        (key->key() == Qt::Key_Up ? -1 : 1);
        if (row >= 0 && row < results_->topLevelItemCount())
            results_->setCurrentItem(results_->topLevelItem(row));
        // Up and Down are taken even at the list's ends, so they never move the cursor in the
        // query line.
        return true;
    }
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (preListen_ && key->modifiers().testFlag(Qt::ShiftModifier))
            preListenChosen();
        else
            choose();
        return true;
    case Qt::Key_Escape:
        close();
        return true;
    default:
        return false;
    }
}

} // namespace tunegrid
