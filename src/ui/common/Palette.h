#pragma once

#include <QColor>

#include <cstdint>

class QWidget;

namespace tunegrid {

// Colours are written the way the window system writes them: 0x00BBGGRR. A value with the top
// bit set names a colour of the window system instead of a fixed one.
namespace colours {

// Every fixed colour the windows are drawn in, each written once.
inline constexpr std::uint32_t kBlack = 0x00000000;
inline constexpr std::uint32_t kNavy = 0x00800000; // palette colour 1
inline constexpr std::uint32_t kWhite = 0x00FFFFFF;
inline constexpr std::uint32_t kDarkRed = 0x00000080;  // palette colour 4
inline constexpr std::uint32_t kLightRed = 0x000000FF; // palette colour 12
inline constexpr std::uint32_t kGreen = 0x00008000;
inline constexpr std::uint32_t kLightGreen = 0x0000FF00;
inline constexpr std::uint32_t kDarkGrey = 0x00404040;
inline constexpr std::uint32_t kGrey = 0x00808080;
inline constexpr std::uint32_t kSilver = 0x00C0C0C0;
inline constexpr std::uint32_t kTan = 0x005888C0;
inline constexpr std::uint32_t kStraw = 0x0050E0E8;
inline constexpr std::uint32_t kLightYellow = 0x0080FFFF;
inline constexpr std::uint32_t kPaleYellow = 0x00C0FFFF;
inline constexpr std::uint32_t kAmber = 0x0000BFFF;

// Colours of the window system.
inline constexpr std::uint32_t kSysDesktop = 0x80000001u;
inline constexpr std::uint32_t kSysHighlightText = 0x8000000Eu;

// What each is used for.
inline constexpr std::uint32_t kWindow = kTan;  // the main window, its dialogs, the mock-up of it
inline constexpr std::uint32_t kCell = kSilver; // track cells, the cue list, text boxes
inline constexpr std::uint32_t kHighlight = kLightRed; // the selected cell
// A queued track's places, in a cell's corner: reads on the grey and on the selected red alike.
inline constexpr std::uint32_t kCueBadgeBack = kNavy;
inline constexpr std::uint32_t kCueBadgeText = kWhite;
inline constexpr std::uint32_t kLabelBack = kGreen; // row and column labels
inline constexpr std::uint32_t kLabelText = kStraw;
inline constexpr std::uint32_t kLedDark = kDarkRed;
inline constexpr std::uint32_t kLedLit = kLightRed;
inline constexpr std::uint32_t kFrameBack = kGrey; // the LED bar
inline constexpr std::uint32_t kFrameCaption = kSilver;
inline constexpr std::uint32_t kFrameShadow = kDarkGrey;
inline constexpr std::uint32_t kTrackCodeBack = kBlack;
inline constexpr std::uint32_t kTrackCodeText = kLightGreen;
inline constexpr std::uint32_t kInstructionsBack = kPaleYellow;
inline constexpr std::uint32_t kKeyTableBack = kLightYellow;
// The last seconds of the playing track, blinking on its cell and the name plate: a hue neither
// the grey cell, the red selection nor the dark plate has, on which black text reads at nearly
// 13:1 (the cells' captions are black already).
inline constexpr std::uint32_t kWarning = kAmber;
inline constexpr std::uint32_t kWarningText = kBlack;

} // namespace colours

QColor colourOf(std::uint32_t bgr);

// Gives a plain widget a solid background of the given colour.
void setBackground(QWidget* w, std::uint32_t bgr);

} // namespace tunegrid
