/*
 * Unit tests for the grid model: a fresh Model's defaults, the caption a cell shows for a track
 * entry, the arithmetic between cells, rows, page columns and tracks, the page bounds, the limit
 * on scrolling right, and how the track table grows as the view moves. Each data-driven test pairs
 * a `_data` function, whose rows QTest runs one at a time, with a test function that fetches the
 * row's columns. The GridState tests set Rows, Columns and CurrentColumn first and then call
 * syncFirstTrack, because the cell-to-track mapping reads FirstTrack, which only that call brings
 * up to date.
 */
#include "core/Model.h"

#include <QTest>

using namespace tunegrid;

class TestModel : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A default Model starts with one track entry, one cue entry, cell 0 both selected and
    // playing, and LedLast at 24.
    void freshModel() {
        Model m;
        QCOMPARE(m.Tracks.size(), 1);
        QCOMPARE(m.Cue.size(), 1); // the spare slot
        QCOMPARE(m.Grid.SelectedCell, qint16(0));
        QCOMPARE(m.Grid.PlayingCell, qint16(0));
        QCOMPARE(m.Grid.LedLast, quint8(24));
    }

    // The caption is the description only when both description and location are set. A
    // description with no location falls back to "Tunegrid", and a location with no description
    // gives an empty caption.
    void captions_data() {
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("caption");
        QTest::newRow("empty entry") << ""
                                     << ""
                                     << "Tunegrid";
        QTest::newRow("description without location") << "Song"
                                                      << ""
                                                      << "Tunegrid";
        QTest::newRow("location without description") << ""
                                                      << "/a.mp3"
                                                      << "";
        QTest::newRow("both") << "Song"
                              << "/a.mp3"
                              << "Song";
    }
    // Only description and location vary between rows; the other two TrackEntry fields stay at 0
    // and empty.
    void captions() {
        QFETCH(QString, description);
        QFETCH(QString, location);
        QFETCH(QString, caption);
        QCOMPARE(cellCaption(TrackEntry{description, location, 0, {}}), caption);
    }

    // Cells run down each column first, so cell = pageColumn × rows + row, and track = FirstTrack
    // + cell with FirstTrack = CurrentColumn × rows after syncing. For example, with 10 rows
    // scrolled one column, cell 29 is row 9, page column 2 and track 10 + 29 = 39; with 5 rows at
    // column 3, cell 0 is track 15.
    void cellArithmetic_data() {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("currentColumn");
        QTest::addColumn<int>("cell");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("pageColumn");
        QTest::addColumn<int>("track");
        QTest::newRow("cell 0") << 10 << 3 << 0 << 0 << 0 << 0 << 0;
        QTest::newRow("down the first column") << 10 << 3 << 0 << 9 << 9 << 0 << 9;
        QTest::newRow("top of the second column") << 10 << 3 << 0 << 10 << 0 << 1 << 10;
        QTest::newRow("scrolled one column, cell 0") << 10 << 3 << 1 << 0 << 0 << 0 << 10;
        QTest::newRow("scrolled one column, cell 29") << 10 << 3 << 1 << 29 << 9 << 2 << 39;
        QTest::newRow("5 rows, track 15 at column 3 row 0") << 5 << 3 << 3 << 0 << 0 << 0 << 15;
    }
    // The test checks both directions: cellAt must invert rowOfCell and pageColumnOfCell, and
    // cellOfTrack must invert trackOfCell.
    void cellArithmetic() {
        QFETCH(int, rows);
        QFETCH(int, columns);
        QFETCH(int, currentColumn);
        QFETCH(int, cell);
        QFETCH(int, row);
        QFETCH(int, pageColumn);
        QFETCH(int, track);
        GridState g;
        g.Rows = quint8(rows);
        g.Columns = quint8(columns);
        g.CurrentColumn = qint16(currentColumn);
        // This must come before trackOfCell and cellOfTrack, which map through FirstTrack.
        g.syncFirstTrack();
        QCOMPARE(g.rowOfCell(cell), row);
        QCOMPARE(g.pageColumnOfCell(cell), pageColumn);
        QCOMPARE(g.cellAt(row, pageColumn), cell);
        QCOMPARE(g.trackOfCell(cell), track);
        QCOMPARE(g.cellOfTrack(track), cell);
    }

    // The page's first track follows the view even before FirstTrack is synced to it, and does
    // not wrap where the fields' own widths would.
    void firstTrackOnPage_data() {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("currentColumn");
        QTest::addColumn<int>("staleFirstTrack");
        QTest::addColumn<int>("first");
        // Every expected value is Rows × CurrentColumn, whatever the stale FirstTrack holds: 10 ×
        // 2 = 20 while FirstTrack still says 10, 255 × 127 = 32385, and 0 rows give 0 at any
        // column.
        QTest::newRow("first page") << 10 << 0 << 0 << 0;
        QTest::newRow("scrolled, not yet synced") << 10 << 2 << 10 << 20;
        QTest::newRow("scrolled back, not yet synced") << 5 << 1 << 40 << 5;
        QTest::newRow("no rows read yet") << 0 << 3 << 0 << 0;
        QTest::newRow("255 rows, the last fitting column") << 255 << 127 << 0 << 32385;
        // 200 × 200 = 40000 comes back as an int but is above what the qint16 FirstTrack can hold,
        // so the test skips syncing this row.
        QTest::newRow("past 16 bits") << 200 << 200 << 0 << 40000;
    }
    void firstTrackOnPage() {
        QFETCH(int, rows);
        QFETCH(int, currentColumn);
        QFETCH(int, staleFirstTrack);
        QFETCH(int, first);
        GridState g;
        g.Rows = quint8(rows);
        // Columns stays at 1 here; the expected first track depends on Rows and CurrentColumn
        // alone.
        g.Columns = 1;
        g.CurrentColumn = qint16(currentColumn);
        g.FirstTrack = qint16(staleFirstTrack);
        QCOMPARE(g.firstTrackOnPage(), first);
        QCOMPARE(g.trackOfCell(0), staleFirstTrack); // cells go by FirstTrack until it is synced
        // Syncing happens only when the result fits the track index range; once synced, cell 0
        // must map to exactly that first track.
        if (first <= GridState::kMaxTrackIndex) {
            g.syncFirstTrack();
            QCOMPARE(g.trackOfCell(0), first);
        }
    }

    // The page is Rows × Columns = 30 cells, so cells 0 to 29 are on it, while 30 and any negative
    // cell are not.
    void onPage_data() {
        QTest::addColumn<int>("cell");
        QTest::addColumn<bool>("onPage");
        QTest::newRow("first") << 0 << true;
        QTest::newRow("last") << 29 << true;
        QTest::newRow("page size") << 30 << false;
        QTest::newRow("negative") << -1 << false;
    }
    // Only Rows and Columns are set; CurrentColumn stays at its default.
    void onPage() {
        QFETCH(int, cell);
        QFETCH(bool, onPage);
        GridState g;
        g.Rows = 10;
        g.Columns = 3;
        QCOMPARE(g.isOnPage(cell), onPage);
    }

    // The view never reaches a column whose tracks leave 16 bits or whose number leaves 8 bits.
    void scrollRightBound_data() {
        // Traces: with 128 rows and 1 column, moving from 254 to 255 puts the page's first track
        // at 255 × 128 = 32640 and its last at 32640 + 127 = 32767, which still fits. With 255
        // rows, moving to 128 gives 128 × 255 = 32640, and 32640 + 254 = 32894 is too far. Column
        // 255 refuses on any grid because the next number would leave 8 bits.
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("currentColumn");
        QTest::addColumn<bool>("can");
        QTest::newRow("start") << 10 << 3 << 0 << true;
        QTest::newRow("column 254 -> 255") << 10 << 3 << 254 << true;
        QTest::newRow("column 255 is the last") << 10 << 3 << 255 << false;
        QTest::newRow("255 rows: 126 -> 127, the last fitting column") << 255 << 1 << 126 << true;
        QTest::newRow("255 rows: 127 -> 128 passes 32767") << 255 << 1 << 127 << false;
        QTest::newRow("128 rows, 1 column") << 128 << 1 << 254 << true;
        QTest::newRow("129 rows: 254 -> 255 passes 32767") << 129 << 1 << 253 << false;
    }
    // After a permitted scroll, the test syncs and checks that the new page's last cell,
    // pageSize() − 1, still maps to a track within kMaxTrackIndex.
    void scrollRightBound() {
        QFETCH(int, rows);
        QFETCH(int, columns);
        QFETCH(int, currentColumn);
        QFETCH(bool, can);
        GridState g;
        g.Rows = quint8(rows);
        g.Columns = quint8(columns);
        g.CurrentColumn = qint16(currentColumn);
        QCOMPARE(g.canScrollRight(), can);
        if (can) {
            ++g.CurrentColumn;
            g.syncFirstTrack();
            QVERIFY(g.trackOfCell(g.pageSize() - 1) <= GridState::kMaxTrackIndex);
        }
    }

    // extendForPage grows Tracks to cover every cell of the current page. The first 10 × 3 page
    // needs 30 entries; after one column of scrolling, FirstTrack 10 plus 30 cells needs 40.
    // Entries already set, such as track 5's location, survive the growth.
    void tableGrowth() {
        Model m;
        m.Grid.Rows = 10;
        m.Grid.Columns = 3;
        m.Grid.syncFirstTrack();
        m.extendForPage();
        QCOMPARE(m.Tracks.size(), 30);
        m.Tracks[5].Location = QStringLiteral("/five.mp3");
        m.Grid.CurrentColumn = 1;
        m.Grid.syncFirstTrack();
        m.extendForPage();
        QCOMPARE(m.Tracks.size(), 40);
        QCOMPARE(m.Tracks[5].Location, QStringLiteral("/five.mp3"));
        // Going back never shrinks the table.
        m.Grid.CurrentColumn = 0;
        m.Grid.syncFirstTrack();
        m.extendForPage();
        QCOMPARE(m.Tracks.size(), 40);
        // entryOfCell hands back the table's own element, not a copy; the addresses are compared
        // to prove it. On column 0, cell 5 is track 5.
        QCOMPARE(&m.entryOfCell(5), &m.Tracks[5]);
        // resetTracks brings the table back to the single entry a fresh Model has.
        resetTracks(m.Tracks);
        QCOMPARE(m.Tracks.size(), 1);
    }
};

// No application object is made; these tests touch only model types.
QTEST_APPLESS_MAIN(TestModel)
#include "tst_model.moc"
