#pragma once

#include <QString>

#include <array>
#include <span>

namespace tunegrid {

// Where a key acts. The main window's keys and pre-listen's are dispatched from the table; the
// other windows take their keys themselves, and their rows say what they do.
enum class KeyPlace { MainWindow, FindBox, CueList, PreListen, TrackCode, Editor };

enum class KeyAction {
    // The main window
    OpenTrackCode,
    StopPlaying,
    ScrollLeft,
    ScrollRight,
    ScrollFullLeft,
    OpenFind,
    TogglePause,
    VolumeUp,
    VolumeDown,
    // The find box
    FindChoose,
    FindPlay,
    FindPreListen,
    FindClose,
    // The cue list
    CuePreListen,
    // A sounding pre-listen, in the window that started it
    PreListenBack,
    PreListenForward,
    PreListenStop,
    // The track-code window
    CodeDigit,
    CodeEnter,
    CodeCancel,
    // The track editor
    EditorPressButton,
};

// One line of the table: the keys, in key codes (KeyCodes.h; the track-code window's are the
// characters typed, which share the codes of Enter, Escape and the digits), and what they do.
struct KeyBinding {
    KeyPlace place;
    KeyAction action;
    std::array<int, 3> keys; // 0 where there are fewer
    // Nonzero: the first key stands for the run of codes from it to this one.
    int through;
    // Held keys (vk::kShift, ...) the line needs; whether the others are held does not matter.
    int shift;
    // How a reader names keys that their codes name poorly; null: from the codes.
    const char* keysText;
    const char* does;
};

// Every key of every window, grouped by place in the order the shortcuts window lists them.
std::span<const KeyBinding> keyTable();

// The first line of `place` that takes `keyCode` with held keys `shift`, or null. The main
// window's column letters are no part of this: that rule comes before the table.
const KeyBinding* findKey(KeyPlace place, int keyCode, int shift);

// The keys of a line as a user reads them: "Page Down, Keypad 4", "Shift+Enter", "A, B, C…".
QString keysText(const KeyBinding& binding);
// One key code's name: "Space", "F3", "/", "Keypad 4"; its number when it has no name here.
QString keyName(int keyCode);
// The place as a heading: "Main window", "Find box", ...
QString placeText(KeyPlace place);

} // namespace tunegrid
