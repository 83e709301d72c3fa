#include "ui/grid/KeyControl.h"

#include "ui/grid/KeyCodes.h"
#include "ui/grid/PageNavigator.h"

namespace tunegrid {

bool KeyControl::KeyDown(int keyCode, int shift) {
    if (shift & vk::kAlt)
        return false;
    // Column letters first: beyond 26 columns they run on into codes that name other keys.
    if (keyCode >= vk::kA && keyCode <= vk::kA - 1 + int(grid_.Columns)) {
        target_.openTrackCode(keyCode);
        return true;
    }
    switch (keyCode) {
    case vk::kEscape:
        target_.stopPlaying();
        return true;
    case vk::kPageDown:
    case vk::kNumpad4:
        target_.scrollPage(PageNavigator::ScrollLeft);
        return true;
    case vk::kPageUp:
    case vk::kNumpad6:
        target_.scrollPage(PageNavigator::ScrollRight);
        return true;
    case vk::kEnd:
    case vk::kHome:
    case vk::kNumpad2:
        target_.scrollPage(PageNavigator::ScrollFullLeft);
        return true;
    // Below the column letters: a grid wide enough takes F3 and "/" as its column codes.
    case vk::kF3:
    case vk::kSlash:
    case vk::kNumpadDivide:
        target_.openFind();
        return true;
    // Space stays below "A"; the volume keys are column codes of a grid wide enough, and then
    // the column has them.
    case vk::kSpace:
        target_.togglePause();
        return true;
    case vk::kPlus:
    case vk::kNumpadAdd:
        target_.stepVolume(1);
        return true;
    case vk::kMinus:
    case vk::kNumpadSubtract:
        target_.stepVolume(-1);
        return true;
    default:
        return false;
    }
}

} // namespace tunegrid
