#pragma once

#include <QPoint>
#include <QString>

#include <optional>

namespace tunegrid {

// The plain rules behind the Options menu and the grid labels.
namespace gridoptions {

inline constexpr int kRowsPrompt = 0;
inline constexpr int kColumnsPrompt = 1;
inline constexpr int kMaxPromptColumns = 26;

QString promptText(int index);

// The outcome of one rebuild's answer: the new Rows and Columns, or a refusal that keeps the old
// pair and says why.
struct Outcome {
    int rows = 0;
    int columns = 0;
    bool refused = false;
    QString message;
};

// Applies a prompt answer (empty when cancelled) for `index` (rows, columns, or any other value
// for no prompt), then the defaults and the column cap; a page of more than 255 cells is refused.
Outcome applyAnswer(int index, const QString& answer, int rows, int columns);

// Row label i: the digits of i + 1, each followed by one blank ("1 0 " for label 9).
// Label 0 keeps its design caption "1".
QString rowLabelCaption(int i);
// Column label i: the character of code 65 + i ("A", "B" ... "Z", then "[" ...).
QString columnLabelCaption(int i);

// The prompt's top-left corner in twips: the window's edges rounded to whole twips, plus 600
// across and 90 down. Empty when an edge or the sum leaves the 16-bit range (the caller then
// centres the prompt on the window).
std::optional<QPoint> promptPosition(double windowLeft, double windowTop);

} // namespace gridoptions
} // namespace tunegrid
