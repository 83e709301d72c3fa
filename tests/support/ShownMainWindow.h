#pragma once

#include "FakeMediaEngine.h"

#include "core/Model.h"
#include "core/Settings.h"
#include "ui/main/frmMain.h"

#include <QTest>

// The main window over a given settings file and a media service that plays nothing, shown and
// exposed on the screen.
struct ShownMainWindow {
    tunegrid::Model model;
    tunegrid::Settings settings;
    FakeMediaEngine media;
    tunegrid::frmMain window;

    explicit ShownMainWindow(const QString& settingsPath)
        : settings(settingsPath), window(model, settings, media) {
        window.show();
        exposed = QTest::qWaitForWindowExposed(&window);
    }
    bool exposed = false;
};
