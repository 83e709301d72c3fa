// Damaged, odd and unwritable settings files: the program still starts with a usable grid, shows
// every track it could read, and its shutdown neither loses what was readable nor hides a failed
// write. Each case runs the real main window (offscreen) in a child process (this program run
// again), so that a case may drop privileges, limit the file size or sit on a full disk.
#include "FakeGridPrompter.h"
#include "LoneMainWindow.h"
#include "TempSettings.h"

#include <QApplication>
#include <QLabel>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <cstdio>
#include <grp.h>
#include <memory>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace tunegrid;

namespace {

constexpr char kProgramPath[] = "TUNEGRID_BAD_SETTINGS_RUN";
constexpr int kSkipped = 77; // the child could not set up its conditions

// The child: the main window on the settings file at `path`; prints its title and the caption of
// every cell, then shuts down as the program does.
int runProgram(const QString& path, int argc, char* argv[]) {
    QApplication app(argc, argv);
    FakeGridPrompter prompter;
    LoneMainWindow lone(path, prompter);
    frmMain& window = lone.window;
    std::printf("title %s\n", window.windowTitle().toUtf8().toPercentEncoding().constData());
    for (int k = 0; k < window.cellCount(); ++k)
        std::printf("cell %s\n", window.cell(k)->text().toUtf8().toPercentEncoding().constData());
    std::fflush(stdout);
    window.ShutDown();
    return 0;
}

enum Kind { Plain, Directory, Fifo, NoRead, ReadOnlyFile, ReadOnlyFolder, FullDisk, SizeLimit };

QByteArray junk(int size, quint32 seed) {
    QRandomGenerator random(seed);
    QByteArray bytes(size, Qt::Uninitialized);
    for (char& c : bytes)
        c = char(random.bounded(256));
    // Plenty of NULs, as in a file overwritten by a crash.
    for (int i = 0; i < size; i += 7)
        bytes[i] = '\0';
    return bytes;
}

const QByteArray kBound = "[File Description]\nBoundry Limit=29\n";
const QByteArray kDescriptions = "[Track Description]\nNumber#0=First song\nNumber#1=Second "
                                 "song\nNumber#2=Third song\n";
const QByteArray kLocations = "[Track Location]\nNumber#0=/music/one.mp3\nNumber#1=/music/"
                              "two.mp3\nNumber#2=/music/three.mp3\n";
const QByteArray kTracks = kBound + kDescriptions + kLocations;
const QStringList kCaptions = {"First song", "Second song", "Third song"};

// The tracks and many lines besides, about 64 KB: too big for a second copy on a 96 KB disk.
QByteArray bulky() {
    QByteArray notes = "[Notes]\n";
    for (int i = 0; notes.size() < 64 * 1024; ++i)
        notes += "note " + QByteArray::number(i) + "=kept whatever happens to the disk\n";
    return kTracks + notes;
}

QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

TrackList readTracks(const QString& path) {
    TrackList tracks;
    Settings(path).ReadTrackTable(tracks);
    return tracks;
}

// The first folder on the way to `path` that the user "nobody" may not pass, or empty when it
// may pass them all. A build tree or TMPDIR in a home folder closed to others (root's is mode 0700)
// is out of its reach, and execve would only say "Permission denied".
QString closedToNobody(const QString& path) {
    const QString full = QFileInfo(path).canonicalFilePath();
    QString dir = QStringLiteral("/");
    const QStringList parts = full.split(u'/', Qt::SkipEmptyParts);
    for (int i = 0; i < parts.size(); ++i) {
        struct stat st {};
        if (::stat(QFile::encodeName(dir).constData(), &st) != 0)
            return dir;
        // Only the first class of owner, group and others that matches counts; nobody has no
        // supplementary groups once the child drops them.
        const mode_t search = st.st_uid == 65534 ? S_IXUSR : st.st_gid == 65534 ? S_IXGRP : S_IXOTH;
        if (!(st.st_mode & search))
            return dir;
        dir = QDir(dir).filePath(parts[i]);
    }
    return {};
}

struct Run {
    int exitCode = -1;
    QString title;
    QStringList captions;
    QByteArray errors;
};

} // namespace

class TestBadSettings : public QObject {
    Q_OBJECT

    // Starts the child on `settingsPath`, through `program` and `arguments` when given (a copy of
    // this program, or a wrapper that runs it at the end), with `modifier` run in the child before
    // it starts.
    Run runChild(const QString& settingsPath, const std::function<void()>& modifier = {},
                 const QString& program = {}, const QStringList& arguments = {},
                 int timeoutMs = 240000) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QLatin1String(kProgramPath), settingsPath);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        p.setProcessEnvironment(env);
        if (modifier)
            p.setChildProcessModifier(modifier);
        p.start(program.isEmpty() ? QCoreApplication::applicationFilePath() : program, arguments);
        Run run;
        if (!p.waitForStarted(30000) || !p.waitForFinished(timeoutMs)) {
            p.kill();
            p.waitForFinished();
            run.errors = "the child did not run: " + p.errorString().toUtf8();
            return run;
        }
        run.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        run.errors = p.readAllStandardError();
        for (const QByteArray& line : p.readAllStandardOutput().split('\n')) {
            if (line.startsWith("title "))
                run.title = QString::fromUtf8(QByteArray::fromPercentEncoding(line.mid(6)));
            else if (line.startsWith("cell "))
                run.captions << QString::fromUtf8(QByteArray::fromPercentEncoding(line.mid(5)));
        }
        return run;
    }

private Q_SLOTS:
    void badFiles_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QStringList>("captions"); // of the first cells; the rest are empty
        QTest::addColumn<bool>("saves");
        QTest::addColumn<QByteArray>("why");         // what standard error says when it does not
        QTest::addColumn<QList<QByteArray>>("kept"); // whole lines the saved file still holds

        const QByteArray big(10 * 1024 * 1024, 'x');
        const QByteArray longKey = QByteArray(100000, 'k') + "=/music/long.mp3";
        const QByteArray nulDescription("Number#0=Fi\0rst song", 20);
        const QByteArray nulLine("\0\0junk\0", 7);

        QTest::newRow("binary junk around entries")
            << junk(4096, 1) + '\n' + kTracks + junk(4096, 2) << int(Plain) << kCaptions << true
            << QByteArray() << QList<QByteArray>{"Number#0=/music/one.mp3", "Number#2=Third song"};
        QTest::newRow("binary junk only") << junk(8192, 3) << int(Plain) << QStringList() << true
                                          << QByteArray() << QList<QByteArray>{};
        QTest::newRow("10 MB line")
            << kBound + kDescriptions + big + '\n' + kLocations << int(Plain) << kCaptions << true
            << QByteArray() << QList<QByteArray>{big, "Number#1=Second song"};
        QTest::newRow("10 MB value")
            << kBound + kDescriptions + kLocations + "[Other]\nhuge=" + big + '\n'
            << int(Plain) << kCaptions << true << QByteArray() << QList<QByteArray>{"huge=" + big};
        QTest::newRow("line without equals sign")
            << kBound + "[Track Description]\nno equals sign here\n" + kDescriptions.mid(20) +
                   kLocations
            << int(Plain) << kCaptions << true << QByteArray()
            << QList<QByteArray>{"no equals sign here", "Number#0=/music/one.mp3"};
        QTest::newRow("section headers without ]")
            << kBound + "[Track Description\n" + kDescriptions.mid(20) + "[Track Location\n" +
                   kLocations.mid(17)
            << int(Plain) << kCaptions << true << QByteArray()
            << QList<QByteArray>{"[Track Description", "[Track Location",
                                 "Number#1=/music/two.mp3"};
        QTest::newRow("duplicated sections and keys")
            << kBound + "[Track Description]\nNumber#0=First song\nNumber#0=Shadowed song\n" +
                   kDescriptions.mid(20) + kLocations +
                   "[track location]\nNumber#1=/music/shadowed.mp3\n"
            << int(Plain) << kCaptions << true << QByteArray()
            << QList<QByteArray>{"Number#0=Shadowed song", "[track location]",
                                 "Number#1=/music/shadowed.mp3", "Number#1=/music/two.mp3"};
        QTest::newRow("NUL bytes")
            << kBound + "[Track Description]\n" + nulDescription + '\n' + nulLine + '\n' +
                   kDescriptions.mid(40) + kLocations
            << int(Plain)
            << QStringList{QString::fromUtf8(nulDescription.mid(9)), "Second song", "Third song"}
            << true << QByteArray() << QList<QByteArray>{nulLine, "Number#0=/music/one.mp3"};
        QTest::newRow("key of 100,000 characters")
            << kBound + kDescriptions + "[Track Location]\n" + longKey + '\n' + kLocations.mid(17)
            << int(Plain) << kCaptions << true << QByteArray() << QList<QByteArray>{longKey};
        QTest::newRow("a directory") << QByteArray() << int(Directory) << QStringList() << false
                                     << QByteArray("cannot be read") << QList<QByteArray>{};
        QTest::newRow("a named pipe") << QByteArray() << int(Fifo) << QStringList() << false
                                      << QByteArray("cannot be read") << QList<QByteArray>{};
        QTest::newRow("no read permission") << kTracks << int(NoRead) << QStringList() << false
                                            << QByteArray("cannot be read") << QList<QByteArray>{};
        QTest::newRow("read-only file") << kTracks << int(ReadOnlyFile) << kCaptions << false
                                        << QByteArray("is read-only") << QList<QByteArray>{};
        QTest::newRow("read-only folder") << kTracks << int(ReadOnlyFolder) << kCaptions << false
                                          << QByteArray("Permission denied") << QList<QByteArray>{};
        QTest::newRow("full disk") << bulky() << int(FullDisk) << kCaptions << false
                                   << QByteArray("No space left on device") << QList<QByteArray>{};
        QTest::newRow("file size limit") << bulky() << int(SizeLimit) << kCaptions << false
                                         << QByteArray("File too large") << QList<QByteArray>{};
    }

    void badFiles() {
        QFETCH(QByteArray, content);
        QFETCH(int, kind);
        QFETCH(QStringList, captions);
        QFETCH(bool, saves);
        QFETCH(QByteArray, why);
        QFETCH(QList<QByteArray>, kept);

        TempSettings tmp;
        QString path = tmp.path();
        // Where the file is after the run (a full disk is copied out of its namespace).
        QString after = path;
        std::function<void()> modifier;
        std::unique_ptr<QTemporaryDir> reachable; // holds the copy of this program nobody runs
        QString program;
        QStringList arguments;
        const bool root = ::geteuid() == 0;
        const QByteArray folder = QFile::encodeName(tmp.dirPath());
        const QByteArray file = QFile::encodeName(path);

        if (kind == Fifo) {
            QVERIFY(::mkfifo(file.constData(), 0600) == 0);
        } else if (kind == Directory) {
            QVERIFY(QDir(tmp.dirPath()).mkpath(QStringLiteral("Tunegrid.ini/inside")));
            writeFile(path + QStringLiteral("/inside/keep.txt"), "keep\n");
        } else {
            writeFile(path, content);
        }
        // Reading a named pipe would wait for a writer.
        const TrackList before = kind == Fifo ? TrackList() : readTracks(path);

        switch (kind) {
        case NoRead:
        case ReadOnlyFile:
        case ReadOnlyFolder:
            if (kind == NoRead)
                QVERIFY(::chmod(file.constData(), 0) == 0);
            if (kind == ReadOnlyFile)
                QVERIFY(::chmod(file.constData(), 0444) == 0);
            if (root) {
                // Mode bits do not stop root: the window runs as the unprivileged "nobody",
                // which owns the folder and the file as a user would own their own.
                QVERIFY(::chown(folder.constData(), 65534, 65534) == 0);
                QVERIFY(::chown(file.constData(), 65534, 65534) == 0);
                modifier = [] {
                    if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 ||
                        ::setuid(65534) != 0)
                        ::_exit(kSkipped);
                };
                // This program may sit where nobody cannot reach it (a build tree in root's home,
                // closed to others), so nobody runs a copy in a fresh folder open to all. The
                // test's own libraries are linked in statically; a shared one left out of reach
                // would fail the case with the loader's message.
                reachable = std::make_unique<QTemporaryDir>(
                    QDir::tempPath() + QStringLiteral("/tunegrid-child-XXXXXX"));
                QVERIFY2(reachable->isValid(), qPrintable(reachable->errorString()));
                QVERIFY(::chmod(QFile::encodeName(reachable->path()).constData(), 0755) == 0);
                const QString self = QCoreApplication::applicationFilePath();
                program = reachable->filePath(QFileInfo(self).fileName());
                QVERIFY2(QFile::copy(self, program),
                         qPrintable(QStringLiteral("cannot copy %1 to %2").arg(self, program)));
                QVERIFY(::chmod(QFile::encodeName(program).constData(), 0755) == 0);
                for (const QString& needed : {program, tmp.dirPath()}) {
                    const QString closed = closedToNobody(needed);
                    QVERIFY2(closed.isEmpty(),
                             qPrintable(QStringLiteral("the user nobody, whom this case runs as, "
                                                       "cannot enter %1 on the way to %2; set "
                                                       "TMPDIR to a folder open to all users")
                                            .arg(closed, needed)));
                }
            }
            if (kind == ReadOnlyFolder)
                QVERIFY(::chmod(folder.constData(), 0555) == 0);
            break;
        case SizeLimit:
            // Every write past 32 KB fails with EFBIG, as on a disk that is nearly full.
            modifier = [] {
                const rlimit limit{32 * 1024, 32 * 1024};
                ::signal(SIGXFSZ, SIG_IGN);
                if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
                    ::_exit(kSkipped);
            };
            break;
        case FullDisk: {
            // A 96 KB tmpfs in a mount namespace of its own holds the 64 KB file and has no room
            // for the new copy. Root can mount one; anyone else may through a user namespace.
            QVERIFY(QDir(tmp.dirPath()).mkdir(QStringLiteral("disk")));
            QVERIFY(QDir(tmp.dirPath()).mkdir(QStringLiteral("out")));
            const QString disk = tmp.dirPath() + QStringLiteral("/disk");
            const QString out = tmp.dirPath() + QStringLiteral("/out");
            program = QStandardPaths::findExecutable(QStringLiteral("unshare"));
            if (program.isEmpty())
                QSKIP("unshare(1) is not installed: no way to mount a small disk");
            arguments = QStringList{root ? QStringLiteral("-m") : QStringLiteral("-rm")}
                        << QStringLiteral("--propagation") << QStringLiteral("private")
                        << QStringLiteral("sh") << QStringLiteral("-c")
                        << QStringLiteral("mount -t tmpfs -o size=96k tunegrid \"$1\" || "
                                          "exit 77; cp \"$2\" \"$1/Tunegrid.ini\" || exit "
                                          "78; \"$3\"; rc=$?; cp -a \"$1/.\" \"$4/\"; "
                                          "exit $rc")
                        << QStringLiteral("sh") << disk << path
                        << QCoreApplication::applicationFilePath() << out;
            after = out + QStringLiteral("/Tunegrid.ini");
            path = disk + QStringLiteral("/Tunegrid.ini");
            break;
        }
        default:
            break;
        }

        const Run run = runChild(path, modifier, program, arguments, kind == Fifo ? 10000 : 240000);
        ::chmod(folder.constData(), 0700);
        if (kind == NoRead || kind == ReadOnlyFile)
            ::chmod(file.constData(), 0600);
        if (run.exitCode == kSkipped) {
            QSKIP(kind == FullDisk ? "cannot mount a small tmpfs here (no mount namespace)"
                                   : "the child could not take on the conditions of this case");
        }
        QVERIFY2(run.exitCode == 0, run.errors.constData());

        // A usable grid: the default page, every readable track on its cell.
        QCOMPARE(run.title, QStringLiteral("Tunegrid: Tracks 1 To30"));
        QCOMPARE(run.captions.size(), 30);
        for (int k = 0; k < 30; ++k) {
            const QString want = k < captions.size() ? captions[k] : QStringLiteral("Tunegrid");
            QCOMPARE(run.captions[k], want);
        }

        const QString afterFolder = QFileInfo(after).absolutePath();
        if (saves) {
            QVERIFY2(!run.errors.contains("was not written"), run.errors.constData());
            const QByteArray bytes = readFile(after);
            const QList<QByteArray> lines = bytes.split('\n');
            QVERIFY(lines.contains("Boundry Limit=29"));
            for (const QByteArray& line : kept)
                QVERIFY2(lines.contains(line), line.left(80).constData());
            // Every entry that could be read before reads back the same.
            const TrackList again = readTracks(after);
            QVERIFY(again.size() >= before.size());
            for (int n = 0; n < before.size(); ++n)
                QCOMPARE(again[n], before[n]);
        } else {
            // The failure is told, and the old file stays as it was.
            QVERIFY2(run.errors.contains("tunegrid.settings: the settings file") &&
                         run.errors.contains("was not written") && run.errors.contains(why),
                     run.errors.constData());
            if (kind == Fifo) {
                struct stat st {};
                QVERIFY(::stat(file.constData(), &st) == 0 && S_ISFIFO(st.st_mode));
            } else if (kind == Directory) {
                QVERIFY(QFileInfo(after).isDir());
                QCOMPARE(readFile(after + QStringLiteral("/inside/keep.txt")),
                         QByteArray("keep\n"));
            } else {
                QVERIFY(readFile(after) == content);
            }
        }
        // No temporary file is left beside it.
        const QStringList left =
            QDir(afterFolder)
                .entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
        QVERIFY2(left == QStringList{QStringLiteral("Tunegrid.ini")}, qPrintable(left.join(u' ')));
    }
};

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsSet(kProgramPath))
        return runProgram(qEnvironmentVariable(kProgramPath), argc, argv);
    QCoreApplication app(argc, argv);
    TestBadSettings test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_badsettings.moc"
