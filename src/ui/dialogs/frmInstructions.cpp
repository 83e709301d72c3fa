/*
 * Shows a fixed-size, modal mock-up of the main window, placed from the instruction layout tables:
 * labels, pictures, a stack of CD frame pictures, a layer of pointer lines, an LED bar and a Close
 * button. The constructor sets up the dialog, builds the mock-up, then the texts, then the button,
 * and starts its two timers last. Each tick first steps the animation built on the caller's
 * counters, then brings the widgets into line with it. A CD tick shows just the frames the
 * animation calls visible, and an LED tick repaints the bar, which reads its colours from the
 * animation's chaser.
 */
#include "ui/dialogs/frmInstructions.h"

#include "ui/common/CaptionFit.h"
#include "ui/common/Fonts.h"
#include "ui/common/Palette.h"
#include "ui/common/PictureBox.h"
#include "ui/common/Pictures.h"
#include "ui/common/TwipsScale.h"
#include "ui/dialogs/DialogSupport.h"
#include "ui/dialogs/DialogWidgets.h"
#include "ui/dialogs/InstructionsLayout.h"

#include <QKeyEvent>
#include <QPushButton>
#include <QTimer>

namespace tunegrid {

namespace in = instructions;

namespace {

// Both timers use this interval, so the CD and the LED bar each take five steps a second.
constexpr int kAnimationIntervalMs = 200;

// Builds one label from a table entry; the parent widget owns it. It is sized in one of three
// ways: width 0 takes the text's own size, height 0 keeps the scaled width and takes the height
// the text needs at that width, and anything else fits the text into the scaled rectangle.
DialogLabel* makeLabel(const in::LabelDef& def, const TwipsScale& scale, QWidget* parent) {
    auto* label = new DialogLabel(def.text, parent);
    label->setObjectName(def.name);
    label->setFont(standInFont(def.font.face, def.font.points, def.font.bold));
    if (def.background)
        label->setBackground(colourOf(*def.background));
    label->setTextColour(colourOf(def.textColour));
    label->setBordered(def.bordered);
    label->setCentred(def.centred);

    const QPoint topLeft = scale.point(def.rect.left, def.rect.top);
    QSize size = scale.rect(def.rect.left, def.rect.top, def.rect.width, def.rect.height).size();
    if (def.rect.width == 0)
        label->setGeometry(QRect(topLeft, label->textSize()));
    else if (def.rect.height == 0)
        label->setGeometry(QRect(topLeft, QSize(size.width(), label->heightForText(size.width()))));
    else
        label->fitInto(QRect(topLeft, size));
    return label;
}

QRect rectOf(const in::TwipRect& r, const TwipsScale& scale) {
    return scale.rect(r.left, r.top, r.width, r.height);
}

// The dot goes on the start or the end point, as the line says; the LED bar's pointer is made
// without one.
Pointer pointerOf(const in::LineDef& line, const TwipsScale& scale, bool withDot) {
    const QPoint from = scale.point(line.x1, line.y1);
    const QPoint to = scale.point(line.x2, line.y2);
    Pointer pointer{QLine(from, to), std::nullopt};
    if (withDot)
        pointer.dot = line.dotAtStart ? from : to;
    return pointer;
}

} // namespace

frmInstructions::frmInstructions(QWidget* mainWindow, const DialogPictures& pictures,
                                 InstructionsCounters& counters)
    : QDialog(mainWindow, kFixedDialogFlags), animation_(counters) {
    // This scale places only the Close button; the mock-up and the texts take theirs from the main
    // window, or from this dialog when there is none.
    const TwipsScale scale =
        setUpFixedDialog(this, mainWindow, QStringLiteral("frmInstructions"),
                         QStringLiteral("How To Use 'Tunegrid'"), colours::kInstructionsBack,
                         in::kClientWidth, in::kClientHeight);

    // Sibling widgets stack in the order they are made, so whatever is made after the pointer
    // layer (the LED bar, the track-code label and all the texts) lies over its lines.
    buildMockup(mainWindow, pictures);
    buildTexts();

    cmdExit_ = new QPushButton(QStringLiteral("&Close"), this);
    cmdExit_->setObjectName(QStringLiteral("cmdExit"));
    cmdExit_->setGeometry(rectOf(in::kCloseButtonRect, scale));
    cmdExit_->setDefault(true);
    fitCaption(*cmdExit_);
    cmdExit_->setFocus();
    connect(cmdExit_, &QPushButton::clicked, this, &QDialog::accept);

    cdTimer_ = new QTimer(this);
    cdTimer_->setObjectName(QStringLiteral("cdTimer"));
    cdTimer_->setInterval(kAnimationIntervalMs);
    connect(cdTimer_, &QTimer::timeout, this, &frmInstructions::cdTick);
    tmrAmpLEDs_ = new QTimer(this);
    tmrAmpLEDs_->setObjectName(QStringLiteral("tmrAmpLEDs"));
    tmrAmpLEDs_->setInterval(kAnimationIntervalMs);
    connect(tmrAmpLEDs_, &QTimer::timeout, this, &frmInstructions::ledTick);
    // The timers start only once every CD frame and the LED bar exist, since each tick touches
    // them.
    cdTimer_->start();
    tmrAmpLEDs_->start();
}

void frmInstructions::buildMockup(QWidget* mainWindow, const DialogPictures& pictures) {
    // Without a main window, the scale comes from this dialog and the icon below is an empty one.
    const TwipsScale scale = TwipsScale::of(mainWindow ? mainWindow : this);
    for (const in::LabelDef& def : in::mockupLabels())
        makeLabel(def, scale, this);

    const QIcon mainIcon = mainWindow ? mainWindow->windowIcon() : QIcon();
    for (const in::PictureDef& def : in::mockupPictures()) {
        auto* image = new PictureBox(this);
        image->setObjectName(def.name);
        image->setGeometry(rectOf(def.rect, scale));
        switch (def.picture) {
        case in::Picture::Icon:
            image->setPicture(mainIcon);
            break;
        case in::Picture::TitleBarButtons:
            image->setPicture(pictureAt(QLatin1String(pictures::kTitleBarButtons)));
            break;
        case in::Picture::ScrollFirst:
            image->setPicture(pictures.scrollFirst);
            break;
        case in::Picture::ScrollRight:
            image->setPicture(pictures.scrollRight);
            break;
        case in::Picture::ScrollLeft:
            image->setPicture(pictures.scrollLeft);
            break;
        case in::Picture::Amplifier:
            image->setPicture(pictures.amplifier);
            break;
        }
    }

    // Every frame is made hidden at the same spot, so none shows until the first CD tick, 200 ms
    // after construction.
    for (int i = 0; i < GridState::kCdFrames; ++i) {
        auto* cd = new PictureBox(this);
        cd->setObjectName(QStringLiteral("imgCD%1").arg(i));
        cd->setGeometry(rectOf(in::kCdRect, scale));
        cd->setPicture(pictures.cd[static_cast<size_t>(i)]);
        cd->hide();
        imgCD_[static_cast<size_t>(i)] = cd;
    }

    std::vector<Pointer> pointers;
    for (const in::LineDef& line : in::pointerLines())
        pointers.push_back(pointerOf(line, scale, true));
    // The layer covers the dialog's whole client area, so a line may run anywhere in it; the dot
    // width is scaled along x.
    auto* layer = new PointerLayer(std::move(pointers), scale.x(in::kDotWidth), this);
    layer->setObjectName(QStringLiteral("pointers"));
    layer->setGeometry(rect());

    fraAmp_ = new LedBar(animation_.chaser(), this);
    fraAmp_->setObjectName(QStringLiteral("fraAmp"));
    fraAmp_->setGeometry(rectOf(in::kLedBarRect, scale));
    // One box for each of the chaser's LEDs; box i comes from the table's entry i.
    std::array<QRect, LedChaser::kLedCount> leds;
    for (int i = 0; i < LedChaser::kLedCount; ++i)
        leds[static_cast<size_t>(i)] = rectOf(in::ledRect(i), scale);
    fraAmp_->setLedBoxes(leds);
    fraAmp_->setPointers({pointerOf(in::ledBarPointerSegment(), scale, false)});

    makeLabel(in::trackCodeLabel(), scale, this);
}

void frmInstructions::buildTexts() {
    const TwipsScale scale = TwipsScale::of(parentWidget() ? parentWidget() : this);
    for (const in::LabelDef& def : in::instructionTexts())
        makeLabel(def, scale, this);
    makeLabel(in::keyTable(), scale, this);
}

// isVisibleTo asks about visibility within this dialog, so the answer holds before the dialog is
// shown; at() throws std::out_of_range for a frame outside 0 to kCdFrames - 1.
bool frmInstructions::cdFrameShown(int frame) const {
    return imgCD_.at(static_cast<size_t>(frame))->isVisibleTo(this);
}

QColor frmInstructions::ledColour(int led) const {
    return fraAmp_->ledColour(led);
}

void frmInstructions::cdTick() {
    animation_.cdStep();
    // Each frame is set on every tick, so a frame the animation drops is hidden again.
    for (int i = 0; i < GridState::kCdFrames; ++i)
        imgCD_[static_cast<size_t>(i)]->setVisible(animation_.cdVisible(i));
}

void frmInstructions::ledTick() {
    animation_.ledStep();
    fraAmp_->update();
}

void frmInstructions::keyPressEvent(QKeyEvent* event) {
    // Only Close (and the title bar's close button) closes this window; Escape does nothing.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        return;
    }
    // Other keys, Escape with a modifier among them, get the dialog's usual handling.
    QDialog::keyPressEvent(event);
}

void showInstructions(QWidget* mainWindow, const DialogPictures& pictures,
                      InstructionsCounters& counters) {
    // The window lives on this stack frame: exec blocks until it closes, and returning destroys it
    // along with its timers.
    frmInstructions window(mainWindow, pictures, counters);
    centreOnOwner(&window, mainWindow);
    window.exec();
}

} // namespace tunegrid
