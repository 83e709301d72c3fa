// What a drop of folders and playlists turns into: the order of the files, the entries of the
// playlists, and the descriptions the files get.
#include "core/DropFill.h"
#include "core/GridState.h"
#include "core/NaturalOrder.h"
#include "core/Playlist.h"
#include "core/TagDescription.h"

#include <QTest>

using namespace tunegrid;

class TestDropSources : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs of digits compare by value, case is ignored, and a name that is a prefix of another
    // comes first.
    void naturalOrder_data() {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("sorted");
        QTest::newRow("numbers by value") << QStringList{"10 Song", "2 Song", "1 Song"}
                                          << QStringList{"1 Song", "2 Song", "10 Song"};
        // Leading zeros do not change the value: 9 < 010 < 0011.
        QTest::newRow("leading zeros") << QStringList{"track 010", "track 9", "track 0011"}
                                       << QStringList{"track 9", "track 010", "track 0011"};
        QTest::newRow("case does not split")
            << QStringList{"b", "A", "a 2", "B 1"} << QStringList{"A", "a 2", "b", "B 1"};
        QTest::newRow("numbers inside names")
            << QStringList{"Disc 2 Track 1", "Disc 1 Track 12", "Disc 1 Track 3"}
            << QStringList{"Disc 1 Track 3", "Disc 1 Track 12", "Disc 2 Track 1"};
        // The digit runs are longer than any 64-bit integer, yet the order still follows their
        // values, so they are not converted to one integer.
        QTest::newRow("numbers longer than 64 bits")
            << QStringList{"99999999999999999999999 b", "100000000000000000000000 a"}
            << QStringList{"99999999999999999999999 b", "100000000000000000000000 a"};
        QTest::newRow("a name and its extension")
            << QStringList{"song.mp3", "song"} << QStringList{"song", "song.mp3"};
        // Names that are equal apart from case are ordered by their exact characters, upper case
        // first, so the result does not depend on the sort's stability.
        QTest::newRow("equal but for case keeps a fixed order")
            << QStringList{"song", "Song", "SONG"} << QStringList{"SONG", "Song", "song"};
    }
    void naturalOrder() {
        QFETCH(QStringList, names);
        QFETCH(QStringList, sorted);
        sortNaturally(names);
        QCOMPARE(names, sorted);
        // A strict weak order: never both ways.
        for (const QString& a : sorted)
            for (const QString& b : sorted)
                QVERIFY(!(naturalLess(a, b) && naturalLess(b, a)));
    }

    // Relative entries are resolved against the playlist's own folder, so ../d.wav in /music gives
    // /d.wav; the count of unusable entries is written through the pointer.
    void playlists_data() {
        QTest::addColumn<QString>("playlist");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("paths");
        QTest::addColumn<int>("unusable");
        QTest::newRow("m3u relative and absolute")
            << "/music/list.m3u" << QByteArray("a.mp3\nsub/b.ogg\n/other/c.flac\n../d.wav\n")
            << QStringList{"/music/a.mp3", "/music/sub/b.ogg", "/other/c.flac", "/d.wav"} << 0;
        // Comment lines and blank or whitespace-only lines are dropped without counting as
        // unusable.
        QTest::newRow("extended m3u with comments and blank lines")
            << "/music/list.m3u"
            << QByteArray("#EXTM3U\n#EXTINF:123,Artist - Title\na.mp3\n\n   \n# a note\nb.mp3\n")
            << QStringList{"/music/a.mp3", "/music/b.mp3"} << 0;
        QTest::newRow("crlf and a byte order mark")
            << "/music/list.m3u8" << QByteArray("\xEF\xBB\xBF#EXTM3U\r\na.mp3\r\nb.mp3\r\n")
            << QStringList{"/music/a.mp3", "/music/b.mp3"} << 0;
        // Local file addresses become plain paths, with percent escapes decoded.
        QTest::newRow("file addresses")
            << "/music/list.m3u"
            << QByteArray("file:///songs/with%20blank.mp3\n"
                          "file:///songs/%C3%BCber.ogg\n")
            << QStringList{"/songs/with blank.mp3", QString::fromUtf8("/songs/über.ogg")} << 0;
        // A stream and a file address naming another host both count as unusable, which gives 2.
        QTest::newRow("streams and other hosts are unusable")
            << "/music/list.m3u"
            << QByteArray("http://radio.example/stream\nfile://host/a.mp3\nb.mp3\n")
            << QStringList{"/music/b.mp3"} << 2;
        QTest::newRow("utf-8 names")
            << "/music/list.m3u8" << QByteArray("F\xC3\xBCnf.mp3\n\xE6\x97\xA5.ogg\n")
            << QStringList{QString::fromUtf8("/music/Fünf.mp3"), QString::fromUtf8("/music/日.ogg")}
            << 0;
        QTest::newRow("latin-1 names in an old m3u")
            << "/music/list.m3u" << QByteArray("F\xFCnf.mp3\nCaf\xE9.mp3\n")
            << QStringList{QString::fromUtf8("/music/Fünf.mp3"),
                           QString::fromUtf8("/music/Café.mp3")}
            << 0;
        // Entries follow the number after File, compared as a number, so File10 comes after File2;
        // the Title, Length, NumberOfEntries and Version keys are ignored.
        QTest::newRow("pls in its numbered order")
            << "/music/list.pls"
            << QByteArray("[playlist]\nFile2=b.mp3\nTitle2=B\nFile1=/abs/a.mp3\nLength1=12\n"
                          "File10=c.mp3\nNumberOfEntries=3\nVersion=2\n")
            << QStringList{"/abs/a.mp3", "/music/b.mp3", "/music/c.mp3"} << 0;
        // Keys match regardless of case, so file1 and File1 are the same number; the first is kept
        // and the second counts as unusable together with the stream. %23 decodes to #, and the
        // upper-case extension still reads as pls.
        QTest::newRow("pls with crlf, addresses and a number given twice")
            << "/music/LIST.PLS"
            << QByteArray("[playlist]\r\nfile1=file:///x/a%23b.mp3\r\nFile1=other.mp3\r\n"
                          "File2=http://stream/\r\n")
            << QStringList{"/x/a#b.mp3"} << 2;
        QTest::newRow("empty playlist") << "/music/list.m3u" << QByteArray() << QStringList{} << 0;
    }
    void playlists() {
        QFETCH(QString, playlist);
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, paths);
        QFETCH(int, unusable);
        // Starting at -1 shows that the parser always writes the count, including zero.
        int bad = -1;
        QCOMPARE(parsePlaylist(bytes, playlist, &bad), paths);
        QCOMPARE(bad, unusable);
    }

    void playlistNames_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("playlist");
        QTest::newRow("m3u") << "/a/list.m3u" << true;
        QTest::newRow("m3u8 upper case") << "/a/LIST.M3U8" << true;
        QTest::newRow("pls") << "/a/list.pls" << true;
        QTest::newRow("music") << "/a/song.mp3" << false;
        // Only the file's own extension decides; a folder named like a playlist does not.
        QTest::newRow("m3u in a folder name") << "/a/list.m3u/song.ogg" << false;
    }
    void playlistNames() {
        QFETCH(QString, path);
        QFETCH(bool, playlist);
        QCOMPARE(isPlaylistName(path), playlist);
    }

    void targets_data() {
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("last");
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("skipOccupied");
        QTest::addColumn<QList<int>>("targets");
        QTest::addColumn<int>("occupied");
        // The table: tracks 2 and 4 hold files, the table ends at 5.
        QTest::newRow("replace") << 1 << 100 << 4 << false << QList<int>{1, 2, 3, 4} << 2;
        // Skipping occupied tracks passes over 2 and 4, and entries past the table's end count as
        // empty: 1, 3, 5, 6.
        QTest::newRow("fill empty only") << 1 << 100 << 4 << true << QList<int>{1, 3, 5, 6} << 0;
        QTest::newRow("past the table's end")
            << 4 << 100 << 4 << false << QList<int>{4, 5, 6, 7} << 1;
        // Fewer targets than files are returned when the range ends first: only 7 to 9 for five
        // files.
        QTest::newRow("stops at the last track")
            << 7 << 9 << 5 << false << QList<int>{7, 8, 9} << 0;
        // 32767 is the largest index a signed 16-bit value holds, so nothing goes past it.
        QTest::newRow("stops at the largest index")
            << 32766 << 40000 << 5 << false << QList<int>{32766, 32767} << 0;
        QTest::newRow("nothing to place") << 1 << 100 << 0 << false << QList<int>{} << 0;
    }
    void targets() {
        QFETCH(int, first);
        QFETCH(int, last);
        QFETCH(int, count);
        QFETCH(bool, skipOccupied);
        QFETCH(QList<int>, targets);
        QFETCH(int, occupied);
        const TrackList tracks{
            TrackEntry{}, TrackEntry{"d", "", 0, {}},       TrackEntry{"a", "/a.mp3", 0, {}},
            TrackEntry{}, TrackEntry{"b", "/b.mp3", 0, {}}, TrackEntry{}};
        const QList<int> got = dropTargets(tracks, first, last, count, skipOccupied);
        QCOMPARE(got, targets);
        QCOMPARE(occupiedTargets(tracks, got), occupied);
    }

    void lastReachableTrack_data() {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("last");
        // The view scrolls at most 255 columns of rows tracks each, and its last cell is rows ×
        // columns − 1 further on: 255 × 10 + 29 = 2579.
        QTest::newRow("10 x 3: 255 columns of scrolling") << 10 << 3 << 255 * 10 + 29;
        // 255 × 255 + 254 would pass 32767, so scrolling stops at the largest column c with c ×
        // 255 + 254 ≤ 32767, which is 127, giving 32639.
        QTest::newRow("255 x 1: the 16-bit index ends it") << 255 << 1 << 127 * 255 + 254;
        QTest::newRow("1 x 1") << 1 << 1 << 255;
    }
    void lastReachableTrack() {
        QFETCH(int, rows);
        QFETCH(int, columns);
        QFETCH(int, last);
        GridState g;
        g.Rows = quint8(rows);
        g.Columns = quint8(columns);
        QCOMPARE(g.lastReachableTrack(), last);
        // The view scrolled as far right as it goes shows that track in its last cell.
        g.CurrentColumn = 0;
        // Moves right one column at a time until the grid refuses, then recomputes the first
        // track, so the last cell shows the limit the scrolling really reaches.
        while (g.canScrollRight())
            ++g.CurrentColumn;
        g.syncFirstTrack();
        QCOMPARE(g.trackOfCell(g.pageSize() - 1), last);
    }

    void descriptions_data() {
        QTest::addColumn<QString>("artist");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("description");
        // Artist and title are joined by a spaced en dash; an artist without a title is not
        // enough, and the file name without its extension is used instead.
        QTest::newRow("artist and title") << "Artist"
                                          << "Title"
                                          << "/m/01 x.mp3" << QString::fromUtf8("Artist – Title");
        QTest::newRow("title only") << ""
                                    << "Title"
                                    << "/m/01 x.mp3"
                                    << "Title";
        QTest::newRow("artist only") << "Artist"
                                     << ""
                                     << "/m/01 x.mp3"
                                     << "01 x";
        QTest::newRow("no tags") << ""
                                 << ""
                                 << "/m/01 x.mp3"
                                 << "01 x";
        // Tags made only of whitespace count as missing, and only the last extension is cut from
        // the file name.
        QTest::newRow("blank tags") << "  "
                                    << " \t"
                                    << "/m/Song.v2.flac"
                                    << "Song.v2";
        // Each line break, including a CR LF pair, becomes a single space.
        QTest::newRow("line breaks in tags") << "A\nB"
                                             << "T\r\nU"
                                             << "/m/x.mp3" << QString::fromUtf8("A B – T U");
        QTest::newRow("no extension") << ""
                                      << ""
                                      << "/m/README"
                                      << "README";
        // A leading dot is not taken as an extension, so the whole name stays.
        QTest::newRow("hidden file") << ""
                                     << ""
                                     << "/m/.song"
                                     << ".song";
    }
    void descriptions() {
        QFETCH(QString, artist);
        QFETCH(QString, title);
        QFETCH(QString, path);
        QFETCH(QString, description);
        QCOMPARE(descriptionFromTags(artist, title, path), description);
    }
};

// Uses the GUI-less main, since these checks create no widgets.
QTEST_GUILESS_MAIN(TestDropSources)
#include "tst_dropsources.moc"
