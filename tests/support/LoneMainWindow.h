#pragma once

#include "FakeMediaEngine.h"

#include "core/Model.h"
#include "core/Settings.h"
#include "playback/MediaChannel.h"
#include "ui/dialogs/GridPrompter.h"
#include "ui/main/frmMain.h"

// The main window put together as the program does it, but alone: no playback controller, keys
// or amplifier display. A recording media service is behind its channel; `prompter` answers
// the Options prompts. Built hidden.
struct LoneMainWindow {
    tunegrid::Model model;
    tunegrid::Settings settings;
    FakeMediaEngine media;
    tunegrid::frmMain window;
    tunegrid::MediaChannel channel;

    LoneMainWindow(const QString& settingsPath, tunegrid::GridPrompter& prompter)
        : settings(settingsPath), window(model, settings, prompter, [this] { channel.StopAll(); }),
          channel(media, window, model.Grid) {}
};
