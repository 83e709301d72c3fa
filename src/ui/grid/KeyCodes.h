#pragma once

#include <Qt>

namespace tunegrid {

// The key codes and held-key bits the keyboard handlers work in: the classic virtual-key
// numbering (letters are their upper-case character codes, the keypad digits 96 to 105, ...),
// and a shift state in which 1 is Shift, 2 Ctrl and 4 Alt.
namespace vk {
inline constexpr int kEnter = 13;
inline constexpr int kEscape = 27;
inline constexpr int kSpace = 32;
inline constexpr int kPageUp = 33;
inline constexpr int kPageDown = 34;
inline constexpr int kEnd = 35;
inline constexpr int kHome = 36;
inline constexpr int kLeft = 37;
inline constexpr int kUp = 38;
inline constexpr int kRight = 39;
inline constexpr int kDown = 40;
inline constexpr int kA = 65;
inline constexpr int kNumpad2 = 98;
inline constexpr int kNumpad4 = 100;
inline constexpr int kNumpad6 = 102;
inline constexpr int kNumpadAdd = 107;
inline constexpr int kNumpadSubtract = 109;
inline constexpr int kNumpadDivide = 111;
inline constexpr int kF3 = 114;
inline constexpr int kPlus = 187;  // the "+" key of the main keyboard ("=" and "+" on a US layout)
inline constexpr int kMinus = 189; // the "-" key of the main keyboard, "_" with Shift
inline constexpr int kSlash = 191; // the "/" key of the main keyboard, "?" with Shift

inline constexpr int kShift = 1;
inline constexpr int kCtrl = 2;
inline constexpr int kAlt = 4;
} // namespace vk

// The key code of a Qt key; `keypad` tells whether it came from the numeric keypad (Qt's
// keypad modifier). 0 for a key the table does not know.
int virtualKeyCode(int qtKey, bool keypad);

// The shift state of Qt's modifiers; the keypad and meta modifiers have no bit.
int shiftState(Qt::KeyboardModifiers modifiers);

} // namespace tunegrid
