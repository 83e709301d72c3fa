// Finding tracks by what the user remembers of them.
#include "core/TrackSearch.h"

#include <QTest>

using namespace tunegrid;

namespace {

// Indexes 0 to 6 are what find returns. Entry 1 is empty and entry 5 has no file, so rows expect
// neither. Entry 3 can only match through its file name, since its description is "Intro".
TrackList fixture() {
    return TrackList{
        TrackEntry{QString::fromUtf8("Beyoncé – Halo"), "/music/pop/halo.mp3", 0, {}},
        TrackEntry{}, // no track
        TrackEntry{"Motorhead - Ace of Spades", "/music/rock/ace.ogg", 0, {}},
        TrackEntry{"Intro", QString::fromUtf8("/music/jazz/Café Noir.flac"), 0, {}},
        TrackEntry{"Ace of Base - The Sign", "/music/pop/sign.mp3", 0, {}},
        TrackEntry{"Left description", "", 0, {}}, // a description without a file is no track
        TrackEntry{"Halo", "/rock/halo live.wav", 0, {}},
    };
}

} // namespace

class TestTrackSearch : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void find_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QList<int>>("found");
        // Each row lists the matching table indexes in ascending order. "HALO" finds entry 0
        // through its description and entry 6 through both its description and its file name.
        QTest::newRow("case") << "HALO" << QList<int>{0, 6};
        QTest::newRow("accents in the table") << "beyonce" << QList<int>{0};
        QTest::newRow("accents in the query") << QString::fromUtf8("MOTÖRHEAD") << QList<int>{2};
        QTest::newRow("words in any order") << "spades ace" << QList<int>{2};
        // Entry 2 has "ace" but no "sign", so only entry 4 has both words.
        QTest::newRow("every word must match") << "ace sign" << QList<int>{4};
        QTest::newRow("part of a word") << "spad" << QList<int>{2};
        QTest::newRow("file name only") << "cafe noir" << QList<int>{3};
        QTest::newRow("file name and description together") << "intro flac" << QList<int>{3};
        // Every location holds "music" only as a folder, so no entry matches.
        QTest::newRow("folders are not searched") << "music" << QList<int>{};
        QTest::newRow("no match") << "zzz" << QList<int>{};
        QTest::newRow("blank query") << "   " << QList<int>{};
        QTest::newRow("entries without a file") << "left" << QList<int>{};
        QTest::newRow("blanks of any kind")
            << QString::fromUtf8("ace\u00a0 \tspades") << QList<int>{2};
    }
    void find() {
        QFETCH(QString, query);
        QFETCH(QList<int>, found);
        TrackSearch search;
        search.index(fixture());
        QCOMPARE(search.find(query), found);
    }

    void limitKeepsTableOrder() {
        TrackSearch search;
        search.index(fixture());
        // "a" matches entries 0, 2, 3, 4 and 6. With a limit of 2 the result is the first two in
        // table order, not the best two.
        QCOMPARE(search.find("a", 2), (QList<int>{0, 2}));
    }

    void updatesFollowTheTable() {
        TrackSearch search;
        search.index(fixture());
        // Index 1 gains a matching entry, index 6 is emptied so it drops out, and index 20 lies
        // past the end. Writing index 20 grows the indexed table to 21 entries.
        search.update(1, TrackEntry{"Halo (remix)", "/x/remix.mp3", 0, {}});
        search.update(6, TrackEntry{});
        search.update(20, TrackEntry{"Far away halo", "/x/far.mp3", 0, {}});
        QCOMPARE(search.find("halo"), (QList<int>{0, 1, 20}));
        QCOMPARE(search.size(), 21);
    }
};

QTEST_GUILESS_MAIN(TestTrackSearch)
#include "tst_tracksearch.moc"
