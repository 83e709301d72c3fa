/*
 * Paints the dialogs' own labels and the instructions mock-up's pointer lines and LED bar.
 * DialogLabel keeps its text and look in fields, and each setter repaints. fitInto sizes a label
 * by combining caption font fitting with a measure of the wrapped height. paintPointers is shared
 * by the transparent PointerLayer and by LedBar. LedBar paints its LEDs from the chaser's state
 * over its own opaque background, then draws the pointer segment that crosses it.
 */
#include "ui/dialogs/DialogWidgets.h"

#include "ui/common/CaptionFit.h"
#include "ui/common/Palette.h"

#include <QPainter>
#include <QPixmap>

#include <utility>

namespace tunegrid {

namespace {

constexpr int kTextFlagsWrapped = Qt::TextWordWrap;

} // namespace

DialogLabel::DialogLabel(const QString& text, QWidget* parent) : QWidget(parent), text_(text) {}

void DialogLabel::setBackground(std::optional<QColor> colour) {
    background_ = colour;
    update();
}

void DialogLabel::setTextColour(const QColor& colour) {
    textColour_ = colour;
    update();
}

void DialogLabel::setBordered(bool bordered) {
    bordered_ = bordered;
    update();
}

void DialogLabel::setCentred(bool centred) {
    centred_ = centred;
    update();
}

int DialogLabel::heightForText(int width) const {
    const int inset = bordered_ ? 2 : 0;
    // The 100000-pixel height leaves the box unbounded, so the bounding rect reports the full
    // wrapped height. The border's 2-pixel inset is taken off both sides of the width and added
    // back to the height.
    const QRect bounds = fontMetrics().boundingRect(QRect(0, 0, width - 2 * inset, 100000),
                                                    kTextFlagsWrapped, text_);
    return bounds.height() + 2 * inset;
}

QSize DialogLabel::textSize() const {
    const int inset = bordered_ ? 2 : 0;
    // Flags 0 mean no wrapping: the text is measured inside the same unbounded box, with the
    // border counted on both sides.
    const QRect bounds = fontMetrics().boundingRect(QRect(0, 0, 100000, 100000), 0, text_);
    return {bounds.width() + 2 * inset + 1, bounds.height() + 2 * inset};
}

void DialogLabel::fitInto(const QRect& box) {
    setGeometry(box);
    // The font is fitted after the geometry is set, so textRect already excludes the border.
    // heightForText below then measures with the fitted font.
    setFont(fittedFont(font(), text_, textRect().size(), true));
    // The label only grows: a box taller than the text keeps its height, and the width is never
    // changed.
    if (const int need = heightForText(box.width()); need > box.height())
        resize(box.width(), need);
}

QRect DialogLabel::textRect() const {
    const int inset = bordered_ ? 2 : 0;
    // The border takes 2 pixels at the left and right and 1 at the top; the bottom gets no inset.
    return rect().adjusted(inset, bordered_ ? 1 : 0, -inset, 0);
}

void DialogLabel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (background_)
        p.fillRect(rect(), *background_);
    p.setPen(textColour_);
    p.setFont(font());
    const int align = (centred_ ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignTop;
    p.drawText(textRect(), align | kTextFlagsWrapped, text_);
    if (bordered_) {
        p.setPen(QPen(Qt::black, 0));
        p.setBrush(Qt::NoBrush);
        // The rect is shrunk by one pixel so that the cosmetic pen's right and bottom lines land
        // inside the widget.
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

void paintPointers(QWidget* widget, const std::vector<Pointer>& pointers, int dotDiameter) {
    QPainter p(widget);
    p.setPen(QPen(Qt::black, 2, Qt::SolidLine, Qt::RoundCap));
    for (const Pointer& pointer : pointers)
        p.drawLine(pointer.line);
    // Antialiasing is switched on only after the lines, so only the dots are smoothed. LedBar
    // passes a diameter of 0.
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    const qreal r = dotDiameter / 2.0;
    for (const Pointer& pointer : pointers) {
        if (pointer.dot)
            p.drawEllipse(QPointF(*pointer.dot), r, r);
    }
}

PointerLayer::PointerLayer(std::vector<Pointer> pointers, int dotDiameter, QWidget* parent)
    : QWidget(parent), pointers_(std::move(pointers)), dotDiameter_(dotDiameter) {
    // The layer lies over the mock-up, so mouse clicks pass through it to the widgets beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void PointerLayer::paintEvent(QPaintEvent*) {
    paintPointers(this, pointers_, dotDiameter_);
}

LedBar::LedBar(const LedChaser& chaser, QWidget* parent) : QWidget(parent), chaser_(chaser) {}

void LedBar::setLedBoxes(const std::array<QRect, LedChaser::kLedCount>& boxes) {
    boxes_ = boxes;
    update();
}

void LedBar::setPointers(std::vector<Pointer> pointers) {
    pointers_ = std::move(pointers);
    update();
}

QColor LedBar::ledColour(int led) const {
    return colourOf(chaser_.isLit(led) ? colours::kLedLit : colours::kLedDark);
}

void LedBar::paintEvent(QPaintEvent*) {
    {
        QPainter p(this);
        p.fillRect(rect(), colourOf(colours::kFrameBack));
        // An etched edge, as a frame without a caption has.
        const QRect r = rect().adjusted(0, 0, -1, -1);
        p.setPen(colourOf(colours::kFrameShadow));
        // A dark rectangle and a white one offset by one pixel down and to the right overlap to
        // give an etched edge.
        p.drawRect(r.adjusted(0, 0, -1, -1));
        p.setPen(Qt::white);
        p.drawRect(r.adjusted(1, 1, 0, 0));

        p.setRenderHint(QPainter::Antialiasing);
        for (int i = 0; i < LedChaser::kLedCount; ++i) {
            // A round LED in a tall box: the circle takes the box's width, centred in it.
            const QRect box = boxes_[static_cast<size_t>(i)];
            // The circle is as wide as the box's shorter side: a 6x13 box gives d = 6, centred
            // vertically in it. The 0.5 offset puts the 1-pixel pen on pixel centres.
            const int d = std::min(box.width(), box.height());
            const QRectF circle(box.center().x() - d / 2.0 + 0.5, box.center().y() - d / 2.0 + 0.5,
                                d, d);
            p.setPen(QPen(Qt::black, 1));
            p.setBrush(ledColour(i));
            p.drawEllipse(circle);
        }
    }
    // The pointers are drawn last, so they lie over the LEDs and the frame.
    if (!pointers_.empty())
        paintPointers(this, pointers_, 0);
}

} // namespace tunegrid
