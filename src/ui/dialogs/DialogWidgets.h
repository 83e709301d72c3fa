#pragma once

// What the About and Instructions windows draw their own way: their labels, and the parts of
// the instructions' mock-up of the main window (the pointers, the LED bar).

#include "ui/common/LedChaser.h"

#include <QColor>
#include <QLine>
#include <QPoint>
#include <QRect>
#include <QWidget>

#include <array>
#include <optional>
#include <vector>

namespace tunegrid {

// A label as the dialogs draw it: optional opaque background, optional single black border,
// text that wraps inside its width, left-aligned or centred, from the top.
class DialogLabel : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString text READ text)
public:
    DialogLabel(const QString& text, QWidget* parent);

    void setBackground(std::optional<QColor> colour); // nullopt: transparent
    void setTextColour(const QColor& colour);
    void setBordered(bool bordered);
    void setCentred(bool centred);
    QString text() const { return text_; }

    // Height that the wrapped text needs at the given width.
    int heightForText(int width) const;
    // Width and height of the text on one line (plus the border).
    QSize textSize() const;
    // Takes `box` and fits the wrapped text to it: the font narrows, as every caption does, and
    // should the text still run longer, the label grows downwards to show it all.
    void fitInto(const QRect& box);
    // Where the text is drawn: inside the border, when there is one.
    QRect textRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
    std::optional<QColor> background_;
    QColor textColour_{Qt::black};
    bool bordered_ = false;
    bool centred_ = false;
};

// A pointer: a black line to the part of the mock-up that a text explains, with a dot there.
struct Pointer {
    QLine line;
    std::optional<QPoint> dot;
};

void paintPointers(QWidget* widget, const std::vector<Pointer>& pointers, int dotDiameter);

// Transparent layer over the mock-up that draws the pointers.
class PointerLayer : public QWidget {
    Q_OBJECT
public:
    PointerLayer(std::vector<Pointer> pointers, int dotDiameter, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<Pointer> pointers_;
    int dotDiameter_;
};

// The LED bar: a grey frame with the chaser's 25 round LEDs, each dark or lit, and the part of a
// pointer line that runs across it (the frame hides whatever lies beneath it).
class LedBar : public QWidget {
    Q_OBJECT
public:
    LedBar(const LedChaser& chaser, QWidget* parent);
    void setLedBoxes(const std::array<QRect, LedChaser::kLedCount>& boxes);
    void setPointers(std::vector<Pointer> pointers);
    QColor ledColour(int led) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const LedChaser& chaser_;
    std::array<QRect, LedChaser::kLedCount> boxes_{};
    std::vector<Pointer> pointers_;
};

} // namespace tunegrid
