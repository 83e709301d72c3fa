#pragma once

#include "ui/grid/TrackFinder.h"

#include <QFrame>

class QLineEdit;
class QTreeWidget;

namespace tunegrid {

// The find box over the grid: a query line and the tracks it finds, one line each with cell
// code, description and folder. Up and Down choose, Enter reports the chosen track, Escape
// closes. The keys typed into it are its own: the main window's keys leave them alone.
class FindBox : public QFrame {
    Q_OBJECT
public:
    FindBox(const Model& model, QWidget* parent);

    // Indexes the table afresh, empties the query and shows the box over its parent, focused.
    void open();
    QLineEdit* queryLine() const { return query_; }
    QTreeWidget* resultList() const { return results_; }

Q_SIGNALS:
    // Enter on a found track; the box has closed.
    void chosen(int track);
    void closed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refill(const QString& query);
    void choose();
    void close();

    TrackFinder finder_;
    QLineEdit* query_;
    QTreeWidget* results_;
};

} // namespace tunegrid
