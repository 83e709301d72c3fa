#pragma once

#include "FakeCellDialogs.h"
#include "FakeMediaEngine.h"
#include "TempSettings.h"

#include "app/Application.h"
#include "ui/main/MainWindowKeys.h"
#include "ui/main/PlaybackController.h"
#include "ui/main/frmMain.h"

#include <QApplication>
#include <QTest>

// The whole program over a settings file of its own and a recording media service, its window
// shown and active so that it takes keys; nothing may be asked (left clicks and keys only).
struct ActiveApplication {
    TempSettings ini;
    FakeMediaEngine media;
    FakeCellDialogs dialogs{FakeCellDialogs::NothingAsked};
    tunegrid::Application app;
    tunegrid::Model& model = app.model();
    tunegrid::frmMain* const window = &app.window();
    tunegrid::PlaybackController* const controller = &app.playback();
    tunegrid::MainWindowKeys* const keys = &app.keys();

    explicit ActiveApplication(const QByteArray& contents)
        : ini(contents), app({.settingsPath = ini.path(), .media = &media, .dialogs = &dialogs}) {
        window->show();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
    }
    // A key pressed on the main window's focused control (the window itself when none).
    void key(Qt::Key k, Qt::KeyboardModifiers mods = {}) {
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus && focus->window() == window ? focus : window, k, mods);
    }
    int opens() const { return media.countOf(QStringLiteral("open ")); }
};
