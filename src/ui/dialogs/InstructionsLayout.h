#pragma once

#include "ui/common/Fonts.h"
#include "ui/common/Palette.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace tunegrid::instructions {

// Everything the instructions window shows, in twips from the window's top left.

inline constexpr int kClientWidth = 9135;
inline constexpr int kClientHeight = 6990;

struct TwipRect {
    int left = 0;
    int top = 0;
    int width = 0;  // 0: as wide as the text on one line
    int height = 0; // 0: as high as the text needs
};

struct FontDef {
    Face face = Face::Sans;
    double points = 8.25;
    bool bold = false;
};

struct LabelDef {
    QString name;
    TwipRect rect;
    QString text;
    std::optional<std::uint32_t> background; // nullopt: transparent
    std::uint32_t textColour = colours::kBlack;
    bool bordered = false;
    bool centred = false;
    FontDef font;
};

enum class Picture { Icon, TitleBarButtons, ScrollFirst, ScrollRight, ScrollLeft, Amplifier };

struct PictureDef {
    QString name;
    TwipRect rect;
    Picture picture;
};

struct LineDef {
    int x1, y1, x2, y2;
    bool dotAtStart; // the dot sits on the end that lies on the mock-up
};

// The mock-up of the main window, lowest first.
std::vector<LabelDef> mockupLabels();
std::vector<PictureDef> mockupPictures();
// The mock-up of the track-code window, sized to its text.
LabelDef trackCodeLabel();
// Instruction texts and the key table.
std::vector<LabelDef> instructionTexts();
LabelDef keyTable();

inline constexpr TwipRect kCdRect{5730, 3120, 540, 480};
inline constexpr TwipRect kAmpRect{2010, 5040, 4860, 915};
inline constexpr TwipRect kLedBarRect{2010, 4785, 4860, 285};
inline constexpr TwipRect kCloseButtonRect{7875, 6465, 1215, 495};
inline constexpr int kDotWidth = 165; // a dot is a circle as wide as its 165 x 210 box

// The LED at index i, in the LED bar's own coordinates.
TwipRect ledRect(int i);

// Pointer lines in window coordinates, and the part of one drawn again inside the LED bar.
std::vector<LineDef> pointerLines();
LineDef ledBarPointerSegment();

} // namespace tunegrid::instructions
