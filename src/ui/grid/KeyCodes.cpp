/*
 * Maps Qt key values and modifiers to the classic virtual-key codes and shift bits the key
 * handlers use. virtualKeyCode() walks kRuns in order and takes the first run whose range holds
 * the key and whose pad fits. It then adds the key's offset within the run to the run's first
 * code. shiftState() folds Shift, Ctrl and Alt into separate bits.
 */
#include "ui/grid/KeyCodes.h"

#include <iterator>

namespace tunegrid {

namespace {

enum class Pad { Any, Main, Keypad };

// Runs of Qt keys that map onto runs of key codes: Qt keys first..last give code, code + 1, ...
// Only the keypad's digits and operators differ from their main-keyboard twins; with Num Lock
// off the keypad sends the navigation keys (Down, Left, Home...) and shares their codes.
struct Run {
    // first and last bound the run inclusively; a one-key run has them equal, and code belongs to
    // first.
    int first;
    int last;
    Pad pad;
    int code;
};

// Runs rely on Qt numbering their keys consecutively. PageUp and PageDown give 33 and 34, A to Z
// give 65 to 90, and F1 to F24 give 112 to 135, so F3 is 114. Digits, Plus, Minus, Period, Comma
// and Slash each appear once per pad, and padMatches keeps the two apart. A main-keyboard asterisk
// has no run and gives 0.
constexpr Run kRuns[] = {
    {Qt::Key_Backspace, Qt::Key_Backspace, Pad::Any, 8},
    {Qt::Key_Tab, Qt::Key_Tab, Pad::Any, 9},
    {Qt::Key_Backtab, Qt::Key_Backtab, Pad::Any, 9}, // Shift+Tab
    {Qt::Key_Clear, Qt::Key_Clear, Pad::Any, 12},    // keypad 5 with Num Lock off
    {Qt::Key_Return, Qt::Key_Return, Pad::Any, vk::kEnter},
    {Qt::Key_Enter, Qt::Key_Enter, Pad::Any, vk::kEnter},
    {Qt::Key_Pause, Qt::Key_Pause, Pad::Any, 19},
    {Qt::Key_CapsLock, Qt::Key_CapsLock, Pad::Any, 20},
    {Qt::Key_Escape, Qt::Key_Escape, Pad::Any, vk::kEscape},
    {Qt::Key_Space, Qt::Key_Space, Pad::Any, vk::kSpace},
    {Qt::Key_PageUp, Qt::Key_PageDown, Pad::Any, vk::kPageUp},
    {Qt::Key_End, Qt::Key_End, Pad::Any, vk::kEnd},
    {Qt::Key_Home, Qt::Key_Home, Pad::Any, vk::kHome},
    {Qt::Key_Left, Qt::Key_Left, Pad::Any, vk::kLeft},
    {Qt::Key_Up, Qt::Key_Up, Pad::Any, vk::kUp},
    {Qt::Key_Right, Qt::Key_Right, Pad::Any, vk::kRight},
    {Qt::Key_Down, Qt::Key_Down, Pad::Any, vk::kDown},
    {Qt::Key_Print, Qt::Key_Print, Pad::Any, 44},
    {Qt::Key_Insert, Qt::Key_Insert, Pad::Any, 45},
    {Qt::Key_Delete, Qt::Key_Delete, Pad::Any, 46},
    {Qt::Key_0, Qt::Key_9, Pad::Main, 48},
    {Qt::Key_A, Qt::Key_Z, Pad::Any, vk::kA},
    {Qt::Key_Super_L, Qt::Key_Super_R, Pad::Any, 91},
    {Qt::Key_Menu, Qt::Key_Menu, Pad::Any, 93},
    {Qt::Key_Sleep, Qt::Key_Sleep, Pad::Any, 95},
    {Qt::Key_0, Qt::Key_9, Pad::Keypad, 96},
    {Qt::Key_Asterisk, Qt::Key_Asterisk, Pad::Keypad, 106},
    {Qt::Key_Plus, Qt::Key_Plus, Pad::Keypad, vk::kNumpadAdd},
    {Qt::Key_Minus, Qt::Key_Minus, Pad::Keypad, vk::kNumpadSubtract},
    {Qt::Key_Period, Qt::Key_Period, Pad::Keypad, 110},
    {Qt::Key_Comma, Qt::Key_Comma, Pad::Keypad, 110}, // the decimal key of some layouts
    {Qt::Key_Slash, Qt::Key_Slash, Pad::Keypad, vk::kNumpadDivide},
    {Qt::Key_F1, Qt::Key_F24, Pad::Any, 112},
    {Qt::Key_NumLock, Qt::Key_NumLock, Pad::Any, 144},
    {Qt::Key_ScrollLock, Qt::Key_ScrollLock, Pad::Any, 145},
    {Qt::Key_Shift, Qt::Key_Shift, Pad::Any, 16},
    {Qt::Key_Control, Qt::Key_Control, Pad::Any, 17},
    {Qt::Key_Alt, Qt::Key_Alt, Pad::Any, 18},
    // Punctuation keys, by their unshifted and shifted characters on a US layout.
    {Qt::Key_Semicolon, Qt::Key_Semicolon, Pad::Main, 186},
    {Qt::Key_Colon, Qt::Key_Colon, Pad::Main, 186},
    {Qt::Key_Equal, Qt::Key_Equal, Pad::Main, vk::kPlus},
    {Qt::Key_Plus, Qt::Key_Plus, Pad::Main, vk::kPlus},
    {Qt::Key_Comma, Qt::Key_Comma, Pad::Main, 188},
    {Qt::Key_Less, Qt::Key_Less, Pad::Main, 188},
    {Qt::Key_Minus, Qt::Key_Minus, Pad::Main, vk::kMinus},
    {Qt::Key_Underscore, Qt::Key_Underscore, Pad::Main, vk::kMinus},
    {Qt::Key_Period, Qt::Key_Period, Pad::Main, 190},
    {Qt::Key_Greater, Qt::Key_Greater, Pad::Main, 190},
    {Qt::Key_Slash, Qt::Key_Slash, Pad::Main, vk::kSlash},
    {Qt::Key_Question, Qt::Key_Question, Pad::Main, vk::kSlash},
    {Qt::Key_QuoteLeft, Qt::Key_QuoteLeft, Pad::Main, 192},
    {Qt::Key_AsciiTilde, Qt::Key_AsciiTilde, Pad::Main, 192},
    {Qt::Key_BracketLeft, Qt::Key_BracketLeft, Pad::Main, 219},
    {Qt::Key_BraceLeft, Qt::Key_BraceLeft, Pad::Main, 219},
    {Qt::Key_Backslash, Qt::Key_Backslash, Pad::Main, 220},
    {Qt::Key_Bar, Qt::Key_Bar, Pad::Main, 220},
    {Qt::Key_BracketRight, Qt::Key_BracketRight, Pad::Main, 221},
    {Qt::Key_BraceRight, Qt::Key_BraceRight, Pad::Main, 221},
    {Qt::Key_Apostrophe, Qt::Key_Apostrophe, Pad::Main, 222},
    {Qt::Key_QuoteDbl, Qt::Key_QuoteDbl, Pad::Main, 222},
};

bool padMatches(Pad pad, bool keypad) {
    // Any ignores the flag. Main matches only keypad == false, and Keypad only keypad == true.
    return pad == Pad::Any || (pad == Pad::Keypad) == keypad;
}

} // namespace

int virtualKeyCode(int qtKey, bool keypad) {
    for (const Run& r : kRuns) {
        if (qtKey >= r.first && qtKey <= r.last && padMatches(r.pad, keypad))
            return r.code + (qtKey - r.first);
    }
    // Reached for keys the table lacks and for table keys from the wrong pad, such as a keypad
    // Semicolon.
    return 0;
}

int shiftState(Qt::KeyboardModifiers modifiers) {
    // Each modifier sets its own bit, so Ctrl+Shift gives 1 | 2 = 3 and all three give 7.
    int shift = 0;
    if (modifiers & Qt::ShiftModifier)
        shift |= vk::kShift;
    if (modifiers & Qt::ControlModifier)
        shift |= vk::kCtrl;
    if (modifiers & Qt::AltModifier)
        shift |= vk::kAlt;
    return shift;
}

} // namespace tunegrid
