#pragma once

#include "ui/grid/TrackFinder.h"

#include <QFrame>
#include <QPointer>

class QLineEdit;
class QTreeWidget;

namespace tunegrid {

class PreListenControl;

// The find box over the grid: a query line and the tracks it finds, one line each with cell
// code, description and folder. Up and Down choose, Enter reports the chosen track, Escape
// closes. The keys typed into it are its own: the main window's keys leave them alone.
// With a pre-listen, Shift+Enter pre-listens to the chosen track (again: stops it), and while it
// sounds Left and Right move it and Escape stops it; closing the box stops it too.
class FindBox : public QFrame {
    Q_OBJECT
public:
    FindBox(const Model& model, QWidget* parent);
    ~FindBox() override;

    void setPreListen(PreListenControl* preListen);

    // Indexes the table afresh, empties the query and shows the box over its parent, focused.
    void open();
    QLineEdit* queryLine() const { return query_; }
    QTreeWidget* resultList() const { return results_; }

Q_SIGNALS:
    // Enter on a found track; the box has closed.
    void chosen(int track);
    void closed();
    // Why Shift+Enter played nothing, in a short sentence for the user.
    void notice(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refill(const QString& query);
    void choose();
    void preListenChosen();
    void close();

    const Model& model_;
    QPointer<PreListenControl> preListen_;
    TrackFinder finder_;
    QLineEdit* query_;
    QTreeWidget* results_;
};

} // namespace tunegrid
