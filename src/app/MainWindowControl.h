#pragma once

#include "desktop/WindowControl.h"

namespace tunegrid {

class frmMain;

// The main window as the desktop's player controls see it.
class MainWindowControl : public WindowControl {
public:
    explicit MainWindowControl(frmMain& window) : window_(window) {}

    bool hasShutDown() const override;
    QString playingCaption() const override;
    void bringForward() override;
    void close() override;

private:
    frmMain& window_;
};

} // namespace tunegrid
