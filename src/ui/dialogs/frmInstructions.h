#pragma once

#include "ui/dialogs/DialogPictures.h"
#include "ui/dialogs/InstructionsAnimation.h"

#include <QDialog>

#include <array>

class QPushButton;
class QTimer;

namespace tunegrid {

class LedBar;
class PictureBox;

// "How To Use 'Tunegrid'": an annotated, animated mock-up of the main window. Its CD and LED
// bar run on the window's own two timers, independent of anything the main window does.
class frmInstructions : public QDialog {
    Q_OBJECT
public:
    // Loads the window: takes the main window's icon and copies the pictures.
    frmInstructions(QWidget* mainWindow, const DialogPictures& pictures,
                    InstructionsCounters& counters);

    bool cdFrameShown(int frame) const;
    QColor ledColour(int led) const;
    QTimer* cdTimer() const { return cdTimer_; }
    QTimer* ledTimer() const { return tmrAmpLEDs_; }

public Q_SLOTS:
    void cdTick();
    void ledTick();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void buildMockup(QWidget* mainWindow, const DialogPictures& pictures);
    void buildTexts();

    InstructionsAnimation animation_;
    std::array<PictureBox*, GridState::kCdFrames> imgCD_{};
    LedBar* fraAmp_ = nullptr;
    QPushButton* cmdExit_ = nullptr;
    QTimer* cdTimer_ = nullptr;
    QTimer* tmrAmpLEDs_ = nullptr;
};

// Opens the instructions window modally, centred on the main window, and returns when it is
// closed. The main window's timers go on meanwhile.
void showInstructions(QWidget* mainWindow,
                      const DialogPictures& pictures = DialogPictures::fromResources(),
                      InstructionsCounters& counters = instructionsCounters());

} // namespace tunegrid
