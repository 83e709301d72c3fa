// Looking into dropped files: which ones play, what their tags say, and how long they are.
#include "TestAudio.h"

#include "playback/MediaProbe.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <future>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace tunegrid;

namespace {

int niceOf(pid_t thread) {
    return ::getpriority(PRIO_PROCESS, id_t(thread));
}

// The threads of this process whose nice value is above `nice`.
int threadsNicerThan(int nice) {
    int count = 0;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        errno = 0;
        const int n = niceOf(pid_t(tid.toInt()));
        if (errno == 0 && n > nice)
            ++count;
    }
    return count;
}

} // namespace

class TestMediaProbe : public QObject {
    Q_OBJECT

private:
    QTemporaryDir dir_;
    std::unique_ptr<MediaProbe> probe_;
    QString file(const QString& name) const { return dir_.filePath(name); }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(dir_.isValid());
        probe_ = createGstMediaProbe();
        QVERIFY(probe_);
        for (const char* kind : {"wav", "mp3", "ogg", "flac"}) {
            const QString k = QLatin1String(kind);
            QVERIFY(testaudio::makeTone(file("both." + k), 0.3, "Singer", "Song"));
            QVERIFY(testaudio::makeTone(file("title." + k), 0.3, QString(), "Song"));
            QVERIFY(testaudio::makeTone(file("none." + k), 0.3));
        }
        QVERIFY(testaudio::makeTruncatedCopy(file("none.mp3"), file("cut.mp3"), 3000));
        QFile text(file("text.mp3"));
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write(QByteArray("This is a letter, not a song.\n").repeated(200));
        text.close();
        QFile empty(file("empty.ogg"));
        QVERIFY(empty.open(QIODevice::WriteOnly));
        empty.close();
        QVERIFY(QDir(dir_.path()).mkdir("folder.mp3"));
        QVERIFY(::mkfifo(QFile::encodeName(file("pipe.mp3")).constData(), 0600) == 0);
        QVERIFY(QFile::copy(file("none.wav"), file("wav named.txt")));
        QVERIFY(QFile::copy(file("both.flac"), file("unreadable.flac")));
        QVERIFY(QFile::setPermissions(file("unreadable.flac"), QFileDevice::WriteOwner));
    }

    void probe_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("playable");
        QTest::addColumn<QString>("artist");
        QTest::addColumn<QString>("title");
        for (const char* kind : {"wav", "mp3", "ogg", "flac"}) {
            const QString k = QLatin1String(kind);
            QTest::addRow("%s with artist and title", kind) << "both." + k << true << "Singer"
                                                            << "Song";
            QTest::addRow("%s with a title only", kind) << "title." + k << true << ""
                                                        << "Song";
            QTest::addRow("%s without tags", kind) << "none." + k << true << ""
                                                   << "";
        }
        QTest::newRow("by contents, not by name") << "wav named.txt" << true << ""
                                                  << "";
        QTest::newRow("text named .mp3") << "text.mp3" << false << ""
                                         << "";
        QTest::newRow("empty file") << "empty.ogg" << false << ""
                                    << "";
        QTest::newRow("missing file") << "missing.mp3" << false << ""
                                      << "";
        QTest::newRow("folder") << "folder.mp3" << false << ""
                                << "";
        QTest::newRow("named pipe") << "pipe.mp3" << false << ""
                                    << "";
    }
    void probe() {
        QFETCH(QString, name);
        QFETCH(bool, playable);
        QFETCH(QString, artist);
        QFETCH(QString, title);
        QCOMPARE(probe_->playable(file(name)), playable);
        const ProbedFile found = probe_->probe(file(name));
        QCOMPARE(found.playable, playable);
        QCOMPARE(found.artist, artist);
        QCOMPARE(found.title, title);
        // Every tone is 0.3 s long; an encoder may pad its frames by a few tens of milliseconds.
        if (playable) {
            QVERIFY(found.lengthMs);
            QVERIFY2(qAbs(*found.lengthMs - 300) <= 100,
                     qPrintable(QString::number(*found.lengthMs)));
        } else {
            QVERIFY(!found.lengthMs);
        }
    }

    // The threads that look into a file give way to the window (a higher nice value) and are the
    // probe's own, ending with each look: none of the framework's shared threads, which later
    // play music, is left behind at that value, and the calling thread keeps its own.
    void threadsGiveWay() {
        const int own = niceOf(::gettid());
        if (own >= 19)
            QSKIP("the tests run at the lowest priority already");
        std::atomic<bool> stop{false};
        auto looking = std::async(std::launch::async, [&] {
            const std::unique_ptr<MediaProbe> probe = createGstMediaProbe();
            const int before = niceOf(::gettid());
            bool tagged = true;
            while (!stop && tagged)
                tagged = probe->probe(file("both.ogg")).title == "Song";
            return tagged && niceOf(::gettid()) == before;
        });
        const auto stopLooking = qScopeGuard([&] { stop = true; }); // a failed check ends it too
        QTRY_VERIFY_WITH_TIMEOUT(threadsNicerThan(own) > 0, 60000);
        stop = true;
        QVERIFY(looking.get());
        QTRY_COMPARE_WITH_TIMEOUT(threadsNicerThan(own), 0, 60000);
        QCOMPARE(niceOf(::gettid()), own);
    }

    // A file cut short is still of its kind; an unreadable one is no file to place (unless the
    // tests run with the powers of root, which reads it all the same).
    void damagedFiles() {
        QVERIFY(probe_->playable(file("cut.mp3")));
        if (::geteuid() != 0)
            QVERIFY(!probe_->probe(file("unreadable.flac")).playable);
    }
};

QTEST_GUILESS_MAIN(TestMediaProbe)
#include "tst_mediaprobe.moc"
