// The main window's plain rules: layout geometry, the LED chaser, paging and the Options answers.
#include "ui/common/LedChaser.h"
#include "ui/grid/GridOptions.h"
#include "ui/grid/LayoutGeometry.h"
#include "ui/grid/PageNavigator.h"

#include <QTest>

using namespace tunegrid;

namespace {

// Records what paging does to the window.
class RecordingPageView : public PageView {
public:
    // Holds the last state per cell; highlighted() lists only the cells whose last call turned
    // them on.
    QMap<int, bool> highlight; // last state set per cell
    QStringList highlightLog;  // "+3", "-3" in call order
    QMap<int, QString> captions;
    QString title;
    // Each ScrollPage call in these tests is expected to place the spinner exactly once.
    int spinnerCalls = 0;

    // Records both the final state and the call order, so a test can check that the old highlight
    // was cleared before the new one was set.
    void setCellHighlighted(int cell, bool on) override {
        highlight[cell] = on;
        highlightLog << QStringLiteral("%1%2").arg(on ? '+' : '-').arg(cell);
    }
    void setCellCaption(int cell, const QString& caption) override { captions[cell] = caption; }
    void setPageTitle(const QString& t) override { title = t; }
    void PlaceSpinner() override { ++spinnerCalls; }
    // QMap iterates in ascending key order, so the returned list is sorted.
    QList<int> highlighted() const {
        QList<int> cells;
        for (auto it = highlight.begin(); it != highlight.end(); ++it)
            if (it.value())
                cells << it.key();
        return cells;
    }
};

// syncFirstTrack runs after the shape and column are set, so FirstTrack matches CurrentColumn
// before any paging. The casts assume rows and columns fit in quint8 and the column fits in
// qint16.
Model gridModel(int rows, int columns, int currentColumn) {
    Model m;
    m.Grid.Rows = quint8(rows);
    m.Grid.Columns = quint8(columns);
    m.Grid.CurrentColumn = qint16(currentColumn);
    m.Grid.syncFirstTrack();
    return m;
}

// The design client area in twips, 6255 by 5760, holding the default 10 by 3 grid. Fields not set
// here keep LayoutInput's defaults.
LayoutInput designInput(bool amp) {
    LayoutInput in;
    in.clientWidth = 6255;
    in.clientHeight = 5760;
    in.rows = 10;
    in.columns = 3;
    in.ampGraphic = amp;
    return in;
}

} // namespace

class TestMainWindowLogic : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // --- layout geometry
    void designSizeWithAmplifier() {
        // With the amplifier, the picture takes the bottom 960 twips (4800 to 5760) and the LED
        // bar the 480 above it (from 4320). The 250-twip scroll buttons stop at the bar.
        const LayoutResult r = computeLayout(designInput(true));
        QVERIFY(r.ampShown);
        QCOMPARE(r.imgAmp, QRectF(0, 4800, 6255, 960));
        QCOMPARE(r.fraAmp, QRectF(0, 4320, 6255, 480));
        QCOMPARE(r.cmdScroll[0], QRectF(250, 0, 250, 4320));
        QCOMPARE(r.cmdScroll[1], QRectF(6005, 0, 250, 4320));
        QCOMPARE(r.cmdScroll[2], QRectF(0, 0, 250, 4320));
        QCOMPARE(r.x0, 680);
        QCOMPARE(r.y0, 240);
        // (6255 - 680) / 3 = 1858.33, which truncates to 1858. Rows are (4320 - 240) / 10 = 408.
        QCOMPARE(r.cellWidth, 1858);
        QCOMPARE(r.rowHeight, 408);
        QVERIFY(r.gridFits);
        // The grid ends at the top of the LED bar.
        QCOMPARE(r.y0 + 10 * r.rowHeight, 4320);
        // The third column runs on beneath the right button.
        QVERIFY(r.x0 + 3 * r.cellWidth > r.cmdScroll[1].left());
        // The LEDs sit at 1/26 steps of the width, each at y 240, half of the bar's 480-twip
        // height.
        QCOMPARE(int(r.leds.size()), 25);
        for (int i = 0; i < 25; ++i) {
            QVERIFY(qFuzzyCompare(r.leds[i].x(), 6255.0 / 26 * (i + 1)));
            QCOMPARE(r.leds[i].y(), 240.0);
        }
        QVERIFY(qAbs(r.leds[1].x() - r.leds[0].x() - 240.58) < 0.01);
    }

    // Without the amplifier, no LEDs are produced and the buttons span the full 5760-twip height.
    void designSizeWithoutAmplifier() {
        const LayoutResult r = computeLayout(designInput(false));
        QVERIFY(!r.ampShown);
        QVERIFY(r.leds.empty());
        for (const QRectF& b : r.cmdScroll)
            QCOMPARE(b.height(), 5760.0);
        QCOMPARE(r.cmdScroll[1].left(), 6005.0);
        QCOMPARE(r.x0, 680);
        QCOMPARE(r.y0, 240);
        QCOMPARE(r.cellWidth, 1858);
        // With no amplifier parts, the rows share (5760 - 240) / 10 = 552 twips each.
        QCOMPARE(r.rowHeight, 552);
    }

    void measuredControlSizesDriveTheGrid() {
        // Buttons that the window system made 255 wide move the grid: x0 = 180 + 2 x 255.
        LayoutInput in = designInput(true);
        in.scroll0Width = 255;
        in.scroll2Width = 255;
        const LayoutResult r = computeLayout(in);
        QCOMPARE(r.x0, 690);
        QCOMPARE(r.cmdScroll[0].left(), 255.0);
        // The wider buttons leave (6255 - 690) / 3 = 1855 twips per cell.
        QCOMPARE(r.cellWidth, 1855);
    }

    // Edges rounded one by one: the steps share the rounding, and the last edge lies where the
    // twips put it (rounding each row down lost up to a pixel per row).
    void pixelEdges_data() {
        // Each edge is origin + k × step in twips, converted to pixels and rounded, giving count +
        // 1 edges. At 96 dpi (15 twips per pixel), 240 becomes 16, 648 becomes 43.2 and so 43, and
        // 4320 becomes 288. At 144 dpi, 10 twips per pixel, 648 becomes 65. With no steps, only
        // the origin remains.
        QTest::addColumn<double>("origin");
        QTest::addColumn<double>("step");
        QTest::addColumn<int>("count");
        QTest::addColumn<double>("dpi");
        QTest::addColumn<QList<int>>("edges");
        QTest::newRow("design rows, 96 dpi")
            << 240.0 << 408.0 << 10 << 96.0
            << QList<int>{16, 43, 70, 98, 125, 152, 179, 206, 234, 261, 288};
        QTest::newRow("design columns, 96 dpi")
            << 680.0 << 1858.0 << 3 << 96.0 << QList<int>{45, 169, 293, 417};
        QTest::newRow("design rows without the amp")
            << 240.0 << 552.0 << 10 << 96.0
            << QList<int>{16, 53, 90, 126, 163, 200, 237, 274, 310, 347, 384};
        QTest::newRow("design rows, 144 dpi")
            << 240.0 << 408.0 << 10 << 144.0
            << QList<int>{24, 65, 106, 146, 187, 228, 269, 310, 350, 391, 432};
        QTest::newRow("15 rows") << 240.0 << 272.0 << 15 << 96.0
                                 << QList<int>{16,  34,  52,  70,  89,  107, 125, 143,
                                               161, 179, 197, 215, 234, 252, 270, 288};
        QTest::newRow("no steps") << 240.0 << 408.0 << 0 << 96.0 << QList<int>{16};
    }
    void pixelEdges() {
        QFETCH(double, origin);
        QFETCH(double, step);
        QFETCH(int, count);
        QFETCH(double, dpi);
        QFETCH(QList<int>, edges);
        // Converted to QList so QCOMPARE can print both sides on a mismatch.
        const std::vector<int> got = tunegrid::pixelEdges(origin, step, count, dpi);
        QCOMPARE(QList<int>(got.begin(), got.end()), edges);
    }

    void tooSmallAreaSkipsTheCells_data() {
        // Cases at and around the limits: a width of exactly 680 twips leaves no room for cells
        // and does not fit, and a 300-twip height fits only without the amplifier parts.
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("height");
        QTest::addColumn<bool>("amp");
        QTest::addColumn<bool>("fits");
        QTest::newRow("design") << 6255.0 << 5760.0 << true << true;
        QTest::newRow("narrower than labels and buttons") << 600.0 << 5760.0 << true << false;
        QTest::newRow("exactly the fixed width") << 680.0 << 5760.0 << true << false;
        QTest::newRow("too low for labels and amp parts") << 6255.0 << 300.0 << true << false;
        QTest::newRow("same height without the amp") << 6255.0 << 300.0 << false << true;
        QTest::newRow("minimised") << 0.0 << 0.0 << false << false;
    }
    void tooSmallAreaSkipsTheCells() {
        QFETCH(double, width);
        QFETCH(double, height);
        QFETCH(bool, amp);
        QFETCH(bool, fits);
        LayoutInput in = designInput(amp);
        in.clientWidth = width;
        in.clientHeight = height;
        const LayoutResult r = computeLayout(in);
        QCOMPARE(r.gridFits, fits);
        // Cell sizes are checked only when the grid fits; a grid that does not fit has no size to
        // check.
        if (fits) {
            QVERIFY(r.cellWidth > 0);
            QVERIFY(r.rowHeight > 0);
        }
    }

    void fallbackCells_data() {
        // Expected fallback cells for several shapes, each counted down the columns; the last row
        // spans 255 rows by 1 column.
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("cell");
        QTest::newRow("10x3") << 10 << 3 << 28;
        QTest::newRow("single column") << 7 << 1 << 6;
        QTest::newRow("1x1") << 1 << 1 << 0;
        QTest::newRow("5x4") << 5 << 4 << 18;
        QTest::newRow("1x26") << 1 << 26 << 13;
        QTest::newRow("255x1") << 255 << 1 << 254;
    }
    void fallbackCells() {
        QFETCH(int, rows);
        QFETCH(int, columns);
        QFETCH(int, cell);
        // Each expected cell must also lie inside the grid.
        QCOMPARE(fallbackCell(rows, columns), cell);
        QVERIFY(cell < rows * columns);
    }

    // The picture is 66 by 68, so its half sizes 33 and 34 offset each top-left from the point it
    // is centred on.
    void spinnerPlaces() {
        SpinnerInput s;
        s.referenceCell = QRectF(100, 50, 120, 30);
        s.imgAmp = QRectF(0, 320, 417, 64);
        s.clientWidth = 417;
        s.picture = QSizeF(66, 68);

        s.playingOnPage = true;
        s.ampVisible = true;
        // On the page, the picture is centred on the reference cell's centre: (100 + 60, 50 + 15).
        QCOMPARE(spinnerTopLeft(s), QPointF(100 + 60 - 33, 50 + 15 - 34));

        s.playingOnPage = false;
        QCOMPARE(spinnerTopLeft(s), QPointF(417.0 / 2 - 33, 320));

        s.ampVisible = false;
        QCOMPARE(spinnerTopLeft(s), QPointF(417.0 / 2 - 33, 50 + 15 - 34));
    }

    void stopPlayingBlanks_data() {
        // The expected counts follow |width - 5200| / 60, rounded half to even, where 5200 is the
        // total of the three captions.
        QTest::addColumn<double>("width");
        QTest::addColumn<int>("blanks");
        // Captions 3000 + 1000 + 1200 twips, a blank of 60.
        QTest::newRow("wider than the captions") << 6255.0 << 18;       // 1055 / 60 = 17.58
        QTest::newRow("narrower: absolute difference") << 4000.0 << 20; // 1200 / 60
        QTest::newRow("exact") << 5200.0 << 0;
        QTest::newRow("half goes to even") << 5230.0 << 0; // 0.5
        QTest::newRow("one and a half") << 5290.0 << 2;    // 1.5
    }
    void stopPlayingBlanks() {
        QFETCH(double, width);
        QFETCH(int, blanks);
        QCOMPARE(tunegrid::stopPlayingBlanks(width, 3000, 1000, 1200, 60), blanks);
    }

    // --- LED chaser
    void chaserGroups() {
        // A new chaser is dark. Each step advances the phase by one modulo 5 and lights exactly
        // the LEDs whose index modulo 5 equals the new phase, five in all.
        LedChaser chaser;
        quint8 phase = 0;
        QCOMPARE(chaser.litCount(), 0);
        const int expectedGroups[] = {1, 2, 3, 4, 0, 1};
        for (int tick = 0; tick < 6; ++tick) {
            chaser.step(phase);
            const int g = expectedGroups[tick];
            QCOMPARE(int(phase), g);
            QCOMPARE(chaser.litCount(), 5);
            for (int led = 0; led < LedChaser::kLedCount; ++led)
                QCOMPARE(chaser.isLit(led), led % 5 == g);
        }
    }

    void chaserContinuesFromAStoredPhase() {
        // A rebuild keeps LedPhase; the next tick darkens that group and lights the next.
        LedChaser chaser;
        quint8 phase = 3;
        // Phase 3 becomes 4: LEDs 4 and 24 are lit, and group 3 is dark.
        chaser.step(phase);
        QCOMPARE(int(phase), 4);
        QVERIFY(chaser.isLit(4) && chaser.isLit(24) && !chaser.isLit(3));
    }

    // --- paging
    void firstPageWithDefaults() {
        // A refresh on a fresh 10 by 3 model should set the title, grow the table to index 29,
        // give all 30 cells the default caption, highlight only cell 0 and place the spinner once.
        Model m = gridModel(10, 3, 0);
        RecordingPageView v;
        PageNavigator(m, v).ScrollPage(PageNavigator::Refresh);
        QCOMPARE(v.title, QStringLiteral("Tunegrid: Tracks 1 To30"));
        QCOMPARE(lastIndex(m.Tracks), 29);
        QCOMPARE(v.captions.size(), 30);
        for (const QString& c : v.captions)
            QCOMPARE(c, QStringLiteral("Tunegrid"));
        QCOMPARE(v.highlighted(), QList<int>{0});
        QCOMPARE(v.spinnerCalls, 1);
    }

    void scrolls_data() {
        // index 0 moves one column left, 1 one column right, 2 back to column 0, and -1 or any
        // other value refreshes. Selected and playing cells shift by rows × columns moved, so they
        // may leave the page: right from column 0 turns 3 into -7, and full left from column 4
        // turns 3 into 43. Only a selection on the page is highlighted.
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("selected");
        QTest::addColumn<int>("playing");
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("newColumn");
        QTest::addColumn<int>("newSelected");
        QTest::addColumn<int>("newPlaying");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QList<int>>("highlighted");

        QTest::newRow("right from the first page") << 10 << 3 << 0 << 3 << 0 << 1 << 1 << -7 << -10
                                                   << "Tunegrid: Tracks 11 To40" << QList<int>{};
        QTest::newRow("left brings the selection back")
            << 10 << 3 << 1 << -7 << -10 << 0 << 0 << 3 << 0 << "Tunegrid: Tracks 1 To30"
            << QList<int>{3};
        QTest::newRow("selection moves to the second page column")
            << 10 << 3 << 0 << 25 << 25 << 1 << 1 << 15 << 15 << "Tunegrid: Tracks 11 To40"
            << QList<int>{15};
        QTest::newRow("left at column 0 moves nothing")
            << 10 << 3 << 0 << 3 << 4 << 0 << 0 << 3 << 4 << "Tunegrid: Tracks 1 To30"
            << QList<int>{3};
        QTest::newRow("full left at column 0 moves nothing")
            << 10 << 3 << 0 << 7 << 4 << 2 << 0 << 7 << 4 << "Tunegrid: Tracks 1 To30"
            << QList<int>{7};
        QTest::newRow("full left from column 4") << 10 << 3 << 4 << 3 << 5 << 2 << 0 << 43 << 45
                                                 << "Tunegrid: Tracks 1 To30" << QList<int>{};
        QTest::newRow("refresh keeps the view") << 10 << 3 << 2 << 5 << 5 << -1 << 2 << 5 << 5
                                                << "Tunegrid: Tracks 21 To50" << QList<int>{5};
        QTest::newRow("any other index refreshes") << 10 << 3 << 2 << 5 << 5 << 7 << 2 << 5 << 5
                                                   << "Tunegrid: Tracks 21 To50" << QList<int>{5};
        QTest::newRow("right stops at column 255")
            << 10 << 3 << 255 << 2 << 2 << 1 << 255 << 2 << 2 << "Tunegrid: Tracks 2551 To2580"
            << QList<int>{2};
        // The expected columns are the highest whose page ends by track 32767. For 255 rows,
        // column 127 ends at 32640, while column 128 would end at 32895.
        QTest::newRow("right stops before track 32767 is passed")
            << 255 << 1 << 127 << 0 << 0 << 1 << 127 << 0 << 0 << "Tunegrid: Tracks 32386 To32640"
            << QList<int>{0};
        QTest::newRow("right up to the last track")
            << 1 << 255 << 254 << 0 << 0 << 1 << 255 << -1 << -1 << "Tunegrid: Tracks 256 To510"
            << QList<int>{};
        // At column 200 with 200 rows, the refresh pulls back to column 162, whose page ends at
        // 32600 where 163 would reach 32800. The cells shift by 38 × 200 = 7600.
        QTest::newRow("a rebuild with more rows pulls the view back")
            << 200 << 1 << 200 << 0 << 1 << -1 << 162 << 7600 << 7601
            << "Tunegrid: Tracks 32401 To32600" << QList<int>{};
    }
    // After every case: FirstTrack agrees with the column, the table covers the whole page, each
    // cell gets one caption, the spinner is placed once, and an old highlight that was on the page
    // is cleared first.
    void scrolls() {
        QFETCH(int, rows);
        QFETCH(int, columns);
        QFETCH(int, column);
        QFETCH(int, selected);
        QFETCH(int, playing);
        QFETCH(int, index);
        Model m = gridModel(rows, columns, column);
        m.Grid.SelectedCell = qint16(selected);
        m.Grid.PlayingCell = qint16(playing);
        RecordingPageView v;
        PageNavigator(m, v).ScrollPage(index);

        QTEST(int(m.Grid.CurrentColumn), "newColumn");
        QTEST(int(m.Grid.SelectedCell), "newSelected");
        QTEST(int(m.Grid.PlayingCell), "newPlaying");
        QTEST(v.title, "title");
        QTEST(v.highlighted(), "highlighted");
        QCOMPARE(int(m.Grid.FirstTrack), m.Grid.firstTrackOnPage());
        QVERIFY(lastIndex(m.Tracks) >= m.Grid.FirstTrack + m.Grid.pageSize() - 1);
        QCOMPARE(v.captions.size(), m.Grid.pageSize());
        QCOMPARE(v.spinnerCalls, 1);
        // The old highlight went first, when it was on the page.
        if (selected >= 0 && selected < rows * columns)
            QCOMPARE(v.highlightLog.first(), QStringLiteral("-%1").arg(selected));
    }

    // Column 1's page starts at track 10, so the entries 10 to 12 land in cells 0 to 2.
    void captionsFollowTheEntries() {
        Model m = gridModel(10, 3, 1);
        extendTracksTo(m.Tracks, 12);
        m.Tracks[10] = TrackEntry{QStringLiteral("Song"), QStringLiteral("/m/song.mp3"), 0, {}};
        m.Tracks[11] = TrackEntry{QStringLiteral("No file"), QString(), 0, {}};
        m.Tracks[12] = TrackEntry{QString(), QStringLiteral("/m/untitled.mp3"), 0, {}};
        RecordingPageView v;
        PageNavigator(m, v).ScrollPage(PageNavigator::Refresh);
        QCOMPARE(v.captions[0], QStringLiteral("Song"));
        QCOMPARE(v.captions[1], QStringLiteral("Tunegrid"));
        // An entry with a file but no description shows an empty caption. An entry without a file
        // shows the default caption even when it has a description.
        QCOMPARE(v.captions[2], QString());
        QCOMPARE(v.captions[29], QStringLiteral("Tunegrid"));
        // The table grew over the page and kept its entries.
        QCOMPARE(lastIndex(m.Tracks), 39);
        QCOMPARE(m.Tracks[10].Description, QStringLiteral("Song"));
    }

    // Paging right grows the table to 39 once; coming back left neither shrinks nor regrows it.
    void scrollRightThenBackGrowsTheTableOnce() {
        Model m = gridModel(10, 3, 0);
        RecordingPageView v;
        PageNavigator nav(m, v);
        nav.ScrollPage(PageNavigator::Refresh);
        nav.ScrollPage(PageNavigator::ScrollRight);
        QCOMPARE(lastIndex(m.Tracks), 39);
        nav.ScrollPage(PageNavigator::ScrollLeft);
        QCOMPARE(lastIndex(m.Tracks), 39);
        QCOMPARE(v.title, QStringLiteral("Tunegrid: Tracks 1 To30"));
    }

    // --- Options answers and label captions
    void promptAnswers_data() {
        // applyAnswer takes 0 for rows, 1 for columns and -1 for neither. Invalid, negative or
        // cancelled row answers give 10, and a cancelled column answer gives 3. A refused pair
        // keeps the old rows and columns: 26 × 10 = 260, 300 × 1 and 1e99 are refused, while 255 ×
        // 1 passes.
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("newRows");
        QTest::addColumn<int>("newColumns");
        QTest::addColumn<bool>("refused");
        QTest::newRow("rows 0") << 0 << "0" << 5 << 3 << 10 << 3 << false;
        QTest::newRow("rows abc") << 0 << "abc" << 5 << 3 << 10 << 3 << false;
        QTest::newRow("rows cancelled") << 0 << "" << 5 << 3 << 10 << 3 << false;
        QTest::newRow("columns cancelled") << 1 << "" << 5 << 8 << 5 << 3 << false;
        QTest::newRow("columns 40") << 1 << "40" << 5 << 3 << 5 << 26 << false;
        QTest::newRow("columns 300") << 1 << "300" << 5 << 3 << 5 << 26 << false;
        QTest::newRow("rows '12 rows'") << 0 << "12 rows" << 10 << 3 << 12 << 3 << false;
        QTest::newRow("rows 7.5") << 0 << "7.5" << 10 << 3 << 8 << 3 << false;
        QTest::newRow("rows 6.5") << 0 << "6.5" << 10 << 3 << 6 << 3 << false;
        QTest::newRow("rows negative") << 0 << "-4" << 5 << 3 << 10 << 3 << false;
        // A '&H' prefix reads the rest as hexadecimal: C is 12.
        QTest::newRow("rows hex") << 0 << "&HC" << 5 << 3 << 12 << 3 << false;
        QTest::newRow("rows 255 by 1") << 0 << "255" << 5 << 1 << 255 << 1 << false;
        // A cancel that falls back to 10 rows alongside 26 columns makes 260 cells and is refused
        // as well.
        QTest::newRow("columns 26 by 10 rows refused") << 1 << "26" << 10 << 3 << 10 << 3 << true;
        QTest::newRow("rows 300 refused") << 0 << "300" << 5 << 1 << 5 << 1 << true;
        QTest::newRow("rows huge refused") << 0 << "1e99" << 5 << 3 << 5 << 3 << true;
        QTest::newRow("rows cancelled with 26 columns refused")
            << 0 << "" << 5 << 26 << 5 << 26 << true;
        QTest::newRow("no prompt keeps the pair") << -1 << "" << 7 << 4 << 7 << 4 << false;
    }
    void promptAnswers() {
        QFETCH(int, index);
        QFETCH(QString, answer);
        QFETCH(int, rows);
        QFETCH(int, columns);
        const gridoptions::Outcome o = gridoptions::applyAnswer(index, answer, rows, columns);
        QTEST(o.rows, "newRows");
        QTEST(o.columns, "newColumns");
        QTEST(o.refused, "refused");
        // A message is present exactly when the answer is refused.
        QCOMPARE(o.message.isEmpty(), !o.refused);
    }

    // Index 122 is row 123, spaced one digit per line as '1 2 3 '.
    void rowLabelCaptions() {
        const QStringList expected{"1",  "2 ", "3 ", "4 ",   "5 ",   "6 ",
                                   "7 ", "8 ", "9 ", "1 0 ", "1 1 ", "1 2 "};
        for (int i = 0; i < expected.size(); ++i)
            QCOMPARE(gridoptions::rowLabelCaption(i), expected[i]);
        QCOMPARE(gridoptions::rowLabelCaption(122), QStringLiteral("1 2 3 "));
    }

    // The caption is the character 'A' + i for as long as that stays within 255: index 26 gives
    // '[' and index 190 gives code 255.
    void columnLabelCaptions() {
        for (int i = 0; i < 26; ++i)
            QCOMPARE(gridoptions::columnLabelCaption(i), QString(QChar('A' + i)));
        QCOMPARE(gridoptions::columnLabelCaption(26), QStringLiteral("["));
        QCOMPARE(gridoptions::columnLabelCaption(190), QString(QChar(255)));
        // Past the 8-bit table the column's number stands in.
        QCOMPARE(gridoptions::columnLabelCaption(191), QStringLiteral("192"));
    }

    void promptPosition_data() {
        // promptPosition rounds half to even, then adds 600 twips across and 90 down: 1000.5
        // becomes 1000 and 2001.5 becomes 2002. Negative edges still place the prompt (-500 gives
        // 100, -50 gives 40). No position results when the left edge, the sum (32200 + 600 =
        // 32800) or the top falls outside the signed 16-bit range.
        QTest::addColumn<double>("left");
        QTest::addColumn<double>("top");
        QTest::addColumn<bool>("placed");
        QTest::addColumn<QPoint>("at");
        QTest::newRow("plain") << 1000.0 << 2000.0 << true << QPoint(1600, 2090);
        QTest::newRow("halves to even") << 1000.5 << 2001.5 << true << QPoint(1600, 2092);
        QTest::newRow("negative edges") << -500.0 << -50.0 << true << QPoint(100, 40);
        QTest::newRow("left beyond 16 bits") << 40000.0 << 0.0 << false << QPoint();
        QTest::newRow("sum beyond 16 bits") << 32200.0 << 0.0 << false << QPoint();
        QTest::newRow("top below 16 bits") << 0.0 << -40000.0 << false << QPoint();
    }
    void promptPosition() {
        QFETCH(double, left);
        QFETCH(double, top);
        QFETCH(bool, placed);
        const auto at = gridoptions::promptPosition(left, top);
        QCOMPARE(at.has_value(), placed);
        // Dereferenced only when placed, since reading an empty optional is undefined.
        if (placed)
            QTEST(*at, "at");
    }
};

// No QApplication is created, since these tests build no widgets.
QTEST_APPLESS_MAIN(TestMainWindowLogic)
#include "tst_mainwindow_logic.moc"
