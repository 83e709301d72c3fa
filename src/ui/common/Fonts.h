#pragma once

#include <QFont>

namespace tunegrid {

// The classic bitmap faces the windows were laid out in are not on this system; families that
// stand in for them are tried in turn.
enum class Face {
    Sans,       // the dialogs and the track-code window
    Serif,      // the small print of the instructions' mock-up
    WindowSans, // the main window, whose grid and menu bar were fitted with DejaVu Sans
};
QFont standInFont(Face face, double points, bool bold = false);
// The ordinary font of the program's dialogs.
QFont dialogFont();

} // namespace tunegrid
