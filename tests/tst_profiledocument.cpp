/*
 * Tests an INI-style profile reader and editor, and the atomic file writer it saves through. The
 * lookup rows turn raw bytes into a document with fromBytes and read one value, using "<absent>"
 * as the default so that a missing key shows apart from an empty value. The edit rows apply one
 * setValue, compare the re-serialised bytes exactly, and then read the value back through the same
 * document. The remaining tests work on real files in a TempSettings folder: load status, creating
 * folders, keeping the file mode, following a symlink, and failing without harm.
 */
#include "core/AtomicFile.h"
#include "core/ProfileDocument.h"

#include "TempSettings.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace tunegrid;

class TestProfileDocument : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Sections and keys match regardless of case, blanks are trimmed from keys and values, and the
    // first match wins.
    void lookup_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected"); // "<absent>" when not found
        // "Columns = 4 " has blanks on both sides of the equals sign.
        const QByteArray base = "[Grid Options]\nRows=12\nColumns = 4 \n";
        QTest::newRow("exact") << base << "Grid Options"
                               << "Rows"
                               << "12";
        QTest::newRow("section case") << base << "GRID options"
                                      << "Rows"
                                      << "12";
        QTest::newRow("key case") << base << "Grid Options"
                                  << "rOWS"
                                  << "12";
        QTest::newRow("blanks around key and value") << base << "Grid Options"
                                                     << "Columns"
                                                     << "4";
        QTest::newRow("absent key") << base << "Grid Options"
                                    << "Current Column"
                                    << "<absent>";
        QTest::newRow("absent section") << base << "Track Location"
                                        << "Rows"
                                        << "<absent>";
        QTest::newRow("empty value") << QByteArray("[s]\nk=\n") << "s"
                                     << "k"
                                     << "";
        QTest::newRow("first key wins") << QByteArray("[s]\nk=1\nK=2\n") << "s"
                                        << "k"
                                        << "1";
        // Only the first section spelled "s" in any case is searched: the j=3 in the later [S] is
        // never found.
        QTest::newRow("first section wins") << QByteArray("[s]\nk=1\n[S]\nk=2\nj=3\n") << "s"
                                            << "j"
                                            << "<absent>";
        QTest::newRow("value keeps its equals signs") << QByteArray("[s]\nk=a=b\n") << "s"
                                                      << "k"
                                                      << "a=b";
        // A line starting with a semicolon is a comment, so ";k" is no key.
        QTest::newRow("comment is no key") << QByteArray("[s]\n;k=1\n") << "s"
                                           << ";k"
                                           << "<absent>";
        QTest::newRow("key before any section is ignored") << QByteArray("k=1\n[s]\n") << "s"
                                                           << "k"
                                                           << "<absent>";
        QTest::newRow("crlf") << QByteArray("[s]\r\nk=v\r\n") << "s"
                              << "k"
                              << "v";
        QTest::newRow("no final newline") << QByteArray("[s]\nk=v") << "s"
                                          << "k"
                                          << "v";
        // The byte-order mark is skipped, so the first line still parses as a section header.
        QTest::newRow("utf-8 bom") << QByteArray("\xEF\xBB\xBF[s]\nk=v\n") << "s"
                                   << "k"
                                   << "v";
        QTest::newRow("utf-8") << QByteArray("[s]\nk=Caf\xC3\xA9\n") << "s"
                               << "k" << QString::fromUtf8("Caf\xC3\xA9");
        // The k line is not valid UTF-8, so its bytes are read as Windows-1252 characters, giving
        // the expected string.
        QTest::newRow("windows-1252 line")
            << QByteArray("[s]\nk=Caf\xE9 \x80 \x93x\x94\nj=\xC3\xA9\n") << "s"
            << "k" << QString::fromUtf8("Caf\xC3\xA9 \xE2\x82\xAC \xE2\x80\x9Cx\xE2\x80\x9D");
        // The encoding is chosen line by line: j stays UTF-8 even though the k line beside it is
        // Windows-1252.
        QTest::newRow("utf-8 line beside a windows-1252 line")
            << QByteArray("[s]\nk=Caf\xE9\nj=\xC3\xA9\n") << "s"
            << "j" << QString::fromUtf8("\xC3\xA9");
    }
    void lookup() {
        QFETCH(QByteArray, file);
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        const ProfileDocument doc = ProfileDocument::fromBytes(file);
        QCOMPARE(doc.value(section, key, QStringLiteral("<absent>")), expected);
    }

    void edits_data() {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QByteArray>("after");
        QTest::newRow("new file") << QByteArray() << "s"
                                  << "k"
                                  << "v" << QByteArray("[s]\nk=v\n");
        // The key matches despite its case and blanks, and only the value changes. The spelling "
        // KEY ", the comment and the other lines stay byte for byte.
        QTest::newRow("in place, key keeps its spelling")
            << QByteArray("; top\n[S]\n KEY =old\nz=1\n") << "s"
            << "key"
            << "new" << QByteArray("; top\n[S]\n KEY =new\nz=1\n");
        // A new key goes after the section's last non-blank line (here the "; note" comment) and
        // before the next header. Blank lines elsewhere stay where they were.
        QTest::newRow("new key at end of its section, before the blank lines")
            << QByteArray("[a]\nx=1\n\n; note\n[b]\ny=2\n\n\n") << "a"
            << "k"
            << "v" << QByteArray("[a]\nx=1\n\n; note\nk=v\n[b]\ny=2\n\n\n");
        // In the last section the key goes before the trailing blank line, not after it.
        QTest::newRow("new key after trailing blank lines of the last section")
            << QByteArray("[a]\nx=1\n\n") << "a"
            << "k"
            << "v" << QByteArray("[a]\nx=1\nk=v\n\n");
        QTest::newRow("new section at the end") << QByteArray("[a]\nx=1\n") << "b"
                                                << "k"
                                                << "v" << QByteArray("[a]\nx=1\n[b]\nk=v\n");
        // Any edit rewrites every line ending as LF.
        QTest::newRow("crlf read, lf written") << QByteArray("[a]\r\nx=1\r\n") << "a"
                                               << "x"
                                               << "2" << QByteArray("[a]\nx=2\n");
        // The whole file is written back as UTF-8, so a line that was not edited changes its bytes
        // too.
        QTest::newRow("windows-1252 written back as utf-8")
            << QByteArray("[a]\nd=Caf\xE9\n") << "a"
            << "x"
            << "1" << QByteArray("[a]\nd=Caf\xC3\xA9\nx=1\n");
        // Only the first of two duplicate keys changes, matching lookup's first-wins rule, so
        // reading back gives 3.
        QTest::newRow("first of duplicate keys changes") << QByteArray("[a]\nx=1\nx=2\n") << "a"
                                                         << "X"
                                                         << "3" << QByteArray("[a]\nx=3\nx=2\n");
    }
    void edits() {
        QFETCH(QByteArray, before);
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(QByteArray, after);
        ProfileDocument doc = ProfileDocument::fromBytes(before);
        QVERIFY(doc.setValue(section, key, value));
        QCOMPARE(doc.toBytes(), after);
        QCOMPARE(doc.value(section, key, QString()), value);
    }

    // A value with a line break would smuggle its own keys into the file.
    void lineBreaksRefused_data() {
        QTest::addColumn<QString>("value");
        QTest::newRow("lf") << "a.mp3\nRows=200";
        QTest::newRow("cr") << "a.mp3\rRows=200";
    }
    // A refused value returns false and leaves the serialised bytes exactly as they were loaded.
    void lineBreaksRefused() {
        QFETCH(QString, value);
        ProfileDocument doc = ProfileDocument::fromBytes("[Grid Options]\nRows=10\n[t]\nk=old\n");
        QVERIFY(!doc.setValue(u"t", u"k", value));
        QCOMPARE(doc.toBytes(), QByteArray("[Grid Options]\nRows=10\n[t]\nk=old\n"));
    }

    // The keys are written in insertion order. Reading them back with a lowercase "number#" also
    // checks case-insensitive lookup after a round trip through bytes.
    void manyKeysKeepTheirOrder() {
        ProfileDocument doc;
        for (int i = 0; i < 100; ++i)
            QVERIFY(doc.setValue(u"s", QStringLiteral("Number#%1").arg(i), QString::number(i)));
        const ProfileDocument back = ProfileDocument::fromBytes(doc.toBytes());
        for (int i = 0; i < 100; ++i)
            QCOMPARE(back.value(u"s", QStringLiteral("number#%1").arg(i), QString()),
                     QString::number(i));
        QVERIFY(doc.toBytes().startsWith("[s]\nNumber#0=0\nNumber#1=1\n"));
    }

    // A missing file gives Missing, a written file gives Loaded with its contents, and a directory
    // at the path gives Unreadable.
    void loadStatus() {
        TempSettings tmp;
        ProfileDocument::LoadStatus status{};
        ProfileDocument::load(tmp.path(), &status);
        QCOMPARE(status, ProfileDocument::LoadStatus::Missing);
        tmp.write("[s]\nk=v\n");
        const ProfileDocument doc = ProfileDocument::load(tmp.path(), &status);
        QCOMPARE(status, ProfileDocument::LoadStatus::Loaded);
        QCOMPARE(doc.value(u"s", u"k", QString()), QStringLiteral("v"));
        QVERIFY(QDir(tmp.dirPath()).mkdir(QStringLiteral("folder")));
        ProfileDocument::load(tmp.dirPath() + QStringLiteral("/folder"), &status);
        QCOMPARE(status, ProfileDocument::LoadStatus::Unreadable);
    }

    // The writer creates the missing folders a/b. A mode of 0600 set after the first write
    // survives the second write, which replaces the file.
    void atomicWriteCreatesFolderAndKeepsMode() {
        TempSettings tmp;
        const QString path = tmp.dirPath() + QStringLiteral("/a/b/Tunegrid.ini");
        QString error;
        QVERIFY2(writeFileAtomically(path, "one\n", &error), qPrintable(error));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("one\n"));
        QVERIFY(::chmod(QFile::encodeName(path).constData(), 0600) == 0);
        QVERIFY(writeFileAtomically(path, "two\n", &error));
        // Masking with 0777 keeps only the permission bits of st_mode.
        struct stat st {};
        QVERIFY(::stat(QFile::encodeName(path).constData(), &st) == 0);
        QCOMPARE(int(st.st_mode & 0777), 0600);
        // No temporary file is left beside it.
        QCOMPARE(QDir(tmp.dirPath() + QStringLiteral("/a/b")).entryList(QDir::Files).size(), 1);
    }

    // The settings path is made a link to real.ini. Writing through the link keeps the link a
    // link, and reading the settings path gives the new bytes.
    void atomicWriteFollowsSymlink() {
        TempSettings tmp;
        const QString real = tmp.dirPath() + QStringLiteral("/real.ini");
        const QString link = tmp.path();
        QVERIFY(writeFileAtomically(real, "old\n", nullptr));
        QVERIFY(QFile::link(real, link));
        QVERIFY(writeFileAtomically(link, "new\n", nullptr));
        QVERIFY(QFileInfo(link).isSymLink());
        QCOMPARE(tmp.read(), QByteArray("new\n"));
    }

    // A failed write leaves the old file whole and says why.
    void atomicWriteFailureKeepsOldFile() {
        // Root ignores a folder's write permission, so the write would succeed and the test would
        // prove nothing.
        if (::geteuid() == 0)
            QSKIP("root may write into a read-only folder");
        TempSettings tmp;
        tmp.write("old\n");
        // 0500 removes write permission on the folder, so nothing new can be created beside the
        // file. The mode is restored before the checks, so the folder is writable again even when
        // a check fails and returns early.
        QVERIFY(::chmod(QFile::encodeName(tmp.dirPath()).constData(), 0500) == 0);
        QString error;
        const bool ok = writeFileAtomically(tmp.path(), "new\n", &error);
        ::chmod(QFile::encodeName(tmp.dirPath()).constData(), 0700);
        QVERIFY(!ok);
        QVERIFY(!error.isEmpty());
        QCOMPARE(tmp.read(), QByteArray("old\n"));
    }

    // The parent path is a regular file, so no folder can be made there. The call fails with a
    // message and leaves that file untouched.
    void atomicWriteIntoAFileAsFolderFails() {
        TempSettings tmp;
        tmp.write("I am a file\n");
        QString error;
        QVERIFY(!writeFileAtomically(tmp.path() + QStringLiteral("/Tunegrid.ini"), "x", &error));
        QVERIFY(!error.isEmpty());
        QCOMPARE(tmp.read(), QByteArray("I am a file\n"));
    }
};

// No application object is created; these tests need neither an event loop nor a GUI.
QTEST_APPLESS_MAIN(TestProfileDocument)
#include "tst_profiledocument.moc"
