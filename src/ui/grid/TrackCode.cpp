#include "ui/grid/TrackCode.h"

#include "ui/grid/KeyCodes.h"

namespace tunegrid {

namespace {

constexpr int kMaxColumn = 26; // "[" follows "Z" and still names a column
constexpr int kMaxRowNumber = 32767;

// The row number of the digits, counted from 1; 0 when there are none, -1 when it lies beyond
// the 16-bit range, however many digits that takes.
int rowNumber(QStringView digits) {
    while (!digits.isEmpty() && digits.front() == u'0')
        digits = digits.mid(1);
    if (digits.size() > 5)
        return -1;
    int n = 0;
    for (QChar c : digits)
        n = n * 10 + (c.unicode() - u'0');
    return n <= kMaxRowNumber ? n : -1;
}

} // namespace

TrackCode::TrackCode(int keyCode) : text_(QChar(char16_t(keyCode)).toUpper()) {}

TrackCode::Outcome TrackCode::KeyPress(int charCode) {
    if (charCode == vk::kEnter)
        return Outcome::Entered;
    if (charCode == vk::kEscape) {
        text_.clear();
        return Outcome::Cancelled;
    }
    if (charCode >= '0' && charCode <= '9')
        text_.append(QChar(char16_t(charCode)));
    return Outcome::Open;
}

int TrackCode::cellToPlay(GridState& grid, int lastTrackIndex) const {
    grid.syncFirstTrack();
    if (text_.isEmpty())
        return -1;
    const int column = text_.front().unicode() - vk::kA;
    if (column > kMaxColumn || column < 0)
        return -1;
    const int number = rowNumber(QStringView(text_).mid(1));
    if (number < 0)
        return -1;
    const int row = number - 1;
    const int cell = grid.cellAt(row, column);
    if (grid.trackOfCell(cell) > lastTrackIndex || row < 0 || row > int(grid.Rows) - 1)
        return -1;
    // The cell handler is only ever given a cell of the page.
    return grid.isOnPage(cell) ? cell : -1;
}

} // namespace tunegrid
