/*
 * Holds the Options menu's plain rules: the prompt wording, how a rows or columns answer becomes a
 * new grid size, the row and column label captions, and where the prompt goes. applyAnswer() runs
 * the parsed answer through the defaults, then the column cap, then the page-size limit. On
 * refusal it returns the old pair with a message.
 */
#include "ui/grid/GridOptions.h"

#include "core/GridState.h"
#include "core/LeadingNumber.h"

#include <QChar>

#include <cmath>
#include <limits>

namespace tunegrid::gridoptions {

namespace {

// The answer as a whole number; anything below 0 counts like no number at all, and anything huge
// is kept large enough to be refused without overflowing.
int wholeAnswer(const QString& answer) {
    const double r = roundHalfEven(LeadingNumber(answer));
    if (std::isnan(r) || r < 0)
        return 0;
    // A row answer capped at 100000 by 26 columns makes 2600000 cells. That stays well inside int
    // and is still refused.
    return r > 100000 ? 100000 : int(r);
}

bool fits16(double v) {
    return v >= std::numeric_limits<qint16>::min() && v <= std::numeric_limits<qint16>::max();
}

} // namespace

QString promptText(int index) {
    return index == kRowsPrompt ? QStringLiteral("How many Rows do you wish to have (1-255)")
                                : QStringLiteral("How many Columns do you wish to have (1-26)");
}

Outcome applyAnswer(int index, const QString& answer, int rows, int columns) {
    Outcome out{rows, columns, false, {}};
    if (index == kRowsPrompt)
        out.rows = wholeAnswer(answer);
    else if (index == kColumnsPrompt)
        out.columns = wholeAnswer(answer);

    // Any answer below 1 (0, negative, or no number) takes the default of 10 rows or 3 columns.
    // The defaults also replace an old value below 1.
    if (out.rows < 1)
        out.rows = 10;
    if (out.columns < 1)
        out.columns = 3;
    if (out.columns > kMaxPromptColumns)
        out.columns = kMaxPromptColumns;

    const int cells = out.rows * out.columns;
    // Example: 20 rows by 26 columns make 520 cells. Past kMaxPageSize, the message names the
    // rejected pair, and the caller's rows and columns come back with refused set.
    if (cells > GridState::kMaxPageSize) {
        out.message = QStringLiteral("A page can show at most %1 cells: %2 rows by %3 columns "
                                     "would make %4.\nThe grid keeps %5 rows by %6 columns.")
                          .arg(GridState::kMaxPageSize)
                          .arg(out.rows)
                          .arg(out.columns)
                          .arg(cells)
                          .arg(rows)
                          .arg(columns);
        out.rows = rows;
        out.columns = columns;
        out.refused = true;
    }
    return out;
}

QString rowLabelCaption(int i) {
    if (i == 0)
        return QStringLiteral("1");
    QString caption;
    // For i = 9 the number 10 yields "1 0 ". Only label 0 goes without the trailing blank.
    for (const QChar digit : QString::number(i + 1)) {
        caption += digit;
        caption += QLatin1Char(' ');
    }
    return caption;
}

QString columnLabelCaption(int i) {
    const int code = 65 + i;
    // Past the 8-bit character table there is no character left; the column's number serves.
    if (code > 255)
        return QString::number(i + 1);
    return QString(QChar(char16_t(code)));
}

std::optional<QPoint> promptPosition(double windowLeft, double windowTop) {
    const double left = roundHalfEven(windowLeft);
    const double top = roundHalfEven(windowTop);
    // The sums are checked as well: a left edge of 32200 fits 16 bits, but 32200 + 600 does not,
    // so the caller gets nothing.
    if (!fits16(left) || !fits16(top) || !fits16(left + 600) || !fits16(top + 90))
        return std::nullopt;
    return QPoint(int(left) + 600, int(top) + 90);
}

} // namespace tunegrid::gridoptions
