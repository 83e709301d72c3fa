// A drop of folders, playlists and files turned into the list of music files to place.
#include "playback/MediaProbe.h"
#include "ui/grid/DropCollector.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace tunegrid;

namespace {

// Music, for these tests, is a file whose contents start with "MUSIC", whatever its name.
class ContentProbe : public MediaProbe {
public:
    // Playability depends only on the contents: a regular file that opens and starts with the five
    // bytes "MUSIC". So notes.mp3 fails despite its name, and a folder fails because it is not a
    // file.
    bool playable(const QString& path) override {
        QFile f(path);
        return QFileInfo(path).isFile() && f.open(QIODevice::ReadOnly) && f.read(5) == "MUSIC";
    }
    // Reports only whether the file is playable; the other fields stay empty.
    ProbedFile probe(const QString& path) override {
        return ProbedFile{playable(path), {}, {}, {}};
    }
};

} // namespace

class TestDropCollector : public QObject {
    Q_OBJECT

private:
    // One temporary folder serves every test; initTestCase fills it once, and it is removed when
    // the test object is destroyed.
    QTemporaryDir dir_;
    QString at(const QString& relative) const { return dir_.filePath(relative); }
    // Creates any missing parent folders first; by default the file gets contents that
    // ContentProbe calls music.
    void put(const QString& relative, const QByteArray& bytes = "MUSIC") {
        QVERIFY(QDir(dir_.path()).mkpath(QFileInfo(relative).path()));
        QFile f(at(relative));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // Turns the absolute paths in the result back into paths under the temporary folder, so the
    // expected lists can be written short.
    QStringList relative(const QStringList& files) const {
        QStringList out;
        for (const QString& f : files)
            out << QDir(dir_.path()).relativeFilePath(f);
        return out;
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(dir_.isValid());
        // A folder of an album, with a disc in a subfolder and things that are no music.
        put("album/10 Ten.mp3");
        put("album/2 Two.mp3");
        put("album/1 One.ogg");
        put("album/cover.jpg", "JPEG");
        put("album/notes.mp3", "text");
        // The hidden file and the file in .cache are music by content, yet the folder row neither
        // collects nor counts them, so hidden entries are passed over.
        put("album/.hidden.mp3");
        put("album/Disc 2/1 Eleven.flac");
        put("album/Disc 10/1 Last.flac");
        // This playlist inside the folder is neither collected nor counted as skipped when the
        // folder is dropped.
        put("album/Disc 2/list.m3u", "1 Eleven.flac\n");
        put("album/.cache/x.mp3");
        put("loose.wav");
        put("lists/party.m3u", "#EXTM3U\n../loose.wav\n../album/2 Two.mp3\nmissing.mp3\n"
                               "http://stream/\n../album/notes.mp3\n");
        put("lists/numbered.pls", "[playlist]\nFile2=../loose.wav\nFile1=../album/1 One.ogg\n");
        // A link from inside the album back to the album itself; the folder row, which lists each
        // file exactly once, shows the walk does not loop through it.
        QVERIFY(QFile::link(at("album"), at("album/Disc 2/loop")));
    }

    void collect_data() {
        QTest::addColumn<QStringList>("dropped");
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<int>("skipped");
        // Disc 2 comes before Disc 10 because numbers are compared by value, and only cover.jpg
        // and notes.mp3 count as skipped.
        QTest::newRow("a folder, down its subfolders in natural order")
            << QStringList{"album"}
            << QStringList{"album/1 One.ogg", "album/2 Two.mp3", "album/10 Ten.mp3",
                           "album/Disc 2/1 Eleven.flac", "album/Disc 10/1 Last.flac"}
            << 2; // cover.jpg, notes.mp3
        // Entries come in playlist order; missing.mp3, the stream and notes.mp3 are skipped, and
        // the #EXTM3U line does not count.
        QTest::newRow("a playlist in its own order")
            << QStringList{"lists/party.m3u"} << QStringList{"loose.wav", "album/2 Two.mp3"}
            << 3; // missing, stream, not music
        QTest::newRow("a numbered playlist") << QStringList{"lists/numbered.pls"}
                                             << QStringList{"album/1 One.ogg", "loose.wav"} << 0;
        // Results follow the dropped order, and loose.wav appears twice because it is dropped
        // directly and also listed in the playlist.
        QTest::newRow("a mix, in the order dropped")
            << QStringList{"loose.wav", "album/Disc 10", "lists/numbered.pls"}
            << QStringList{"loose.wav", "album/Disc 10/1 Last.flac", "album/1 One.ogg", "loose.wav"}
            << 0;
        // A path that does not exist counts as skipped like any other file that is not music.
        QTest::newRow("files that are no music")
            << QStringList{"album/cover.jpg", "album/notes.mp3", "nowhere.mp3"} << QStringList{}
            << 3;
    }
    void collect() {
        QFETCH(QStringList, dropped);
        QFETCH(QStringList, files);
        QFETCH(int, skipped);
        QStringList paths;
        for (const QString& d : dropped)
            paths << at(d);
        ContentProbe probe;
        const CollectedDrop got = collectDrop(paths, probe);
        QCOMPARE(relative(got.files), files);
        QCOMPARE(got.skipped, skipped);
        QVERIFY(!got.cancelled);
    }

    void cancelKeepsWhatWasFound() {
        ContentProbe probe;
        QList<int> heard;
        // The callback receives the running count of files looked at, and the walk stops at the
        // first false return; here, after the third file, the three found so far are kept and the
        // result is marked cancelled.
        const CollectedDrop got = collectDrop({at("album")}, probe, [&](int looked) {
            heard << looked;
            return looked < 3;
        });
        QVERIFY(got.cancelled);
        QCOMPARE(heard, (QList<int>{1, 2, 3}));
        QCOMPARE(relative(got.files),
                 (QStringList{"album/1 One.ogg", "album/2 Two.mp3", "album/10 Ten.mp3"}));
    }
};

QTEST_GUILESS_MAIN(TestDropCollector)
#include "tst_dropcollector.moc"
