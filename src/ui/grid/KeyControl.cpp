#include "ui/grid/KeyControl.h"

#include "ui/grid/KeyCodes.h"
#include "ui/grid/KeyTable.h"
#include "ui/grid/PageNavigator.h"

namespace tunegrid {

bool KeyControl::KeyDown(int keyCode, int shift) {
    if (shift & vk::kAlt)
        return false;
    // Column letters first: beyond 26 columns they run on into codes that name other keys (the
    // paging, find, pause and volume keys among them), and then the column has them.
    if (keyCode >= vk::kA && keyCode <= vk::kA - 1 + int(grid_.Columns)) {
        target_.openTrackCode(keyCode);
        return true;
    }
    const KeyBinding* key = findKey(KeyPlace::MainWindow, keyCode, shift);
    if (!key)
        return false;
    switch (key->action) {
    case KeyAction::StopPlaying:
        target_.stopPlaying();
        return true;
    case KeyAction::ScrollLeft:
        target_.scrollPage(PageNavigator::ScrollLeft);
        return true;
    case KeyAction::ScrollRight:
        target_.scrollPage(PageNavigator::ScrollRight);
        return true;
    case KeyAction::ScrollFullLeft:
        target_.scrollPage(PageNavigator::ScrollFullLeft);
        return true;
    case KeyAction::OpenFind:
        target_.openFind();
        return true;
    case KeyAction::TogglePause:
        target_.togglePause();
        return true;
    case KeyAction::VolumeUp:
        target_.stepVolume(1);
        return true;
    case KeyAction::VolumeDown:
        target_.stepVolume(-1);
        return true;
    default:
        return false;
    }
}

} // namespace tunegrid
