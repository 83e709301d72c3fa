#pragma once

#include "LoneMainWindow.h"

#include "ui/dialogs/GridPrompter.h"

#include <QTest>

// The main window over a given settings file and a media service that plays nothing, with the
// real Options prompts, shown and exposed on the screen.
struct ShownMainWindow {
    tunegrid::DialogPrompter prompter;
    LoneMainWindow lone;
    tunegrid::Model& model = lone.model;
    tunegrid::frmMain& window = lone.window;

    explicit ShownMainWindow(const QString& settingsPath) : lone(settingsPath, prompter) {
        window.show();
        exposed = QTest::qWaitForWindowExposed(&window);
    }
    bool exposed = false;
};
