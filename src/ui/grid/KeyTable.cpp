/*
 * Holds one table of every key binding per place, plus the lookups and reader text built from it.
 * findKey walks the table in order and returns the first row whose place matches, whose needed
 * held keys are all held and whose key list or code range takes the code. It skips the main
 * window's column-letter row, since that rule runs before the table. keysText, keyName and
 * placeText turn rows into the text of a shortcuts list, so row order counts both for lookup
 * (first match wins) and for display.
 */
#include "ui/grid/KeyTable.h"

#include "playback/Transport.h"
#include "ui/grid/KeyCodes.h"
#include "ui/grid/PreListenControl.h"

#include <QStringList>

namespace tunegrid {

namespace {

using P = KeyPlace;
using A = KeyAction;

// The lines below name these steps in words.
static_assert(Transport::kVolumeStep == 5, "the volume keys' lines say a notch is 5 %");
// These asserts tie the "5 %" and "10 s" in the descriptions below to the constants: if either
// constant changes, the build fails until the text is brought along.
static_assert(PreListenControl::kJumpMs == 10000, "the pre-listen keys' lines say 10 s");

// The order within a place is the order a reader meets the keys; within the find box the line
// that needs Shift comes before the same key without it, as findKey takes the first that fits.
constexpr KeyBinding kTable[] = {
    {P::MainWindow,
     A::OpenTrackCode,
     {vk::kA},
     vk::kA + 25,
     0,
     "A, B, C\u2026",
     "Opens the track-code window on that column: type the row number, then Enter"},
    {P::MainWindow,
     A::StopPlaying,
     {vk::kEscape},
     0,
     0,
     nullptr,
     "Stops the playing track; the next queued track starts"},
    {P::MainWindow,
     A::ScrollLeft,
     {vk::kPageDown, vk::kNumpad4},
     0,
     0,
     nullptr,
     "Scrolls the grid one column left"},
    {P::MainWindow,
     A::ScrollRight,
     {vk::kPageUp, vk::kNumpad6},
     0,
     0,
     nullptr,
     "Scrolls the grid one column right"},
    {P::MainWindow,
     A::ScrollFullLeft,
     {vk::kHome, vk::kEnd, vk::kNumpad2},
     0,
     0,
     nullptr,
     "Scrolls the grid back to its first column"},
    {P::MainWindow,
     A::OpenFind,
     {vk::kF3, vk::kSlash, vk::kNumpadDivide},
     0,
     0,
     nullptr,
     "Opens the find box"},
    {P::MainWindow,
     A::TogglePause,
     {vk::kSpace},
     0,
     0,
     nullptr,
     "Pauses the playing track, or resumes the paused one"},
    {P::MainWindow,
     A::VolumeUp,
     {vk::kPlus, vk::kNumpadAdd},
     0,
     0,
     nullptr,
     "Turns the volume up a notch (5 %)"},
    {P::MainWindow,
     A::VolumeDown,
     {vk::kMinus, vk::kNumpadSubtract},
     0,
     0,
     nullptr,
     "Turns the volume down a notch (5 %)"},

    {P::FindBox,
     A::FindChoose,
     {vk::kUp, vk::kDown},
     0,
     0,
     nullptr,
     "Chooses the found track above or below"},
    {P::FindBox,
     A::FindPreListen,
     {vk::kEnter},
     0,
     vk::kShift,
     nullptr,
     "Pre-listens to the chosen track; again stops it"},
    {P::FindBox,
     A::FindPlay,
     {vk::kEnter},
     0,
     0,
     nullptr,
     "Plays the chosen track (queues it while another plays) and shows its page"},
    {P::FindBox, A::FindClose, {vk::kEscape}, 0, 0, nullptr, "Closes the find box"},

    {P::CueList,
     A::CuePreListen,
     {vk::kEnter},
     0,
     vk::kShift,
     nullptr,
     "Pre-listens to the chosen line; again stops it"},

    {P::PreListen,
     A::PreListenBack,
     {vk::kLeft},
     0,
     0,
     nullptr,
     "Moves the pre-listen 10 s back, not before the track's start"},
    {P::PreListen,
     A::PreListenForward,
     {vk::kRight},
     0,
     0,
     nullptr,
     "Moves the pre-listen 10 s forward; past the track's end it stops"},
    {P::PreListen, A::PreListenStop, {vk::kEscape}, 0, 0, nullptr, "Stops the pre-listen"},

    // Typed characters: a digit of either keyboard types its character.
    {P::TrackCode, A::CodeDigit, {'0'}, '9', 0, "0 to 9", "Adds a digit to the row number"},
    {P::TrackCode,
     A::CodeEnter,
     {vk::kEnter},
     0,
     0,
     nullptr,
     "Plays the track the code names (queues it while another plays)"},
    {P::TrackCode,
     A::CodeCancel,
     {vk::kEscape},
     0,
     0,
     nullptr,
     "Closes the window without playing"},

    {P::Editor, A::EditorPressButton, {vk::kEnter}, 0, 0, nullptr, "Presses the focused button"},
};

// A row with `through` set takes the inclusive run from keys[0] to `through`, for example the 26
// codes vk::kA to vk::kA + 25, or '0' to '9'; its other key slots are then ignored.
bool takes(const KeyBinding& b, int keyCode) {
    if (b.through != 0)
        return keyCode >= b.keys[0] && keyCode <= b.through;
    // Slots holding 0 are padding, so a code of 0 never matches a list row.
    for (int k : b.keys)
        if (k != 0 && k == keyCode)
            return true;
    return false;
}

// Builds the held-key prefix in a fixed order whatever the bits' order: Ctrl and Shift held gives
// "Ctrl+Shift+"; no bits give an empty string.
QString held(int shift) {
    QString text;
    if (shift & vk::kCtrl)
        text += QStringLiteral("Ctrl+");
    if (shift & vk::kAlt)
        text += QStringLiteral("Alt+");
    if (shift & vk::kShift)
        text += QStringLiteral("Shift+");
    return text;
}

} // namespace

// The span views the static array, so it and the rows stay valid for the program's whole run.
std::span<const KeyBinding> keyTable() {
    return kTable;
}

// The returned pointer is into the static table; null means no row of that place takes the key.
const KeyBinding* findKey(KeyPlace place, int keyCode, int shift) {
    for (const KeyBinding& b : kTable) {
        // (b.shift & ~shift) == 0 means every held key the row needs is held, while extra ones are
        // ignored. In the find box, Enter with Shift reaches the Shift+Enter pre-listen row first,
        // as does Ctrl+Shift+Enter; plain Enter fails that row's test and falls through to the
        // play row.
        if (b.place == place && b.action != KeyAction::OpenTrackCode && (b.shift & ~shift) == 0 &&
            takes(b, keyCode))
            return &b;
    }
    return nullptr;
}

// Three cases, tried in order: a written name, then a code run, then the list of single keys.
QString keysText(const KeyBinding& binding) {
    // A written name wins even over a run: the digit row shows "0 to 9" and the letter row "A, B,
    // C…", with the held-key prefix put once in front.
    if (binding.keysText)
        return held(binding.shift) + QString::fromUtf8(binding.keysText);
    // A run without a written name reads "X to Y" from the two codes' names, with the prefix once
    // in front.
    if (binding.through != 0)
        return held(binding.shift) +
               QStringLiteral("%1 to %2").arg(keyName(binding.keys[0]), keyName(binding.through));
    // Each listed key gets its own prefix, so a Shift row of two keys reads "Shift+X, Shift+Y";
    // padding zeros are left out.
    QStringList names;
    for (int k : binding.keys)
        if (k != 0)
            names << held(binding.shift) + keyName(k);
    return names.join(QStringLiteral(", "));
}

// Named keys come first, so vk codes that fall inside the numeric ranges below still get their
// names.
QString keyName(int keyCode) {
    switch (keyCode) {
    case vk::kEnter:
        return QStringLiteral("Enter");
    case vk::kEscape:
        return QStringLiteral("Escape");
    case vk::kSpace:
        return QStringLiteral("Space");
    case vk::kPageUp:
        return QStringLiteral("Page Up");
    case vk::kPageDown:
        return QStringLiteral("Page Down");
    case vk::kEnd:
        return QStringLiteral("End");
    case vk::kHome:
        return QStringLiteral("Home");
    case vk::kLeft:
        return QStringLiteral("Left");
    case vk::kUp:
        return QStringLiteral("Up");
    case vk::kRight:
        return QStringLiteral("Right");
    case vk::kDown:
        return QStringLiteral("Down");
    case vk::kNumpadAdd:
        return QStringLiteral("Keypad +");
    case vk::kNumpadSubtract:
        return QStringLiteral("Keypad -");
    case vk::kNumpadDivide:
        return QStringLiteral("Keypad /");
    case vk::kPlus:
        return QStringLiteral("+");
    case vk::kMinus:
        return QStringLiteral("-");
    case vk::kSlash:
        return QStringLiteral("/");
    default:
        break;
    }
    // Digits and the 26 letter codes are shown as the single character whose code they are.
    if ((keyCode >= '0' && keyCode <= '9') || (keyCode >= vk::kA && keyCode <= vk::kA + 25))
        return QString(QChar(char16_t(keyCode)));
    constexpr int kNumpad0 = 96, kF1 = 112, kF24 = 135;
    // The keypad digits are the ten codes from kNumpad0: 96 gives "Keypad 0" and 100 gives "Keypad
    // 4".
    if (keyCode >= kNumpad0 && keyCode <= kNumpad0 + 9)
        return QStringLiteral("Keypad %1").arg(keyCode - kNumpad0);
    // F1 to F24 are codes 112 to 135: 114 - 112 + 1 gives "F3".
    if (keyCode >= kF1 && keyCode <= kF24)
        return QStringLiteral("F%1").arg(keyCode - kF1 + 1);
    // Any other code is shown as its decimal number, so no code yields an empty name.
    return QString::number(keyCode);
}

QString placeText(KeyPlace place) {
    switch (place) {
    case KeyPlace::MainWindow:
        return QStringLiteral("Main window");
    case KeyPlace::FindBox:
        return QStringLiteral("Find box");
    case KeyPlace::CueList:
        return QStringLiteral("Cue list (View Cue)");
    case KeyPlace::PreListen:
        return QStringLiteral("Pre-listen, while it sounds, in the window that started it");
    case KeyPlace::TrackCode:
        return QStringLiteral("Track-code window");
    case KeyPlace::Editor:
        return QStringLiteral("Track editor");
    }
    // Reached only for a value outside the enum's listed places; the heading is then empty.
    return QString();
}

} // namespace tunegrid
