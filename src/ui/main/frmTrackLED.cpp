#include "ui/main/frmTrackLED.h"

#include "ui/common/CaptionFit.h"
#include "ui/common/Fonts.h"
#include "ui/common/Palette.h"
#include "ui/common/TwipsScale.h"
#include "ui/grid/KeyCodes.h"

#include <QKeyEvent>
#include <QLabel>

namespace tunegrid {

namespace {

constexpr double kLabelLeftTwips = 45;
constexpr double kLabelPoints = 24;

// The character code a key press types: Enter and Escape by their codes, anything else by the
// first character of its text; 0 when it types nothing.
int typedCharacter(const QKeyEvent& event) {
    switch (event.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return vk::kEnter;
    case Qt::Key_Escape:
        return vk::kEscape;
    default:
        return event.text().isEmpty() ? 0 : event.text().front().unicode();
    }
}

} // namespace

// Parented to the main window so that it stays above it and out of the task bar; frameless, so
// it has no title bar to be moved by.
frmTrackLED::frmTrackLED(QWidget* mainWindow, int keyCode)
    : QDialog(mainWindow, Qt::Dialog | Qt::FramelessWindowHint), code_(keyCode) {
    setObjectName(QStringLiteral("frmTrackLED"));
    // Never shown, as the window has no frame; a screen reader names the window by it.
    setWindowTitle(QStringLiteral("Track Code"));
    if (mainWindow)
        setWindowIcon(mainWindow->window()->windowIcon());
    setBackground(this, colours::kTrackCodeBack);

    const TwipsScale scale = TwipsScale::of(this);
    setFixedSize(scale.size(kWidthTwips, kHeightTwips));

    lblTrackLED_ = new QLabel(this);
    lblTrackLED_->setObjectName(QStringLiteral("lblTrackLED"));
    lblTrackLED_->setAutoFillBackground(false);
    QPalette p = lblTrackLED_->palette();
    p.setColor(QPalette::WindowText, colourOf(colours::kTrackCodeText));
    lblTrackLED_->setPalette(p);
    lblTrackLED_->move(scale.x(kLabelLeftTwips), 0);

    if (mainWindow)
        placeAtTopRightOf(mainWindow->window());
    setAttribute(Qt::WA_ShowWithoutActivating);
    show();
    showCode();
}

void frmTrackLED::placeAtTopRightOf(const QWidget* mainWindow) {
    const QRect m = mainWindow->frameGeometry();
    const QRect t = frameGeometry();
    move(m.x() + m.width() - t.width(), m.y());
}

void frmTrackLED::showModal() {
    hide();
    setAttribute(Qt::WA_ShowWithoutActivating, false);
    setWindowModality(Qt::ApplicationModal);
    show();
    activateWindow();
}

QString frmTrackLED::codeText() const {
    return lblTrackLED_->text();
}

// The label grows with the code and the window does not; the font first narrows, as every caption
// does, so that a code of a few digits more stays inside.
void frmTrackLED::showCode() {
    const QString text = code_.text();
    const QSize room(width() - lblTrackLED_->x(), height());
    lblTrackLED_->setFont(
        fittedFont(standInFont(Face::Sans, kLabelPoints, true), text, room, false));
    lblTrackLED_->setText(text);
    lblTrackLED_->adjustSize();
}

void frmTrackLED::keyPressEvent(QKeyEvent* event) {
    event->accept();
    const int c = typedCharacter(*event);
    if (c == 0)
        return;
    switch (code_.KeyPress(c)) {
    case TrackCode::Outcome::Open:
        showCode();
        break;
    case TrackCode::Outcome::Cancelled:
        showCode();
        reject();
        break;
    case TrackCode::Outcome::Entered:
        accept();
        Q_EMIT entered(code_);
        break;
    }
}

} // namespace tunegrid
