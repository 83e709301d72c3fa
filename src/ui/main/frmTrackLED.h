#pragma once

#include "ui/grid/TrackCode.h"

#include <QDialog>

class QLabel;

namespace tunegrid {

// The track-code window: a small black box without a title bar, at the main window's top-right
// corner, in which a column letter and row digits are typed. It is made for one code and
// destroyed after it; Enter hands the code on, Escape drops it.
class frmTrackLED : public QDialog {
    Q_OBJECT
public:
    static constexpr double kWidthTwips = 1545;
    static constexpr double kHeightTwips = 540;

    // Places the window at the top-right corner of `mainWindow` and shows it without taking the
    // focus; the label shows the column letter of `keyCode`.
    frmTrackLED(QWidget* mainWindow, int keyCode);

    // Hides the window and shows it again modally: from now on it takes the keys.
    void showModal();

    QString codeText() const;
    QLabel* label() const { return lblTrackLED_; }

Q_SIGNALS:
    // Enter was typed; the window is hidden already.
    void entered(const tunegrid::TrackCode& code);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void placeAtTopRightOf(const QWidget* mainWindow);
    void showCode();

    TrackCode code_;
    QLabel* lblTrackLED_ = nullptr;
};

} // namespace tunegrid
