#pragma once

#include <QDialog>

class QLabel;
class QPushButton;
class QTreeWidget;

namespace tunegrid {

// "Keyboard Shortcuts": the key table as a read-only list, a line under each place a key acts
// in, and a note on column letters that take other keys' codes. Shows what the table holds, so
// the list cannot say something the keys do not do.
class frmShortcuts : public QDialog {
    Q_OBJECT
public:
    explicit frmShortcuts(QWidget* mainWindow);

    QTreeWidget* list() const { return lstShortcuts_; }
    QLabel* note() const { return lblNote_; }
    QPushButton* closeButton() const { return cmdClose_; }

private:
    void fill();

    QTreeWidget* lstShortcuts_ = nullptr;
    QLabel* lblNote_ = nullptr;
    QPushButton* cmdClose_ = nullptr;
};

// Opens the window modally, centred on the main window, and returns when it is closed.
void showShortcuts(QWidget* mainWindow);

} // namespace tunegrid
