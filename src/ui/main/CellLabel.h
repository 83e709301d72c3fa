#pragma once

#include <QLabel>

namespace tunegrid {

// One track cell. Reports a button going down with its own index, and draws the badge of the
// places at which its track waits in the queue and the warning colour of a track near its end;
// it knows nothing else.
class CellLabel : public QLabel {
    Q_OBJECT
public:
    CellLabel(int index, QWidget* parent);
    int index() const { return index_; }
    // A new element of the cell array: a copy of `model`'s look and caption, hidden, no badge.
    void copyLookFrom(const QLabel& model);

    // Empty: no badge. Only a changed text repaints the cell.
    void setBadge(const QString& text);
    QString badge() const { return badge_; }
    // Where the badge is drawn: the top left corner inside the frame (the right end of a cell of
    // the last column lies under the scroll button); empty without a badge.
    QRect badgeRect() const;
    // Where the caption is drawn: the label's own text room, which begins after the badge.
    QRect captionRoom() const;

    // The warning colour over the cell's own background, which stays as it is beneath.
    void setWarningLit(bool lit);
    bool warningLit() const { return warningLit_; }

    // A button of the mouse going down on the cell, as a screen reader's action asks for it.
    void press(Qt::MouseButton button) { Q_EMIT pressed(index_, button, Qt::NoModifier); }
    // What a screen reader was last told of the cell, so that only a change is told again.
    const QString& spokenName() const { return spokenName_; }
    const QString& spokenState() const { return spokenState_; }
    void setSpoken(const QString& name, const QString& state) {
        spokenName_ = name;
        spokenState_ = state;
    }

Q_SIGNALS:
    void pressed(int index, Qt::MouseButton button, Qt::KeyboardModifiers modifiers);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QFont badgeFont() const;

    int index_;
    QString badge_;
    bool warningLit_ = false;
    QString spokenName_;
    QString spokenState_;
};

} // namespace tunegrid
