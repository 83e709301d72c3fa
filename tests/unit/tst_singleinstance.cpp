// One running copy per settings folder: the lock, its stale forms, and the raise request.
#include "ProcessProbes.h"

#include "core/UniqueFd.h"
#include "desktop/SingleInstance.h"

#include <QDateTime>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>
#include <memory>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>

using tunegrid::SingleInstance;
using Outcome = SingleInstance::Outcome;

// Registering Outcome lets it serve as a QTest data column in acquire_data and be read back with
// QFETCH in acquire.
Q_DECLARE_METATYPE(Outcome)

namespace {

// The lock file a real copy writes, with its owner's process number replaced by `pid`.
QByteArray lockContentWithPid(const QString& folder, qint64 pid) {
    // Builds the text from a real lock, so the rest of the file stays in the format SingleInstance
    // writes; only the owner's number is swapped.
    QByteArray content;
    {
        // The probe lives only inside this block: its lock is released before the caller writes
        // the forged content in its place.
        SingleInstance probe(folder);
        // An empty result means the probe could not take or read the lock; callers check for this
        // with QVERIFY(!content.isEmpty()).
        if (probe.acquire() != Outcome::First)
            return {};
        QFile f(probe.lockFilePath());
        if (!f.open(QIODevice::ReadOnly))
            return {};
        content = f.readAll();
    }
    // The owner's number is everything before the first newline. mid(eol) keeps that newline and
    // all that follows, so "1234\nrest" with pid 99 becomes "99\nrest".
    const int eol = content.indexOf('\n');
    return QByteArray::number(pid) + content.mid(eol);
}

// With ageMs above zero the modification time is set that many milliseconds in the past; zero
// leaves the file looking freshly written. A failed QVERIFY here returns only from this helper.
void writeFile(const QString& path, const QByteArray& bytes, qint64 ageMs = 0) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
    if (ageMs > 0)
        QVERIFY(f.setFileTime(QDateTime::currentDateTime().addMSecs(-ageMs),
                              QFileDevice::FileModificationTime));
}

} // namespace

class tst_SingleInstance : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void acquire_data();
    void acquire();
    void releasedWhenDestroyed();
    void separateFoldersRunSeparately();
    void raiseRequestReachesTheFirstCopy();
    void raiseRequestWithoutListenerGivesUp();
    void connectionStillPendingClosesWithTheInstance();
};

// The "lock" column names the state acquire() sets up before the instance under test tries for the
// lock; "expected" is the Outcome that attempt must give.
void tst_SingleInstance::acquire_data() {
    QTest::addColumn<QString>("lock");
    QTest::addColumn<Outcome>("expected");
    QTest::newRow("no lock") << "none" << Outcome::First;
    QTest::newRow("held by a live copy") << "live" << Outcome::AlreadyRunning;
    // Tunegrid runs for days: the age of a lock whose owner lives says nothing.
    QTest::newRow("held by a live copy for an hour") << "live-old" << Outcome::AlreadyRunning;
    QTest::newRow("owner died") << "dead" << Outcome::First;
    // The owner's number belongs to a process that is still alive, yet the lock counts as stale: a
    // living number alone does not make the lock held.
    QTest::newRow("owner's number now another program's") << "reused" << Outcome::First;
    // The age of an empty lock decides the outcome: an old one is taken over, and a freshly made
    // one counts as held.
    QTest::newRow("no owner written, old") << "empty-old" << Outcome::First;
    QTest::newRow("no owner written, just made") << "empty-new" << Outcome::AlreadyRunning;
    QTest::newRow("folder cannot be made") << "no-folder" << Outcome::Unavailable;
}

void tst_SingleInstance::acquire() {
    QFETCH(QString, lock);
    QFETCH(Outcome, expected);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The folder does not exist yet, so in the "none" row acquire() must create it.
    QString folder = dir.filePath(QStringLiteral("tunegrid"));
    const QString lockPath = folder + QStringLiteral("/tunegrid.lock");

    // Both live outside the branches so that the holding instance or the sleeping process lasts
    // until the instance under test has tried for the lock.
    std::unique_ptr<SingleInstance> holder;
    QProcess other;
    if (lock.startsWith(QLatin1String("live"))) {
        holder = std::make_unique<SingleInstance>(folder);
        QCOMPARE(holder->acquire(), Outcome::First);
        if (lock == QLatin1String("live-old")) {
            QFile f(lockPath);
            QVERIFY(f.open(QIODevice::ReadWrite));
            // Backdating the file by 3600 seconds, an hour, must not make a held lock look stale.
            QVERIFY(f.setFileTime(QDateTime::currentDateTime().addSecs(-3600),
                                  QFileDevice::FileModificationTime));
        }
    } else if (lock == QLatin1String("dead")) {
        // The pid is read after the start and before the wait, so it names a process that has
        // since exited.
        QProcess gone;
        gone.start(QStringLiteral("true"), {});
        QVERIFY(gone.waitForStarted());
        const qint64 pid = gone.processId();
        QVERIFY(gone.waitForFinished());
        const QByteArray content = lockContentWithPid(folder, pid);
        QVERIFY(!content.isEmpty());
        writeFile(lockPath, content);
    } else if (lock == QLatin1String("reused")) {
        // sleep 30 keeps this number owned by a living, unrelated process for far longer than the
        // test runs.
        other.start(QStringLiteral("sleep"), {QStringLiteral("30")});
        QVERIFY(other.waitForStarted());
        const QByteArray content = lockContentWithPid(folder, other.processId());
        QVERIFY(!content.isEmpty());
        writeFile(lockPath, content);
    } else if (lock.startsWith(QLatin1String("empty"))) {
        QVERIFY(QDir().mkpath(folder));
        // 60 * 1000 ms is one minute. The "empty-new" row passes 0, which leaves the file's time
        // as now.
        writeFile(lockPath, QByteArray(), lock == QLatin1String("empty-old") ? 60 * 1000 : 0);
    } else if (lock == QLatin1String("no-folder")) {
        // A regular file where a parent folder should be: no one can make the folder.
        writeFile(dir.filePath(QStringLiteral("file")), "x");
        // This path runs through a regular file, so no folder can ever be made there.
        folder = dir.filePath(QStringLiteral("file/tunegrid"));
    }

    SingleInstance instance(folder);
    QCOMPARE(instance.acquire(), expected);
    // The instance listens for raise requests only when it holds the lock.
    QCOMPARE(instance.isListening(), expected == Outcome::First);
    if (expected == Outcome::First) {
        // The lock now names this process, so a later copy sees a live owner.
        SingleInstance later(folder);
        QCOMPARE(later.acquire(), Outcome::AlreadyRunning);
    }
    // The sleep process is killed here so it does not outlive the test.
    if (other.state() != QProcess::NotRunning) {
        other.kill();
        other.waitForFinished();
    }
}

// After the holder is destroyed its lock file must be gone, and a new instance in the same folder
// must get First.
void tst_SingleInstance::releasedWhenDestroyed() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QString lockPath;
    {
        SingleInstance first(dir.path());
        QCOMPARE(first.acquire(), Outcome::First);
        lockPath = first.lockFilePath();
        QVERIFY(QFile::exists(lockPath));
    }
    QVERIFY(!QFile::exists(lockPath));
    SingleInstance next(dir.path());
    QCOMPARE(next.acquire(), Outcome::First);
}

void tst_SingleInstance::separateFoldersRunSeparately() {
    QTemporaryDir a;
    QTemporaryDir b;
    SingleInstance first(a.path());
    SingleInstance second(b.path());
    // serverName depends on the folder, so copies in different folders neither share a socket nor
    // block each other.
    QVERIFY(first.serverName() != second.serverName());
    QCOMPARE(first.acquire(), Outcome::First);
    QCOMPARE(second.acquire(), Outcome::First);
    QVERIFY(first.isListening());
    QVERIFY(second.isListening());
}

void tst_SingleInstance::raiseRequestReachesTheFirstCopy() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // A socket file left by a copy that was killed must not stop the next one from listening.
    writeFile(SingleInstance::serverNameFor(dir.path()), "left over");

    SingleInstance first(dir.path());
    QCOMPARE(first.acquire(), Outcome::First);
    QVERIFY(first.isListening());
    // The spy records raiseRequested, which the first copy emits once it has read the second
    // copy's request.
    QSignalSpy raised(&first, &SingleInstance::raiseRequested);

    SingleInstance second(dir.path());
    QCOMPARE(second.acquire(), Outcome::AlreadyRunning);
    // The request blocks until answered, and the answer needs this thread's event loop.
    bool answered = false;
    std::thread asker([&] { answered = second.askRunningToRaise(10000); });
    // QTRY spins this thread's event loop, letting first accept the connection and reply while the
    // other thread waits.
    QTRY_COMPARE_WITH_TIMEOUT(raised.count(), 1, 10000);
    // The join comes before answered is read, so the value the thread wrote is the one checked.
    asker.join();
    QVERIFY(answered);
}

void tst_SingleInstance::raiseRequestWithoutListenerGivesUp() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    SingleInstance lonely(dir.path());
    // With no copy listening, the request must fail within its 300 ms limit instead of blocking.
    QVERIFY(!lonely.askRunningToRaise(300));
}

// A later copy that connects and then says nothing leaves its connection pending; an instance
// that goes meanwhile takes that connection's descriptor with it.
void tst_SingleInstance::connectionStillPendingClosesWithTheInstance() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const int before = probes::openDescriptors();
    {
        SingleInstance instance(dir.path());
        QCOMPARE(instance.acquire(), Outcome::First);
        QVERIFY(instance.isListening());
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray path = QFile::encodeName(instance.serverName());
        // The path needs room for a terminating zero. The zero-initialised address provides that
        // zero, because memcpy copies only path.size() bytes.
        QVERIFY(size_t(path.size()) < sizeof address.sun_path);
        std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
        const tunegrid::UniqueFd client(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
        QVERIFY(bool(client));
        QCOMPARE(
            ::connect(client.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address),
            0);
        // This count includes the client's own descriptor but not yet the server's accepted end.
        const int connected = probes::openDescriptors();
        // The instance takes the connection in once its event loop runs.
        QTRY_COMPARE(probes::openDescriptors(), connected + 1);
    }
    // Leaving the scope closes the client and destroys the instance with its connection still
    // pending, so the count must drop back exactly.
    QCOMPARE(probes::openDescriptors(), before);
}

QTEST_GUILESS_MAIN(tst_SingleInstance)
#include "tst_singleinstance.moc"
