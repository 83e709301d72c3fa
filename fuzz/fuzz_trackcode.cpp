// The keys of the main window and of the track-code window, on any grid the program can be in:
// a finished code names exactly the cell that its letter and row number point at, or none.
#include "FuzzCheck.h"
#include "core/GridState.h"
#include "ui/grid/KeyCodes.h"
#include "ui/grid/KeyControl.h"
#include "ui/grid/TrackCode.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <string>

using namespace tunegrid;

namespace {

struct Recorder : KeyTarget {
    int opened = -1;
    int calls = 0;
    void openTrackCode(int keyCode) override {
        opened = keyCode;
        ++calls;
    }
    void stopPlaying() override { ++calls; }
    void scrollPage(int) override { ++calls; }
    void openFind() override {
        findOpened = true;
        ++calls;
    }
    bool findOpened = false;
    void togglePause() override {
        transportTouched = true;
        ++calls;
    }
    void stepVolume(int) override {
        transportTouched = true;
        ++calls;
    }
    bool transportTouched = false;
};

// The cell a letter and typed digits name, worked out on the digits as text so that no row
// number is too long for it; -1 for none. Columns above 26 ("[") are never played.
int expectedCell(const GridState& grid, int column, const std::string& digits, int lastTrack) {
    size_t first = digits.find_first_not_of('0');
    const std::string significant = first == std::string::npos ? "" : digits.substr(first);
    if (significant.empty() || significant.size() > 3)
        return -1; // row 0, or beyond any 8-bit row count
    const int row = std::stoi(significant) - 1;
    if (row >= grid.Rows || column > 26 || column >= grid.Columns)
        return -1;
    const int cell = row + column * grid.Rows;
    return int(grid.CurrentColumn) * grid.Rows + cell <= lastTrack ? cell : -1;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    // A grid as the settings and the prompts allow it: a page of at most 255 cells and a view
    // whose every track has a 16-bit index.
    GridState grid;
    grid.Rows = in.ConsumeIntegralInRange<int>(1, 255);
    grid.Columns = in.ConsumeIntegralInRange<int>(1, 255 / grid.Rows);
    const int maxColumn = (GridState::kMaxTrackIndex - (grid.pageSize() - 1)) / grid.Rows;
    grid.CurrentColumn = qint16(
        in.ConsumeIntegralInRange<int>(0, std::min(maxColumn, GridState::kMaxCurrentColumn)));
    grid.FirstTrack = in.ConsumeIntegral<qint16>(); // stale until the code is entered
    const int lastTrack = in.ConsumeIntegralInRange<int>(0, GridState::kMaxTrackIndex);

    Recorder target;
    KeyControl keys(grid, target);
    const int keyCode = in.ConsumeIntegralInRange<int>(0, 0x1ff);
    const int shift = in.ConsumeIntegralInRange<int>(0, 7);
    const bool handled = keys.KeyDown(keyCode, shift);
    FUZZ_CHECK(handled == (target.calls == 1));
    FUZZ_CHECK(target.calls <= 1);
    // A key that names a column of the grid as it stands never opens the find box.
    if (target.findOpened)
        FUZZ_CHECK(keyCode < vk::kA || keyCode - vk::kA >= grid.Columns);
    // Nor do pause and the volume keys.
    if (target.transportTouched)
        FUZZ_CHECK(keyCode < vk::kA || keyCode - vk::kA >= grid.Columns);
    if (target.opened < 0)
        return 0;
    FUZZ_CHECK(target.opened - vk::kA >= 0 && target.opened - vk::kA < grid.Columns);
    // Past 26 columns the window shows the upper-case character of the key code, and that
    // character is the column it names ("[" is column 26; codes 97 on name A, B, ...).
    const int column = QChar(char16_t(target.opened)).toUpper().unicode() - vk::kA;

    TrackCode code(target.opened);
    std::string digits;
    TrackCode::Outcome outcome = TrackCode::Outcome::Open;
    while (outcome == TrackCode::Outcome::Open && in.remaining_bytes() > 0) {
        const int charCode = in.ConsumeIntegralInRange<int>(0, 0xffff);
        outcome = code.KeyPress(charCode);
        if (outcome == TrackCode::Outcome::Open && charCode >= '0' && charCode <= '9')
            digits += char(charCode);
    }
    if (outcome == TrackCode::Outcome::Cancelled) {
        FUZZ_CHECK(code.text().isEmpty());
        FUZZ_CHECK(code.cellToPlay(grid, lastTrack) == -1);
        return 0;
    }
    FUZZ_CHECK(code.text().size() == qsizetype(digits.size()) + 1);
    if (outcome != TrackCode::Outcome::Entered)
        return 0;
    const int cell = code.cellToPlay(grid, lastTrack);
    FUZZ_CHECK(grid.FirstTrack == int(grid.CurrentColumn) * grid.Rows);
    FUZZ_CHECK(cell == expectedCell(grid, column, digits, lastTrack));
    FUZZ_CHECK(cell == -1 || grid.isOnPage(cell));
    return 0;
}
