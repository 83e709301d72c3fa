#pragma once

#include <QLabel>

namespace tunegrid {

// One track cell. Reports a button going down with its own index; it knows nothing else.
class CellLabel : public QLabel {
    Q_OBJECT
public:
    CellLabel(int index, QWidget* parent);
    int index() const { return index_; }
    // A new element of the cell array: a copy of `model`'s look and caption, hidden.
    void copyLookFrom(const QLabel& model);

Q_SIGNALS:
    void pressed(int index, Qt::MouseButton button, Qt::KeyboardModifiers modifiers);

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    int index_;
};

} // namespace tunegrid
