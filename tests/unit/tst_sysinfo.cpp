// The registry lookup and the System Info launcher, over an in-memory registry and a starter
// that records what it was asked to start.
#include "ui/dialogs/Registry.h"
#include "ui/dialogs/SysInfo.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

using namespace tunegrid;

namespace {

// A key that only this test fills; the last two names come from the launcher's own constants, so
// the tests look where StartSysInfo looks.
const QString kKey = QStringLiteral("SOFTWARE\\Tunegrid\\Test");
const QString kName = QStringLiteral("Value");
const QString kPathKey = QString::fromLatin1(kSysInfoPathKey);
const QString kFolderKey = QString::fromLatin1(kSysInfoFolderKey);

// A System Info platform whose program start and message are recorded.
struct RecordingPlatform {
    // Each list records in call order: started holds paths passed to the starter, messages the
    // texts shown, fileTests the paths checked as files.
    MemoryRegistry registry;
    QStringList started;
    QStringList messages;
    QStringList fileTests;
    bool startSucceeds = true;

    // The lambdas capture this, so the RecordingPlatform must outlive the platform it returns. The
    // file test still asks the real disk, while the starter runs nothing and only reports
    // startSucceeds.
    SysInfoPlatform platform() {
        return SysInfoPlatform{&registry,
                               [this](const QString& path) {
                                   fileTests << path;
                                   return isPlainFileOnDisk(path);
                               },
                               [this](const QString& path) {
                                   started << path;
                                   return startSucceeds;
                               },
                               [this](const QString& text) { messages << text; }};
    }
};

} // namespace

class TestSysInfo : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void getKeyValue_data();
    void getKeyValue();
    void valueWithoutBytesIsAFault();
    void lookupIgnoresCase();
    void keyThatCannotBeOpenedIsNotRead();

    void startSysInfo_data();
    void startSysInfo();

    void systemRegistryNamesTheFirstProgramFound();
    void systemRegistryIsEmptyWithoutAProgram();
    void realStarterRunsThePathAsOneProgram();
    void realStarterRefusesWhatItCannotStart_data();
    void realStarterRefusesWhatItCannotStart();
};

void TestSysInfo::getKeyValue_data() {
    QTest::addColumn<bool>("keyExists");
    QTest::addColumn<bool>("valueExists");
    QTest::addColumn<quint32>("type");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("before");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QString>("after");

    const QString prev = QStringLiteral("previous");
    // Fourteen bytes including the trailing NUL; the NUL is dropped and the thirteen characters
    // before it replace "previous".
    QTest::newRow("text with its NUL")
        << true << true << kRegTypeText << QByteArray("/usr/bin/info\0", 14) << prev << true
        << QStringLiteral("/usr/bin/info");
    QTest::newRow("text without NUL keeps its last character")
        << true << true << kRegTypeText << QByteArray("/usr/bin/info") << prev << true
        << QStringLiteral("/usr/bin/info");
    QTest::newRow("text of one NUL is empty")
        << true << true << kRegTypeText << QByteArray("\0", 1) << prev << true << QString();
    // Read least significant byte first, 04 03 02 01 is 0x01020304. The expected text writes each
    // byte as two hex digits, most significant first, after "&h".
    QTest::newRow("32-bit, most significant byte first")
        << true << true << kRegTypeDword << QByteArray("\x04\x03\x02\x01", 4) << QString() << true
        << QStringLiteral("&h01020304");
    // AB 00 10 00 is 0x001000AB. The expectation skips the zero top byte while the text is still
    // empty, then writes "10", "00", "AB", giving "&h1000AB".
    QTest::newRow("32-bit, zero top byte left out")
        << true << true << kRegTypeDword << QByteArray("\xAB\x00\x10\x00", 4) << QString() << true
        << QStringLiteral("&h1000AB");
    // Here the digits are appended to the previous text "7": bytes 01 00 00 0F give "7" +
    // "0100000F". No zero byte is skipped because the text is not empty, and "&h" goes in front.
    QTest::newRow("32-bit after the previous text")
        << true << true << kRegTypeDword << QByteArray("\x0F\x00\x00\x01", 4) << QStringLiteral("7")
        << true << QStringLiteral("&h70100000F");
    // An unknown type still counts as found but leaves the previous text as it was.
    QTest::newRow("other type: true, text unchanged")
        << true << true << quint32(3) << QByteArray("\x01\x02", 2) << prev << true << prev;
    // Unlike an unknown type, a missing key or value returns false and clears the text.
    QTest::newRow("missing key") << false << false << kRegTypeText << QByteArray("x\0", 2) << prev
                                 << false << QString();
    QTest::newRow("missing value")
        << true << false << kRegTypeText << QByteArray("x\0", 2) << prev << false << QString();
    // 1023 characters plus the NUL fill exactly 1024 bytes and are accepted; the next row's 1025
    // bytes are refused and clear the text.
    QTest::newRow("exactly 1024 bytes")
        << true << true << kRegTypeText << QByteArray(1023, 'a') + QByteArray(1, '\0') << prev
        << true << QString(1023, QLatin1Char('a'));
    QTest::newRow("more than 1024 bytes")
        << true << true << kRegTypeText << QByteArray(1024, 'a') + QByteArray(1, '\0') << prev
        << false << QString();
}

void TestSysInfo::getKeyValue() {
    QFETCH(bool, keyExists);
    QFETCH(bool, valueExists);
    QFETCH(quint32, type);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, before);
    QFETCH(bool, result);
    QFETCH(QString, after);

    MemoryRegistry registry;
    if (keyExists) {
        // An "Other" value makes the key exist even in rows where the looked-up value does not.
        registry.setValue(kHKeyLocalMachine, kKey, QStringLiteral("Other"), {kRegTypeText, "o"});
        if (valueExists)
            registry.setValue(kHKeyLocalMachine, kKey, kName, {type, bytes});
    }
    QString value = before;
    QCOMPARE(GetKeyValue(registry, kHKeyLocalMachine, kKey, kName, value), result);
    QCOMPARE(value, after);
    // Every key opened must have been closed, whatever the outcome.
    QCOMPARE(registry.openHandles(), 0);
}

void TestSysInfo::valueWithoutBytesIsAFault() {
    MemoryRegistry registry;
    registry.setValue(kHKeyLocalMachine, kKey, kName, {kRegTypeText, QByteArray()});
    QString value = QStringLiteral("kept");
    // A value with no bytes is a Fault. It leaves the text unchanged, where a missing or
    // unopenable key clears it.
    QCOMPARE(readKeyValue(registry, kHKeyLocalMachine, kKey, kName, value), KeyRead::Fault);
    QCOMPARE(value, QStringLiteral("kept"));
    QCOMPARE(registry.openHandles(), 0); // closed even on the fault
    QVERIFY(!GetKeyValue(registry, kHKeyLocalMachine, kKey, kName, value));
}

void TestSysInfo::lookupIgnoresCase() {
    MemoryRegistry registry;
    registry.setText(kHKeyLocalMachine, kPathKey, QStringLiteral("PATH"), QStringLiteral("/x"));
    QString value;
    // Both the key path and the value name are given in a different case from the stored ones and
    // still match.
    QVERIFY(GetKeyValue(registry, kHKeyLocalMachine, kPathKey.toUpper(), QStringLiteral("path"),
                        value));
    QCOMPARE(value, QStringLiteral("/x"));
    // Another root is another tree.
    QVERIFY(!GetKeyValue(registry, 0x80000001u, kPathKey, QStringLiteral("PATH"), value));
}

void TestSysInfo::keyThatCannotBeOpenedIsNotRead() {
    MemoryRegistry registry;
    registry.setText(kHKeyLocalMachine, kKey, kName, QStringLiteral("there"));
    // denyKey makes opening the key fail even though the value is stored under it.
    registry.denyKey(kHKeyLocalMachine, kKey);
    QString value = QStringLiteral("previous");
    QVERIFY(!GetKeyValue(registry, kHKeyLocalMachine, kKey, kName, value));
    QCOMPARE(value, QString());
    QCOMPARE(registry.openHandles(), 0);
}

void TestSysInfo::startSysInfo_data() {
    QTest::addColumn<std::optional<QByteArray>>("pathValue"); // text bytes of "PATH"
    QTest::addColumn<std::optional<quint32>>("folderType");   // type of "MSINFO" (folder)
    QTest::addColumn<QString>("inFolder"); // "file", "folder" or "" in the MSINFO folder
    QTest::addColumn<bool>("startSucceeds");
    QTest::addColumn<QString>("expectStarted"); // "PATH", "folder" or ""
    QTest::addColumn<bool>("expectMessage");
    QTest::addColumn<int>("expectLookups");

    using OB = std::optional<QByteArray>;
    using OT = std::optional<quint32>;
    const QString none;
    // Nineteen bytes with the trailing NUL; the space in the path must survive into the path that
    // is started.
    const OB path(QByteArray("/opt/sys info/tool\0", 19));
    QTest::newRow("PATH present: started, MSINFO not read")
        << path << OT(kRegTypeText) << "file" << true << "PATH" << false << 1;
    QTest::newRow("PATH present but not startable: message")
        << path << OT(kRegTypeText) << "file" << false << "PATH" << true << 1;
    // Zero bytes are a fault, not an absent value: the launcher shows its message and does not go
    // on to the MSINFO folder.
    QTest::newRow("PATH of no bytes: message without second lookup")
        << OB(QByteArray()) << OT(kRegTypeText) << "file" << true << none << true << 1;
    QTest::newRow("folder holds the program: started")
        << OB() << OT(kRegTypeText) << "file" << true << "folder" << false << 2;
    QTest::newRow("folder holds the program, start fails: message")
        << OB() << OT(kRegTypeText) << "file" << false << "folder" << true << 2;
    QTest::newRow("program not in the folder: message, nothing started")
        << OB() << OT(kRegTypeText) << none << true << none << true << 2;
    QTest::newRow("a folder of the program's name is no program")
        << OB() << OT(kRegTypeText) << "folder" << true << none << true << 2;
    // Type 3 is not text, so the folder stays empty and the program is looked for at "/" plus its
    // name.
    QTest::newRow("folder value of another type: message")
        << OB() << OT(quint32(3)) << "file" << true << none << true << 2;
    QTest::newRow("both missing: message") << OB() << OT() << none << true << none << true << 2;
}

void TestSysInfo::startSysInfo() {
    QFETCH(std::optional<QByteArray>, pathValue);
    QFETCH(std::optional<quint32>, folderType);
    QFETCH(QString, inFolder);
    QFETCH(bool, startSucceeds);
    QFETCH(QString, expectStarted);
    QFETCH(bool, expectMessage);
    QFETCH(int, expectLookups);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The program's expected place inside the folder that MSINFO names. The "inFolder" column
    // makes it an empty file, a directory, or leaves it absent.
    const QString program = dir.filePath(QString::fromLatin1(kSysInfoProgramFile));
    if (inFolder == QLatin1String("file")) {
        QFile f(program);
        QVERIFY(f.open(QIODevice::WriteOnly));
    } else if (inFolder == QLatin1String("folder")) {
        QVERIFY(QDir(dir.path()).mkdir(QString::fromLatin1(kSysInfoProgramFile)));
    }

    RecordingPlatform rec;
    rec.startSucceeds = startSucceeds;
    if (pathValue)
        rec.registry.setValue(kHKeyLocalMachine, kPathKey, QStringLiteral("PATH"),
                              {kRegTypeText, *pathValue});
    if (folderType) {
        // The folder value is stored as the launcher reads text: local 8-bit bytes ending in NUL.
        // Non-text rows get a single 0x01 byte instead.
        QByteArray folder = dir.path().toLocal8Bit();
        folder.append('\0');
        rec.registry.setValue(kHKeyLocalMachine, kFolderKey, QStringLiteral("MSINFO"),
                              {*folderType, *folderType == kRegTypeText ? folder : "\x01"});
    }

    const bool started = StartSysInfo(rec.platform());

    QStringList expected;
    if (expectStarted == QLatin1String("PATH"))
        expected << QStringLiteral("/opt/sys info/tool");
    else if (expectStarted == QLatin1String("folder"))
        expected << program;
    QCOMPARE(rec.started, expected);
    // StartSysInfo reports success only when the starter was called and that start succeeded.
    QCOMPARE(started, !expected.isEmpty() && startSucceeds);
    QCOMPARE(rec.messages,
             expectMessage ? QStringList{QString::fromLatin1(kSysInfoUnavailable)} : QStringList());
    // Lookups only reach the value when the key exists, so count keys opened instead.
    QCOMPARE(rec.registry.openHandles(), 0);
    const bool secondRead =
        std::any_of(rec.registry.queries().cbegin(), rec.registry.queries().cend(),
                    [](const QString& q) { return q.endsWith(QLatin1String("\\MSINFO")); });
    // The folder value is only queried when PATH gave nothing and the MSINFO key was stored at
    // all.
    QCOMPARE(secondRead, expectLookups == 2 && folderType.has_value());
    if (folderType && *folderType != kRegTypeText) // the empty path: the file name on its own
        QCOMPARE(rec.fileTests,
                 QStringList{QLatin1Char('/') + QString::fromLatin1(kSysInfoProgramFile)});
}

void TestSysInfo::systemRegistryNamesTheFirstProgramFound() {
    QTemporaryDir early, late;
    QVERIFY(early.isValid() && late.isValid());
    // An owner-executable shell script, so the PATH search accepts it as a program.
    const auto makeProgram = [](const QString& path) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\n");
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    };
    // The later candidate comes first on the search path; the preference order still wins.
    makeProgram(early.filePath(QStringLiteral("gnome-system-monitor")));
    makeProgram(late.filePath(QStringLiteral("hardinfo")));
    const QByteArray oldPath = qgetenv("PATH");
    // The PATH is replaced only while fillSystemRegistry runs and is restored right after, so that
    // search happens while the registry is being filled.
    qputenv("PATH", (early.path() + QLatin1Char(':') + late.path()).toLocal8Bit());
    MemoryRegistry registry;
    fillSystemRegistry(registry);
    qputenv("PATH", oldPath);

    QString value;
    QVERIFY(GetKeyValue(registry, kHKeyLocalMachine, kPathKey, QStringLiteral("PATH"), value));
    // hardinfo is named even though gnome-system-monitor sits earlier on PATH.
    QCOMPARE(value, late.filePath(QStringLiteral("hardinfo")));
    // Filling the registry stores only PATH; no MSINFO folder value is written.
    QVERIFY(!GetKeyValue(registry, kHKeyLocalMachine, kFolderKey, QStringLiteral("MSINFO"), value));
}

void TestSysInfo::systemRegistryIsEmptyWithoutAProgram() {
    QTemporaryDir empty;
    QVERIFY(empty.isValid());
    const QByteArray oldPath = qgetenv("PATH");
    qputenv("PATH", empty.path().toLocal8Bit());
    RecordingPlatform rec;
    fillSystemRegistry(rec.registry);
    qputenv("PATH", oldPath);

    // With no program on the search path, PATH is left unset and no MSINFO value is stored, so
    // nothing starts and the one message is shown.
    QVERIFY(!StartSysInfo(rec.platform()));
    QVERIFY(rec.started.isEmpty());
    QCOMPARE(rec.messages, QStringList{QString::fromLatin1(kSysInfoUnavailable)});
}

void TestSysInfo::realStarterRunsThePathAsOneProgram() {
    // A folder whose name a shell or a command-line split would misread.
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/sys info; touch x-XXXXXX"));
    QVERIFY(dir.isValid());
    const QString program = dir.filePath(QStringLiteral("kinfocenter"));
    {
        QFile f(program);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The script writes "$0.ran" next to itself, which proves it ran under its full path
        // rather than as split words.
        f.write("#!/bin/sh\n: > \"$0.ran\"\n");
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    const QByteArray oldPath = qgetenv("PATH");
    qputenv("PATH", dir.path().toLocal8Bit());
    MemoryRegistry registry;
    fillSystemRegistry(registry);
    qputenv("PATH", oldPath);

    QStringList messages;
    // The real file test and detached starter replace the recording ones; only messages are
    // captured.
    SysInfoPlatform platform{&registry, isPlainFileOnDisk, startProgramDetached,
                             [&](const QString& text) { messages << text; }};
    QVERIFY(StartSysInfo(platform));
    // The program runs detached, so the test waits for its mark instead of checking at once.
    QTRY_VERIFY(QFile::exists(program + QStringLiteral(".ran")));
    QVERIFY(messages.isEmpty());
}

// Each row must be refused by the real starter: an empty path, a program that does not exist, and
// a path with a NUL inside it.
void TestSysInfo::realStarterRefusesWhatItCannotStart_data() {
    QTest::addColumn<QString>("path");
    QTest::newRow("empty") << QString();
    QTest::newRow("no such program") << QStringLiteral("/nonexistent/tunegrid-sysinfo");
    QTest::newRow("NUL inside") << QStringLiteral("/bin/true") + QChar(u'\0') + QStringLiteral("x");
}

void TestSysInfo::realStarterRefusesWhatItCannotStart() {
    QFETCH(QString, path);
    QVERIFY(!startProgramDetached(path));
}

QTEST_GUILESS_MAIN(TestSysInfo)
#include "tst_sysinfo.moc"
