// Drops on a real main window, offscreen, with a probe that needs no media framework: what is
// taken, where the files go (past the page, up to the table's end), the question before
// replacing, the progress with its Cancel, and the tags that replace the file names.
#include "FakeCellDialogs.h"
#include "FakeMediaEngine.h"
#include "FakeMediaProbe.h"
#include "TempSettings.h"

#include "app/Application.h"
#include "ui/main/PlaybackController.h"
#include "ui/main/frmMain.h"

#include <QApplication>
#include <QLabel>
#include <QMimeData>
#include <QProgressDialog>
#include <QPushButton>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>

using namespace tunegrid;

namespace {

QTemporaryDir gMusic;

QString music(const QString& name, const QByteArray& contents = "x") {
    const QString path = gMusic.filePath(name);
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(contents);
    return path;
}

// Tracks 0 to `count` - 1 hold "Old n".
QByteArray filledTracks(int count) {
    QByteArray descriptions = "[Track Description]\n", locations = "[Track Location]\n";
    for (int n = 0; n < count; ++n) {
        descriptions +=
            QByteArray("Number#") + QByteArray::number(n) + "=Old " + QByteArray::number(n) + "\n";
        locations += QByteArray("Number#") + QByteArray::number(n) + "=" +
                     music(QStringLiteral("old%1.mp3").arg(n)).toUtf8() + "\n";
    }
    return descriptions + locations +
           "[File Description]\nBoundry Limit=" + QByteArray::number(qMax(count - 1, 0)) + "\n";
}

struct Fixture {
    TempSettings ini;
    FakeMediaEngine media;
    FakeCellDialogs dialogs;
    Application app;
    Model& model = app.model();
    frmMain& window = app.window();
    DropPlacer& drops = app.playback().dropPlacer();

    explicit Fixture(const QByteArray& contents = {}, MediaProbeFactory probes = {})
        : ini(contents), app({.settingsPath = ini.path(),
                              .media = &media,
                              .dialogs = &dialogs,
                              .probes = probes ? probes : FakeMediaProbe::probes()}) {
        window.show();
    }

    // Drags `urls` over cell `cell` and drops them; true when the drag was taken. Returns once
    // the files are placed (or left out).
    bool drop(int cell, const QList<QUrl>& urls) {
        QMimeData data;
        data.setUrls(urls);
        const QPoint at = window.cell(cell)->geometry().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(window.clientArea(), &enter);
        QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(window.clientArea(), &move);
        QSignalSpy placed(&drops, &DropPlacer::placed);
        QDropEvent dropped(at, Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(window.clientArea(), &dropped);
        const bool taken = enter.isAccepted() && move.isAccepted() && dropped.isAccepted();
        if (taken && placed.isEmpty())
            placed.wait(60000);
        return taken;
    }
    QString iniText() {
        app.settings().waitForBackgroundWrites();
        return QString::fromUtf8(ini.read());
    }
};

QList<QUrl> urls(const QStringList& paths) {
    QList<QUrl> list;
    for (const QString& p : paths)
        list << QUrl::fromLocalFile(p);
    return list;
}

} // namespace

class TestGridDrop : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QVERIFY(gMusic.isValid()); }

    void whatIsTaken_data() {
        QTest::addColumn<QList<QUrl>>("dropped");
        QTest::addColumn<bool>("taken");
        const QUrl file = QUrl::fromLocalFile(music("taken.mp3"));
        QTest::newRow("a file") << QList<QUrl>{file} << true;
        QTest::newRow("a folder") << QList<QUrl>{QUrl::fromLocalFile(gMusic.path())} << true;
        QTest::newRow("web address")
            << QList<QUrl>{QUrl("https://example.invalid/a.mp3"), file} << false;
        QTest::newRow("missing file")
            << QList<QUrl>{QUrl::fromLocalFile("/no/such.mp3"), file} << false;
        QTest::newRow("nothing") << QList<QUrl>{} << false;
    }
    void whatIsTaken() {
        QFETCH(QList<QUrl>, dropped);
        QFETCH(bool, taken);
        Fixture f(filledTracks(2));
        const QString before = f.iniText();
        QCOMPARE(f.drop(5, dropped), taken);
        if (!taken)
            QCOMPARE(f.iniText(), before);
    }

    // Every drop taken starts once and ends once, after its tags, with the files it placed (the
    // loudness scan waits in between and then measures them); one that places nothing ends
    // with none.
    void everyDropEndsOnce_data() {
        QTest::addColumn<int>("filled");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("placesFiles");
        QTest::newRow("on empty entries") << 0 << int(ReplaceAnswer::Cancel) << true;
        QTest::newRow("replace cancelled") << 2 << int(ReplaceAnswer::Cancel) << false;
        QTest::newRow("replace accepted") << 2 << int(ReplaceAnswer::Yes) << true;
    }
    void everyDropEndsOnce() {
        QFETCH(int, filled);
        QFETCH(int, answer);
        QFETCH(bool, placesFiles);
        Fixture f(filledTracks(filled));
        f.dialogs.replaceAnswer = [answer](int) { return ReplaceAnswer(answer); };
        const QStringList files{music("ends/one.mp3"), music("ends/two.ogg")};
        QSignalSpy started(&f.drops, &DropPlacer::started);
        QSignalSpy ended(&f.drops, &DropPlacer::ended);
        QVERIFY(f.drop(0, urls(files)));
        QVERIFY(ended.count() == 1 || ended.wait(60000));
        QCOMPARE(started.count(), 1);
        QCOMPARE(ended.first().at(0).toStringList(), placesFiles ? files : QStringList());
        QCoreApplication::processEvents(); // nothing more comes
        QCOMPARE(ended.count(), 1);
    }

    // A folder, a playlist and a file in one drop: the folder's music in natural order (the
    // text file left out), then the playlist's entries in its order, then the file.
    void folderPlaylistAndFile() {
        Fixture f;
        const QString a2 = music("album/2 Song.mp3"), a10 = music("album/10 Song.mp3");
        music("album/notes.txt", "text, not music");
        const QString p1 = music("p/one.ogg"), p2 = music("p/two.flac");
        const QString list = music("p/list.m3u", "#EXTM3U\ntwo.flac\r\none.ogg\nmissing.mp3\n");
        const QString single = music("single.wav");
        QSignalSpy placed(&f.drops, &DropPlacer::placed);
        QVERIFY(f.drop(3, urls({gMusic.filePath("album"), list, single})));
        QCOMPARE(placed.first().at(0).toInt(), 5);
        QCOMPARE(placed.first().at(1).toInt(), 2); // the text file and the missing entry
        const QStringList expected{a2, a10, p2, p1, single};
        for (int i = 0; i < expected.size(); ++i) {
            QCOMPARE(f.model.Tracks.at(3 + i).Location, expected.at(i));
            QCOMPARE(f.model.Tracks.at(3 + i).Description,
                     QFileInfo(expected.at(i)).completeBaseName());
            QCOMPARE(f.window.cell(3 + i)->text(), QFileInfo(expected.at(i)).completeBaseName());
        }
        QVERIFY(f.iniText().contains("Number#7=" + single));
        QVERIFY(f.dialogs.replaceCounts.isEmpty());
    }

    // Yes replaces, No fills only the empty cells after the dropped-on one, Cancel places
    // nothing. Tracks 0 and 1 hold files; three files are dropped on cell 0.
    void replaceFillEmptyOrCancel_data() {
        QTest::addColumn<int>("answer");
        QTest::addColumn<QList<int>>("filled");
        QTest::newRow("Yes") << int(ReplaceAnswer::Yes) << QList<int>{0, 1, 2};
        QTest::newRow("No") << int(ReplaceAnswer::No) << QList<int>{2, 3, 4};
        QTest::newRow("Cancel") << int(ReplaceAnswer::Cancel) << QList<int>{};
    }
    void replaceFillEmptyOrCancel() {
        QFETCH(int, answer);
        QFETCH(QList<int>, filled);
        Fixture f(filledTracks(2));
        f.dialogs.replaceAnswer = [answer](int) { return ReplaceAnswer(answer); };
        const QStringList files{music("r1.mp3"), music("r2.mp3"), music("r3.mp3")};
        const QString before = f.iniText();
        QVERIFY(f.drop(0, urls(files)));
        QCOMPARE(f.dialogs.replaceCounts, QList<int>{2}); // asked once, for both
        for (int i = 0; i < filled.size(); ++i) {
            QCOMPARE(f.model.Tracks.at(filled.at(i)).Location, files.at(i));
            QVERIFY(f.iniText().contains(
                QStringLiteral("Number#%1=%2").arg(filled.at(i)).arg(files.at(i))));
        }
        if (filled.isEmpty())
            QCOMPARE(f.iniText(), before);
        if (!filled.contains(0))
            QCOMPARE(f.model.Tracks.at(0).Description, QString("Old 0"));
    }

    // A trim is of the file it was set for: a drop of another file takes it away, in the table
    // and the settings file; the same file dropped again keeps it.
    void dropAndTheTrim() {
        Fixture f(filledTracks(2) + "[Track Trims]\nNumber#0=1000,5000\nNumber#1=2000,\n");
        QCOMPARE(f.model.Tracks.at(0).Trim, (TrackTrim{1000, 5000}));
        f.dialogs.replaceAnswer = [](int) { return ReplaceAnswer::Yes; };
        QVERIFY(f.drop(0, urls({music("new.mp3"), f.model.Tracks.at(1).Location})));
        QCOMPARE(f.model.Tracks.at(0).Trim, TrackTrim{});
        QCOMPARE(f.model.Tracks.at(1).Trim, (TrackTrim{2000, std::nullopt}));
        const QString text = f.iniText();
        QVERIFY2(text.contains("[Track Trims]\nNumber#1=2000,\n"), qPrintable(text));
        QVERIFY2(!text.contains("Number#0=1000,5000"), qPrintable(text));
    }

    // The files run down the column and on past the page; at the last track a page can show
    // the rest is left out. The settings file's bound covers the last one written.
    void pastThePageUpToTheTablesEnd_data() {
        QTest::addColumn<int>("scrollsRight");
        QTest::addColumn<int>("cell");
        QTest::addColumn<QList<int>>("filled");
        QTest::addColumn<int>("bound");
        QTest::newRow("across the page edge") << 0 << 29 << QList<int>{29, 30, 31, 32} << 32;
        // 10 x 3: the view stops at table column 255, whose page ends at track 2579.
        QTest::newRow("at the table's end") << 255 << 28 << QList<int>{2578, 2579} << 2579;
    }
    void pastThePageUpToTheTablesEnd() {
        QFETCH(int, scrollsRight);
        QFETCH(int, cell);
        QFETCH(QList<int>, filled);
        QFETCH(int, bound);
        Fixture f;
        for (int i = 0; i < scrollsRight; ++i)
            f.window.ScrollPage(PageNavigator::ScrollRight);
        const QString title = f.window.windowTitle();
        const QStringList files{music("e1.mp3"), music("e2.mp3"), music("e3.mp3"), music("e4.mp3")};
        QVERIFY(f.drop(cell, urls(files)));
        QCOMPARE(lastIndex(f.model.Tracks) >= filled.last(), true);
        for (int i = 0; i < filled.size(); ++i)
            QCOMPARE(f.model.Tracks.at(filled.at(i)).Location, files.at(i));
        QVERIFY(lastIndex(f.model.Tracks) < filled.last() + f.model.Grid.pageSize());
        QVERIFY(f.iniText().contains(QStringLiteral("Boundry Limit=%1").arg(bound)));
        QCOMPARE(f.window.windowTitle(), title); // the first filled cell was on the page
    }

    // With the page full and No, the first filled cell lies on a later page: it is shown.
    void thePageShowsTheFirstFilledCell() {
        Fixture f(filledTracks(30));
        f.dialogs.replaceAnswer = [](int) { return ReplaceAnswer::No; };
        QVERIFY(f.drop(4, urls({music("later.mp3")})));
        QCOMPARE(f.model.Tracks.at(30).Location, music("later.mp3"));
        QCOMPARE(f.window.windowTitle(), QString("Tunegrid: Tracks 31 To60"));
        QCOMPARE(f.window.cell(0)->text(), QString("later"));
    }

    // The cells show the file names at once; the tags follow from a worker thread and are
    // written to the settings file. An entry edited meanwhile keeps the edit.
    void tagsReplaceTheFileNames() {
        const QString both = music("t/both.mp3"), title = music("t/title.ogg"),
                      none = music("t/none.flac"), edited = music("t/edited.wav");
        FakeMediaProbe::Tags tags;
        tags[both] = {true, "Singer", "Song", {}};
        tags[title] = {true, "", "Only Title", {}};
        tags[edited] = {true, "Someone", "Something", {}};
        Fixture f({}, FakeMediaProbe::probes(tags));
        QSignalSpy tagsRead(&f.drops, &DropPlacer::tagsRead);
        // The tag worker starts when the files are placed: the edit lands before its results.
        connect(&f.drops, &DropPlacer::placed, &f.drops, [&f] {
            f.app.playback().cellActions().storeEntry(3, "Mine", f.model.Tracks[3].Location);
        });
        QVERIFY(f.drop(0, urls({both, title, none, edited})));
        QVERIFY(tagsRead.count() == 1 || tagsRead.wait(60000));
        const QStringList expected{QString::fromUtf8("Singer \u2013 Song"), "Only Title", "none",
                                   "Mine"};
        for (int i = 0; i < expected.size(); ++i) {
            QCOMPARE(f.model.Tracks.at(i).Description, expected.at(i));
            QCOMPARE(f.window.cell(i)->text(), expected.at(i));
        }
        QVERIFY(f.iniText().contains(QString::fromUtf8("Number#0=Singer \u2013 Song")));
        QVERIFY(f.iniText().contains("Number#1=Only Title"));
    }

    // Read tags reach the GUI thread in batches small enough to write between two frames: a
    // batch goes when it is old enough or full, whichever comes first, and never empty.
    void tagBatchDue_data() {
        QTest::addColumn<int>("entries");
        QTest::addColumn<qint64>("sinceSentMs");
        QTest::addColumn<bool>("due");
        constexpr int full = DropPlacer::kTagBatchEntries;
        constexpr qint64 old = DropPlacer::kTagBatchMs;
        QTest::newRow("one, just begun") << 1 << qint64(0) << false;
        QTest::newRow("one, old enough") << 1 << old << true;
        QTest::newRow("almost full, almost old") << full - 1 << old - 1 << false;
        QTest::newRow("full at once") << full << qint64(0) << true;
        QTest::newRow("more than full") << full + 1 << qint64(0) << true;
        QTest::newRow("empty, however old") << 0 << 10 * old << false;
    }
    void tagBatchDue() {
        QFETCH(int, entries);
        QFETCH(qint64, sinceSentMs);
        QFETCH(bool, due);
        QCOMPARE(DropPlacer::tagBatchDue(entries, sinceSentMs), due);
    }

    // A drop that takes a while shows its progress; Cancel there places nothing. The probe
    // holds the first file until the test lets it go, so "a while" does not depend on the
    // machine.
    void progressWithCancel() {
        auto gate = std::make_shared<QSemaphore>();
        const MediaProbeFactory held = [gate] {
            class HeldProbe : public FakeMediaProbe {
            public:
                explicit HeldProbe(std::shared_ptr<QSemaphore> g)
                    : FakeMediaProbe({}), gate_(std::move(g)) {}
                bool playable(const QString& path) override {
                    gate_->acquire();
                    gate_->release();
                    return FakeMediaProbe::playable(path);
                }

            private:
                std::shared_ptr<QSemaphore> gate_;
            };
            return std::make_unique<HeldProbe>(gate);
        };
        Fixture f({}, held);
        QSignalSpy placed(&f.drops, &DropPlacer::placed);
        QMimeData data;
        data.setUrls(urls({music("slow1.mp3"), music("slow2.mp3")}));
        const QPoint at = f.window.cell(0)->geometry().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(f.window.clientArea(), &enter);
        QDropEvent dropped(at, Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(f.window.clientArea(), &dropped);
        QVERIFY(f.drops.collecting());
        QProgressDialog* progress = nullptr;
        while (!progress) {
            QTest::qWait(20);
            progress = f.window.findChild<QProgressDialog*>();
        }
        QVERIFY(progress->isVisible());
        QVERIFY(!f.drop(1, urls({music("second.mp3")}))); // one drop at a time
        QTest::mouseClick(progress->findChild<QPushButton*>(), Qt::LeftButton);
        gate->release();
        QVERIFY(placed.count() == 1 || placed.wait(60000));
        QCOMPARE(placed.first().at(0).toInt(), 0);
        QVERIFY(!f.model.Tracks.at(0).hasTrack());
        QVERIFY(!f.window.findChild<QProgressDialog*>());
    }
};

QTEST_MAIN(TestGridDrop)
#include "tst_griddrop.moc"
