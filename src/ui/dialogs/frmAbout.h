#pragma once

#include "ui/dialogs/SysInfo.h"

#include <QDialog>

class QPushButton;

namespace tunegrid {

// "About 'Tunegrid'": icon, title, version, description, credits and disclaimer, with OK and
// a button that starts the machine's system-information program.
class frmAbout : public QDialog {
    Q_OBJECT
public:
    // With a platform whose registry is null, System Info looks at this machine; a platform
    // without a message function shows the message in a message box over this window.
    frmAbout(QWidget* mainWindow, SysInfoPlatform platform = {});

    QPushButton* okButton() const { return cmdOK_; }
    QPushButton* sysInfoButton() const { return cmdSysInfo_; }

public Q_SLOTS:
    void cmdSysInfo_Click();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    SysInfoPlatform platform_;
    QPushButton* cmdOK_ = nullptr;
    QPushButton* cmdSysInfo_ = nullptr;
};

// Opens the about window modally, centred on the main window, and returns when it is closed.
void showAbout(QWidget* mainWindow, SysInfoPlatform platform = {});

} // namespace tunegrid
