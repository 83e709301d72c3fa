/*
 * Describes the Instructions window's contents in twips as plain data: labels, pictures, pointer
 * lines and LED boxes. The mock-up of the main window is built from bordered labels: the body,
 * title bar, menu bar, three scroll bars, column and row headers, and a 3 by 10 grid of cells.
 * Pictures, the track code, the explanatory texts and the key table follow. Every position and
 * size here is in twips; nothing is converted to pixels in these functions.
 */
#include "ui/dialogs/InstructionsLayout.h"

namespace tunegrid::instructions {

namespace {

// The grid's columns start 1440 twips apart, 15 more than a cell's width, and its rows 315 apart,
// 15 more than a row's height. That leaves a 15-twip gap between neighbouring cells.
constexpr int kMockupLeft = 2010;
constexpr int kMockupWidth = 4845;
constexpr int kColumnLefts[] = {2430, 3870, 5310};
constexpr int kCellWidth = 1425;
constexpr int kRowTop = 1635;
constexpr int kRowPitch = 315;
constexpr int kRowHeight = 300;
constexpr int kMockupRows = 10;

// Each font is given as a face, a point size and a bold flag. The instructions' own texts use an
// 8.25-point sans font, and the mock-up uses smaller serif ones.
const FontDef kWindowFont{Face::Sans, 8.25, false};
const FontDef kMockupSmall{Face::Serif, 6, false};
const FontDef kMockupSmallBold{Face::Serif, 6, true};
const FontDef kMockupMenu{Face::Serif, 6.75, false};
const FontDef kMockupCaption{Face::Serif, 6.75, true};

// Makes a bordered, left-aligned label with black text on a solid background.
LabelDef bordered(QString name, TwipRect rect, std::uint32_t back, QString text = QString(),
                  FontDef font = kMockupSmall) {
    return LabelDef{std::move(name), rect, std::move(text), back,
                    colours::kBlack, true, false,           font};
}

// Makes a label with no background and no border. Its text colour can be changed, as the title
// bar's caption does.
LabelDef transparent(QString name, TwipRect rect, QString text, FontDef font,
                     std::uint32_t colour = colours::kBlack) {
    return LabelDef{std::move(name), rect,  std::move(text), std::nullopt,
                    colour,          false, false,           font};
}

} // namespace

std::vector<LabelDef> mockupLabels() {
    std::vector<LabelDef> labels;
    // The body spans 1200 to 5130. The title bar (945 to 1215) overlaps its top by 15 twips, and
    // the menu bar (1215 to 1485) lies inside it.
    labels.push_back(bordered(QStringLiteral("mockupBody"), {kMockupLeft, 1200, kMockupWidth, 3930},
                              colours::kWindow));
    labels.push_back(bordered(QStringLiteral("mockupTitleBar"),
                              {kMockupLeft, 945, kMockupWidth, 270}, colours::kSysDesktop));
    labels.push_back(transparent(QStringLiteral("mockupCaption"), {2355, 990, 0, 0},
                                 QStringLiteral("Tunegrid: Tracks 1 To 33"), kMockupCaption,
                                 colours::kSysHighlightText));
    labels.push_back(bordered(QStringLiteral("mockupMenuBar"),
                              {kMockupLeft, 1215, kMockupWidth, 270}, colours::kWindow));
    labels.push_back(transparent(
        QStringLiteral("mockupMenu"), {2100, 1260, 0, 0},
        QStringLiteral("Cued Tracks   Clear Cue   Stop Playing                                "
                       "       Options   Help   Exit"),
        kMockupMenu));
    // Two scroll bars stand at the left (2010 and 2145) and one at the right from 6720, ending at
    // 6855, the mock-up's right edge. All three run from the menu bar's bottom at 1485 to the
    // body's bottom at 5130, and they share one object name.
    for (int left : {2010, 2145, 6720})
        labels.push_back(
            bordered(QStringLiteral("mockupScrollBar"), {left, 1485, 135, 3645}, colours::kWindow));

    const QString letters[] = {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")};
    for (int c = 0; c < 3; ++c) {
        // The headers fill the 150 twips between the menu bar's bottom at 1485 and the first row
        // at 1635.
        LabelDef col =
            bordered(QStringLiteral("lblCols%1").arg(c), {kColumnLefts[c], 1485, kCellWidth, 150},
                     colours::kLabelBack, letters[c], kMockupSmallBold);
        col.textColour = colours::kLabelText;
        col.centred = true;
        labels.push_back(col);
    }
    // The row headers run from 2280 to 2415, 15 twips left of the first column at 2430. Row r
    // starts at 1635 + 315r, so the tenth row (r = 9) spans 4470 to 4770.
    for (int r = 0; r < kMockupRows; ++r) {
        const QString number = r + 1 < 10 ? QString::number(r + 1) : QStringLiteral("1 0");
        LabelDef row =
            bordered(QStringLiteral("lblRows%1").arg(r),
                     {2280, kRowTop + kRowPitch * r, 135, kRowHeight}, colours::kLabelBack, number);
        row.textColour = colours::kLabelText;
        labels.push_back(row);
    }
    for (int c = 0; c < 3; ++c) {
        // The cells are named in column order: cell (c, r) gets c*10 + r. The highlighted cell,
        // column B row 5, is therefore Label3_14.
        for (int r = 0; r < kMockupRows; ++r) {
            const bool highlighted = c == 1 && r == 4;
            labels.push_back(bordered(
                QStringLiteral("Label3_%1").arg(c * kMockupRows + r),
                {kColumnLefts[c], kRowTop + kRowPitch * r, kCellWidth, kRowHeight},
                highlighted ? colours::kHighlight : colours::kCell, QStringLiteral("Tunegrid")));
        }
    }
    return labels;
}

std::vector<PictureDef> mockupPictures() {
    // ScrollFirst and ScrollLeft sit at 2010 and 2130, over the two left scroll bars, and
    // ScrollRight sits at 6720, over the right one. All three are at the same height, 3105.
    return {
        {QStringLiteral("Image1_0"), {2055, 945, 255, 255}, Picture::Icon},
        {QStringLiteral("Image1_1"), {6195, 975, 630, 210}, Picture::TitleBarButtons},
        {QStringLiteral("Image1_2"), {2010, 3105, 120, 180}, Picture::ScrollFirst},
        {QStringLiteral("Image1_4"), {2130, 3105, 120, 180}, Picture::ScrollLeft},
        {QStringLiteral("Image1_3"), {6720, 3105, 120, 180}, Picture::ScrollRight},
        {QStringLiteral("imgAmp"), kAmpRect, Picture::Amplifier},
    };
}

LabelDef trackCodeLabel() {
    LabelDef label{QStringLiteral("lblTrackLED"),
                   {7965, 990, 0, 0},
                   QStringLiteral("C10"),
                   colours::kTrackCodeBack,
                   colours::kTrackCodeText,
                   true,
                   false,
                   FontDef{Face::Sans, 9.75, true}};
    return label;
}

std::vector<LabelDef> instructionTexts() {
    struct Row {
        int left, top, width;
        const char* text;
    };
    // The left column of texts starts at 90 and is at most 1815 wide, so it ends before the
    // mock-up at 2010. The full-width texts (6255) sit above the title bar or below the body's
    // bottom at 5130. The right column starts at 6990, past the mock-up's right edge at 6855.
    static const Row rows[] = {
        {90, 120, 6255, "'Tunegrid' is meant to be simple and fast to use."},
        {90, 375, 6255,
         "It has a default grid of 10 Rows by 3 Columns, but this can be changed in the Options "
         "menu."},
        {90, 900, 1725,
         "Stop file playng with the first menu item.  Extra cued tracks are added to a play "
         "list"},
        {90, 1830, 1755, "Left clicking on any item will start it playing"},
        {90, 2595, 1815,
         "Middle clicking, or Left clicking with the Control key on any item will call up the "
         "Delete option"},
        {90, 3840, 1725, "Right clicking on any item will call up the 'Track Entry Editor'"},
        {90, 4785, 1725, "Clicking left and right control bars scrolls through file list pages"},
        {90, 5940, 6255,
         "The title bar at the top of the form gives your location within the pages of tracks."},
        {90, 6225, 6255, "Any clicked on music box will be highlighted in red"},
        {90, 6555, 5835,
         "'Tunegrid' is designed to be fully resizable.  The program uses the built in Windows "
         "multi media driver and so should play most music file types."},
        {6990, 330, 1830,
         "Pressing the letter of any column allows the user to select tracks with the keyboard"},
        {6990, 1830, 1830, "The track currently being played is denoted by a spinning CD!"},
    };
    std::vector<LabelDef> texts;
    int n = 0;
    // The labels are numbered in the table's order, lblInstruction0 to lblInstruction11, and each
    // gets a height of 0.
    for (const Row& row : rows) {
        texts.push_back(transparent(QStringLiteral("lblInstruction%1").arg(n++),
                                    {row.left, row.top, row.width, 0},
                                    QString::fromLatin1(row.text), kWindowFont));
    }
    return texts;
}

// A bordered 2025-twip square below the right-hand texts, left-aligned, with one line per key.
LabelDef keyTable() {
    return LabelDef{QStringLiteral("lblKeys"),
                    {7020, 4260, 2025, 2025},
                    QStringLiteral("PageDown or Numpad4  Key -> Scroll Left\n"
                                   "PageUp or Numpad6  Key        -> Scroll Right\n"
                                   "End or Home or Numpad2 Key -> Scroll Full Left\n"
                                   "Escape Key -> Stop Playing"),
                    colours::kKeyTableBack,
                    colours::kBlack,
                    true,
                    false,
                    FontDef{Face::Serif, 8.25, false}};
}

// LEDs 0 to 23 step 195 twips from 60, so LED 23 lands at 4545. Every larger index is placed at
// 4725, 180 twips further on, where the step would give 4740. Each box is 90 wide and 195 tall.
TwipRect ledRect(int i) {
    return {i < 24 ? 60 + 195 * i : 4725, 75, 90, 195};
}

// Each line is x1, y1, x2, y2 and a flag. The three clicking lines share the end point 4530, 3120,
// which lies inside the highlighted cell (3870 to 5295 across, 2895 to 3195 down). The two
// control-bar lines share their start point.
std::vector<LineDef> pointerLines() {
    return {
        {600, 720, 4605, 1335, false},   // default grid, Options menu
        {1170, 1200, 2010, 1380, false}, // stopping and cued tracks, first menu item
        {1605, 2070, 4530, 3120, false}, // left clicking
        {1605, 3285, 4530, 3120, false}, // middle or Ctrl clicking
        {1605, 4350, 4530, 3120, false}, // right clicking
        {1650, 5265, 2055, 4695, false}, // control bars, the left ones
        {1650, 5265, 6780, 4650, false}, // control bars, the right one
        {6300, 1575, 7815, 1140, true},  // column letter "C"
        {6180, 3390, 7815, 2460, true},  // the spinning CD
    };
}

LineDef ledBarPointerSegment() {
    return {0, 435, 5130, -180, false};
}

} // namespace tunegrid::instructions
