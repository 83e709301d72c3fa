// Which cells of the page show a queued track's places in the queue, and the badge's text.
#include "core/GridState.h"
#include "core/TrackEntry.h"
#include "ui/grid/CuePlaces.h"

#include <QMap>
#include <QTest>

using namespace tunegrid;

namespace {

using Badges = QMap<int, QString>; // cell -> badge text, cells without a badge left out

// The queue as the cue player keeps it: the entries in order, then the spare slot. Tracks named
// in `withoutLocation` were queued from cells that held no file.
TrackList queueOf(const QList<int>& tracks, const QList<int>& withoutLocation) {
    TrackList cue;
    for (const int t : tracks) {
        const QString location =
            withoutLocation.contains(t) ? QString() : QStringLiteral("/m/%1.mp3").arg(t);
        cue.append(TrackEntry{QStringLiteral("Track %1").arg(t), location, qint16(t), {}});
    }
    cue.append(TrackEntry{});
    return cue;
}

} // namespace

class TestCuePlaces : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void badgesOnPage_data() {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("currentColumn");
        QTest::addColumn<QList<int>>("queued");
        QTest::addColumn<QList<int>>("withoutLocation");
        QTest::addColumn<Badges>("expected");

        QTest::newRow("nothing queued (also after Clear Cue)")
            << 10 << 3 << 0 << QList<int>{} << QList<int>{} << Badges{};
        QTest::newRow("queue order, 1 for the next")
            << 10 << 3 << 0 << QList<int>{4, 0, 17} << QList<int>{}
            << Badges{{4, "1"}, {0, "2"}, {17, "3"}};
        QTest::newRow("a track queued twice shows both places")
            << 10 << 3 << 0 << QList<int>{9, 4, 2, 12, 4} << QList<int>{}
            << Badges{{9, "1"}, {4, "2, 5"}, {2, "3"}, {12, "4"}};
        QTest::newRow("after the head started the places move up")
            << 10 << 3 << 0 << QList<int>{4, 2, 12, 4} << QList<int>{}
            << Badges{{4, "1, 4"}, {2, "2"}, {12, "3"}};
        QTest::newRow("four times: the first three places and an ellipsis")
            << 10 << 3 << 0 << QList<int>{6, 1, 6, 6, 6} << QList<int>{}
            << Badges{{6, "1, 3, 4\u2026"}, {1, "2"}};
        QTest::newRow("the first and the last cell of the page")
            << 10 << 3 << 0 << QList<int>{29, 0, 30} << QList<int>{} << Badges{{29, "1"}, {0, "2"}};
        QTest::newRow("paged one column right: earlier tracks leave, later ones come")
            << 10 << 3 << 1 << QList<int>{4, 12, 35, 39, 40} << QList<int>{}
            << Badges{{2, "2"}, {25, "3"}, {29, "4"}};
        QTest::newRow("paged far right: none of them on the page")
            << 10 << 3 << 5 << QList<int>{4, 12, 35} << QList<int>{} << Badges{};
        QTest::newRow("rebuilt to 5 x 2: the smaller page drops track 12")
            << 5 << 2 << 0 << QList<int>{4, 12, 9} << QList<int>{} << Badges{{4, "1"}, {9, "3"}};
        QTest::newRow("rebuilt to 12 rows, paged right: the column is 12 tracks long")
            << 12 << 3 << 1 << QList<int>{4, 12, 30, 47, 48} << QList<int>{}
            << Badges{{0, "2"}, {18, "3"}, {35, "4"}};
        QTest::newRow("entries without a location take no place")
            << 10 << 3 << 0 << QList<int>{3, 7, 5} << QList<int>{7} << Badges{{3, "1"}, {5, "2"}};
        QTest::newRow("only an entry without a location left: no badge")
            << 10 << 3 << 0 << QList<int>{7} << QList<int>{7} << Badges{};
    }
    void badgesOnPage() {
        QFETCH(int, rows);
        QFETCH(int, columns);
        QFETCH(int, currentColumn);
        QFETCH(QList<int>, queued);
        QFETCH(QList<int>, withoutLocation);
        QFETCH(Badges, expected);
        GridState grid;
        grid.Rows = quint8(rows);
        grid.Columns = quint8(columns);
        grid.CurrentColumn = qint16(currentColumn);
        // FirstTrack still names the page before a scroll: the page shown is what counts.
        grid.FirstTrack = 0;

        const QStringList badges = cueplaces::badgesOnPage(queueOf(queued, withoutLocation), grid);
        QCOMPARE(badges.size(), rows * columns);
        Badges shown;
        for (int cell = 0; cell < badges.size(); ++cell)
            if (!badges.at(cell).isEmpty())
                shown.insert(cell, badges.at(cell));
        QCOMPARE(shown, expected);
    }

    // The queue the model starts with before the first load: not even a spare slot.
    void queueWithoutItsSpareShowsNothing() {
        GridState grid;
        grid.Rows = 10;
        grid.Columns = 3;
        const QStringList badges = cueplaces::badgesOnPage(TrackList{}, grid);
        QCOMPARE(badges, QStringList(30));
    }
};

QTEST_MAIN(TestCuePlaces)
#include "tst_cueplaces.moc"
