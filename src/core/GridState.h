#pragma once

#include <QtGlobal>

namespace tunegrid {

// The grid's state, in the fixed widths the model uses. The cell <-> track arithmetic lives here
// so that its overflow rules sit in one place.
//
// Cells are numbered down each column first: cell k lies in row k mod Rows and page column
// k div Rows, and shows track FirstTrack + k.
struct GridState {
    static constexpr int kMaxPageSize = 255;     // the page size is an 8-bit quantity
    static constexpr int kMaxTrackIndex = 32767; // track indices are 16-bit signed
    static constexpr int kMaxCurrentColumn = 255;
    static constexpr int kCdFrames = 6; // the turning CD's pictures, CdFrame 0 to 5

    quint8 Rows = 0;    // 0 until the settings have been read once
    quint8 Columns = 0; // 0 until the settings have been read once
    qint16 CurrentColumn = 0;
    qint16 FirstTrack = 0;
    qint16 SelectedCell = 0;
    qint16 PlayingCell = 0;
    bool AmpGraphic = true;
    quint8 LedLast = 24;
    quint8 LedPhase = 0;
    quint8 CdFrame = 0;

    int pageSize() const { return int(Rows) * int(Columns); }
    int rowOfCell(int cell) const { return Rows ? cell % Rows : 0; }
    int pageColumnOfCell(int cell) const { return Rows ? cell / Rows : 0; }
    int cellAt(int row, int pageColumn) const { return row + pageColumn * Rows; }
    bool isOnPage(int cell) const { return cell >= 0 && cell < pageSize(); }

    // The track on cell 0 of the page the view shows. FirstTrack names it only once synced: it
    // may still name the page last read.
    int firstTrackOnPage() const { return int(CurrentColumn) * int(Rows); }
    // Makes FirstTrack name the track of cell 0 of the current view.
    void syncFirstTrack() { FirstTrack = qint16(firstTrackOnPage()); }
    int trackOfCell(int cell) const { return int(FirstTrack) + cell; }
    // The page-relative cell that shows `track` in the current view; may lie off the page.
    int cellOfTrack(int track) const { return track - int(FirstTrack); }

    // Whether the view may move one table column to the right: CurrentColumn stays within 8 bits
    // and every track of the new page keeps a 16-bit index.
    bool canScrollRight() const {
        const int next = int(CurrentColumn) + 1;
        return next <= kMaxCurrentColumn && next * int(Rows) + pageSize() - 1 <= kMaxTrackIndex;
    }
    // The last track that some page of this grid shows (the view scrolls no further).
    int lastReachableTrack() const {
        if (!Rows)
            return -1;
        const int column =
            qMin(kMaxCurrentColumn, qMax(0, (kMaxTrackIndex - pageSize() + 1) / int(Rows)));
        return qMin(kMaxTrackIndex, column * int(Rows) + pageSize() - 1);
    }
};

} // namespace tunegrid
