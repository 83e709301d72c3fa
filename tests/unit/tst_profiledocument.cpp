/*
 * Tests ProfileDocument, an INI-style document, together with writeFileAtomically. Each
 * data-driven slot builds a document from raw bytes with fromBytes, applies value, setValue, find,
 * removeKey or forEachKey, and compares what it reads or what toBytes produces with bytes given in
 * the table. The tables pin down case-insensitive matching of sections and keys, per-line choice
 * between UTF-8 and windows-1252, where new keys land, and which bytes survive a rewrite. The
 * slots that touch the disk use a TempSettings object for a scratch file and folder, and check
 * load's status and the atomic writer's effects on content, mode, symlinks and leftover files.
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
    // Each row holds the file bytes, the section and key asked for, and the expected answer;
    // "<absent>" is the default lookup() passes, so a missing key is told apart from an empty
    // value.
    void lookup_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected"); // "<absent>" when not found
        // The Columns line has blanks on both sides of '=' and after the value, so the "blanks"
        // row shows that key and value are both trimmed: " 4 " reads as "4".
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
        // "k=" yields an empty string, not the default, because the key exists.
        QTest::newRow("empty value") << QByteArray("[s]\nk=\n") << "s"
                                     << "k"
                                     << "";
        // K=2 matches the asked "k" too, ignoring case, so the expected "1" shows the lookup stops
        // at the first match in file order.
        QTest::newRow("first key wins") << QByteArray("[s]\nk=1\nK=2\n") << "s"
                                        << "k"
                                        << "1";
        // [S] is the same section in other case, and j appears only under it; "<absent>" shows
        // that a repeated section is not searched.
        QTest::newRow("first section wins") << QByteArray("[s]\nk=1\n[S]\nk=2\nj=3\n") << "s"
                                            << "j"
                                            << "<absent>";
        // Only the first '=' splits the key from the value.
        QTest::newRow("value keeps its equals signs") << QByteArray("[s]\nk=a=b\n") << "s"
                                                      << "k"
                                                      << "a=b";
        // A line starting with ';' is not a key line, even when the asked key includes the
        // semicolon.
        QTest::newRow("comment is no key") << QByteArray("[s]\n;k=1\n") << "s"
                                           << ";k"
                                           << "<absent>";
        // k=1 comes before any header, so it belongs to no section.
        QTest::newRow("key before any section is ignored") << QByteArray("k=1\n[s]\n") << "s"
                                                           << "k"
                                                           << "<absent>";
        // The CR before each LF is stripped, so the value is "v", not "v\r".
        QTest::newRow("crlf") << QByteArray("[s]\r\nk=v\r\n") << "s"
                              << "k"
                              << "v";
        QTest::newRow("no final newline") << QByteArray("[s]\nk=v") << "s"
                                          << "k"
                                          << "v";
        // The leading byte order mark is dropped, so the first line is parsed as a header.
        QTest::newRow("utf-8 bom") << QByteArray("\xEF\xBB\xBF[s]\nk=v\n") << "s"
                                   << "k"
                                   << "v";
        QTest::newRow("utf-8") << QByteArray("[s]\nk=Caf\xC3\xA9\n") << "s"
                               << "k" << QString::fromUtf8("Caf\xC3\xA9");
        // The k line holds bytes that are not valid UTF-8, so it is read as windows-1252 and
        // compared with its UTF-8 form; the valid UTF-8 j line in the same file is read by the
        // next row.
        QTest::newRow("windows-1252 line")
            << QByteArray("[s]\nk=Caf\xE9 \x80 \x93x\x94\nj=\xC3\xA9\n") << "s"
            << "k" << QString::fromUtf8("Caf\xC3\xA9 \xE2\x82\xAC \xE2\x80\x9Cx\xE2\x80\x9D");
        QTest::newRow("utf-8 line beside a windows-1252 line")
            << QByteArray("[s]\nk=Caf\xE9\nj=\xC3\xA9\n") << "s"
            << "j" << QString::fromUtf8("\xC3\xA9");

        // Names of plain ASCII compare byte by byte; any other goes the Unicode way, where the
        // Kelvin sign folds to "k" and the long s to "s".
        QTest::newRow("kelvin sign in a section name")
            << QByteArray("[Trac\xE2\x84\xAA]\nk=v\n") << "TRACK"
            << "k"
            << "v";
        QTest::newRow("kelvin sign in the asked name")
            << QByteArray("[track]\nk=v\n") << QString::fromUtf8("Trac\xE2\x84\xAA") << "k"
            << "v";
        QTest::newRow("long s in a key") << QByteArray("[s]\n\xC5\xBFize=v\n") << "s"
                                         << "SIZE"
                                         << "v";
        QTest::newRow("letters outside ASCII in any case")
            << QByteArray("[s]\n\xC3\xA9t\xC3\xA9=v\n") << "s"
            << QString::fromUtf8("\xC3\x89T\xC3\x89") << "v";
        // Case folding does not strip accents.
        QTest::newRow("accented letter is not its plain letter")
            << QByteArray("[s]\n\xC3\xA9=v\n") << "s"
            << "e"
            << "<absent>";
        // A key stored in windows-1252 still matches a key asked in UTF-8, since matching happens
        // after each line is decoded.
        QTest::newRow("windows-1252 key") << QByteArray("[s]\n\xC9t\xE9=v\n") << "s"
                                          << QString::fromUtf8("\xC3\xA9t\xC3\xA9") << "v";

        // Lines are split sixteen bytes at a time: what lies past a line's end is not its own.
        QTest::newRow("'=' of the next line is not this line's")
            << QByteArray("[s]\nk\n=0123456789abcdef\n") << "s"
            << "k"
            << "<absent>";
        // With 40 key bytes and a blank, the '=' sits 41 bytes into the line, past two
        // sixteen-byte blocks.
        QTest::newRow("'=' far into a long line")
            << QByteArray("[s]\n" + QByteArray(40, 'k') + " = v\n") << "s" << QString(40, u'k')
            << "v";
        // The non-ASCII bytes come only after the first sixteen bytes of the line, so a check of
        // the first block alone would not see them.
        QTest::newRow("utf-8 past the first sixteen bytes")
            << QByteArray("[s]\nkey=0123456789abcdef\xC3\xA9\n") << "s"
            << "key" << QString::fromUtf8("0123456789abcdef\xC3\xA9");
        // The middle line is decoded as windows-1252 without the encoding of either UTF-8
        // neighbour leaking into it, and the expected value is the UTF-8 form of its text.
        QTest::newRow("long windows-1252 line between long utf-8 lines")
            << QByteArray("[s]\na=0123456789abcdef\xC3\xA9\nb=0123456789abcdef\xE9\n"
                          "c=0123456789abcdef\xC3\xA9\n")
            << "s"
            << "b" << QString::fromUtf8("0123456789abcdef\xC3\xA9");
        // A windows-1252 line does not pull the following UTF-8 line into windows-1252 decoding.
        QTest::newRow("utf-8 line after a long windows-1252 line")
            << QByteArray("[s]\nb=0123456789abcdef\xE9\nc=0123456789abcdef\xC3\xA9\n") << "s"
            << "c" << QString::fromUtf8("0123456789abcdef\xC3\xA9");
        // The CR lies beyond the first sixteen bytes of the line; it is still stripped, and the
        // blank before it is trimmed.
        QTest::newRow("crlf on a long line")
            << QByteArray("[s]\r\nkey = 0123456789abcdefghij \r\n") << "s"
            << "key"
            << "0123456789abcdefghij";
        // Passing the length keeps the embedded NUL, which the pointer-only QByteArray constructor
        // would stop at.
        QTest::newRow("nul byte in a value") << QByteArray("[s]\nk=a\0b\n", 11) << "s"
                                             << "k" << QStringView(u"a\0b", 3).toString();

        // A byte order mark is dropped at the start of the file (twice); anywhere else it is a
        // character like any other, also in a file read line by line, so that no line loses it
        // when the file is written back.
        QTest::newRow("second byte order mark")
            << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF[s]\nk=v\n") << "s"
            << "k"
            << "v";
        // The mark at the start of a later line stays part of the key, so a plain "k" does not
        // match.
        QTest::newRow("byte order mark starting a line of a utf-8 file is kept")
            << QByteArray("[s]\n\xEF\xBB\xBFk=v\n") << "s"
            << "k"
            << "<absent>";
        QTest::newRow("byte order mark starting a line beside a windows-1252 line is kept")
            << QByteArray("[s]\n\xEF\xBB\xBFk=v\nj=\xE9\n") << "s"
            << "k"
            << "<absent>";
    }
    // The document is built from bytes and asked with "<absent>" as the default, which lets the
    // table express both a hit and a miss.
    void lookup() {
        QFETCH(QByteArray, file);
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        const ProfileDocument doc = ProfileDocument::fromBytes(file);
        QCOMPARE(doc.value(section, key, QStringLiteral("<absent>")), expected);
    }

    // Each row applies one setValue to the before bytes and gives the exact bytes expected after.
    void edits_data() {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QByteArray>("after");
        // Empty input: setValue creates both the header and the key line, ending each with LF.
        QTest::newRow("new file") << QByteArray() << "s"
                                  << "k"
                                  << "v" << QByteArray("[s]\nk=v\n");
        // The section is found ignoring case; the key keeps its spelling and the blanks before
        // '=', only the text after '=' is replaced, and the comment before the first header stays.
        QTest::newRow("in place, key keeps its spelling")
            << QByteArray("; top\n[S]\n KEY =old\nz=1\n") << "s"
            << "key"
            << "new" << QByteArray("; top\n[S]\n KEY =new\nz=1\n");
        // The new line follows the last non-blank line of [a], which is the comment "; note"; the
        // blank line between x=1 and the comment stays where it was, as do the blank lines after
        // [b].
        QTest::newRow("new key at end of its section, before the blank lines")
            << QByteArray("[a]\nx=1\n\n; note\n[b]\ny=2\n\n\n") << "a"
            << "k"
            << "v" << QByteArray("[a]\nx=1\n\n; note\nk=v\n[b]\ny=2\n\n\n");
        // In the last section too, the new key goes in front of the trailing blank line.
        QTest::newRow("new key after trailing blank lines of the last section")
            << QByteArray("[a]\nx=1\n\n") << "a"
            << "k"
            << "v" << QByteArray("[a]\nx=1\nk=v\n\n");
        // An absent section is appended at the end with its header.
        QTest::newRow("new section at the end") << QByteArray("[a]\nx=1\n") << "b"
                                                << "k"
                                                << "v" << QByteArray("[a]\nx=1\n[b]\nk=v\n");
        // Every line, not only the edited one, is written with LF.
        QTest::newRow("crlf read, lf written") << QByteArray("[a]\r\nx=1\r\n") << "a"
                                               << "x"
                                               << "2" << QByteArray("[a]\nx=2\n");
        // The unedited windows-1252 line is re-encoded as UTF-8 on output.
        QTest::newRow("windows-1252 written back as utf-8")
            << QByteArray("[a]\nd=Caf\xE9\n") << "a"
            << "x"
            << "1" << QByteArray("[a]\nd=Caf\xC3\xA9\nx=1\n");
        // The mark inside the file survives the rewrite, even though the file was read line by
        // line.
        QTest::newRow("byte order mark inside a windows-1252 file written back")
            << QByteArray("[a]\n\xEF\xBB\xBF; mark\nd=Caf\xE9\n") << "a"
            << "x"
            << "1" << QByteArray("[a]\n\xEF\xBB\xBF; mark\nd=Caf\xC3\xA9\nx=1\n");
        // With duplicate keys, only the first (matched ignoring case) is changed.
        QTest::newRow("first of duplicate keys changes") << QByteArray("[a]\nx=1\nx=2\n") << "a"
                                                         << "X"
                                                         << "3" << QByteArray("[a]\nx=3\nx=2\n");
    }
    // The value read back after the edit must equal the value set, so the edit and the lookup
    // agree on which line holds the key.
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

    // Several edits in a row, each after reading the old value, the way a save goes through a
    // section from its first key to its last.
    void editsInSequence_data() {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QStringList>("edits"); // "section|key|value"
        QTest::addColumn<QByteArray>("after");
        QTest::newRow("keys in file order")
            << QByteArray("[a]\nx=1\ny=2\n") << QStringList{"a|x|3", "a|y|4"}
            << QByteArray("[a]\nx=3\ny=4\n");
        // After y is edited, editing X must still change the first x in the section, not the x=2
        // line that follows y.
        QTest::newRow("the line after the last edit repeats an earlier key")
            << QByteArray("[a]\nx=1\ny=1\nx=2\n") << QStringList{"a|y|5", "a|X|6"}
            << QByteArray("[a]\nx=6\ny=5\nx=2\n");
        // Edits running from the last key to the first each find their own line.
        QTest::newRow("keys in reverse order")
            << QByteArray("[a]\nx=1\ny=2\nz=3\n") << QStringList{"a|z|7", "a|y|8", "a|x|9"}
            << QByteArray("[a]\nx=9\ny=8\nz=7\n");
        // The new key n goes after x=1 and before the blank line, and the later edits to x and y
        // still find their lines in place.
        QTest::newRow("new key, then an existing one")
            << QByteArray("[a]\nx=1\n\n[b]\ny=2\n") << QStringList{"a|n|1", "a|x|2", "b|y|3"}
            << QByteArray("[a]\nx=2\nn=1\n\n[b]\ny=3\n");
        // Alternating between two sections, each new k2 lands at the end of its own section.
        QTest::newRow("sections taken in turns")
            << QByteArray("[d]\nk0=a\nk1=b\n[l]\nk0=c\nk1=d\n")
            << QStringList{"d|k0|A", "l|k0|C", "d|k1|B", "l|k1|D", "d|k2|E", "l|k2|F"}
            << QByteArray("[d]\nk0=A\nk1=B\nk2=E\n[l]\nk0=C\nk1=D\nk2=F\n");
        // A UTF-8 key is matched by its upper-case form, the windows-1252 w line is written back
        // as UTF-8, and x takes the value set.
        QTest::newRow("lines outside ASCII kept, values set in UTF-8")
            << QByteArray("[a]\n\xC3\xA9=1\nw=\xE9\nx=1\n")
            << QStringList{"a|x|\u00e9", "a|\u00c9|z"}
            << QByteArray("[a]\n\xC3\xA9=z\nw=\xC3\xA9\nx=\xC3\xA9\n");
    }
    // find is called before each setValue, as a save reads the old value first; its result is not
    // checked here.
    void editsInSequence() {
        QFETCH(QByteArray, before);
        QFETCH(QStringList, edits);
        QFETCH(QByteArray, after);
        ProfileDocument doc = ProfileDocument::fromBytes(before);
        for (const QString& edit : edits) {
            const QStringList parts = edit.split(u'|');
            doc.find(parts[0], parts[1]);
            QVERIFY(doc.setValue(parts[0], parts[1], parts[2]));
            QCOMPARE(doc.value(parts[0], parts[1], QString()), parts[2]);
        }
        QCOMPARE(doc.toBytes(), after);
    }

    // Edits where "section|key" takes the key out and "section|key|value" sets it.
    void removals_data() {
        // Each row lists mixed removals and sets, the answers the removals give, and the final
        // bytes.
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QStringList>("edits");
        QTest::addColumn<QStringList>("removed"); // what each removal answered, in order
        QTest::addColumn<QByteArray>("after");
        QTest::newRow("a key among others, in any letter case")
            << QByteArray("[a]\nx=1\n Y = 2\nz=3\n[b]\ny=4\n") << QStringList{"A|y"}
            << QStringList{"true"} << QByteArray("[a]\nx=1\nz=3\n[b]\ny=4\n");
        // A commented line is not a key and an absent section holds nothing, so both removals
        // answer false and the bytes stay the same.
        QTest::newRow("absent key or section changes nothing")
            << QByteArray("[a]\nx=1\n;y=2\n") << QStringList{"a|y", "b|x"}
            << QStringList{"false", "false"} << QByteArray("[a]\nx=1\n;y=2\n");
        // The first removal drops every line that matches x ignoring case, so the second finds
        // nothing and answers false.
        QTest::newRow("every line of a repeated key, so that none comes to light")
            << QByteArray("[a]\nx=1\ny=0\nX=2\nx=3\n") << QStringList{"a|x", "a|x"}
            << QStringList{"true", "false"} << QByteArray("[a]\ny=0\n");
        QTest::newRow("set again after the removal: back in its place")
            << QByteArray("[a]\nx=1\ny=2\n") << QStringList{"a|x", "a|x|5", "a|x", "a|x|6"}
            << QStringList{"true", "true"} << QByteArray("[a]\nx=6\ny=2\n");
        // A key added and then removed leaves no line behind, and m is then appended after y.
        QTest::newRow("a key set in this document")
            << QByteArray("[a]\ny=2\n") << QStringList{"a|n|1", "a|n", "a|m|2"}
            << QStringList{"true"} << QByteArray("[a]\ny=2\nm=2\n");
        QTest::newRow("the section's last key: its header stays")
            << QByteArray("[a]\nx=1\n[b]\n") << QStringList{"a|x"} << QStringList{"true"}
            << QByteArray("[a]\n[b]\n");
    }
    // Set edits must succeed; each removal's bool is turned into "true" or "false" through
    // QVariant and collected in order.
    void removals() {
        QFETCH(QByteArray, before);
        QFETCH(QStringList, edits);
        QFETCH(QStringList, removed);
        QFETCH(QByteArray, after);
        ProfileDocument doc = ProfileDocument::fromBytes(before);
        QStringList answers;
        for (const QString& edit : edits) {
            const QStringList parts = edit.split(u'|');
            if (parts.size() == 3) {
                QVERIFY(doc.setValue(parts[0], parts[1], parts[2]));
                continue;
            }
            answers << QVariant(doc.removeKey(parts[0], parts[1])).toString();
            // After a removal, neither find nor value may see the key, whatever lines remain.
            QVERIFY(!doc.find(parts[0], parts[1]));
            QCOMPARE(doc.value(parts[0], parts[1], QStringLiteral("none")), QStringLiteral("none"));
        }
        QCOMPARE(answers, removed);
        QCOMPARE(doc.toBytes(), after);
        // A walk over the section sees what a fresh reading of the result would.
        const auto keysOf = [](const ProfileDocument& d) {
            QStringList keys;
            d.forEachKey(u"a", [&](QStringView key, QStringView) { keys << key.toString(); });
            return keys;
        };
        // The in-memory walk after edits must match a walk over the written bytes read afresh.
        QCOMPARE(keysOf(doc), keysOf(ProfileDocument::fromBytes(after)));
    }

    void forEachKey_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QStringList>("edits"); // "key|value", made before the walk
        QTest::addColumn<QStringList>("expected");
        // Only the first [s] is walked, so z=9 under [S] is missed; the comment and the line
        // without '=' are skipped, keys and values are trimmed, and both a and A are reported.
        QTest::newRow("every key of the first section, repeats too")
            << QByteArray("[s]\n a = 1 \n;c=0\nno key\nb=2\nA=3\n[S]\nz=9\n") << QStringList{}
            << QStringList{"a=1", "b=2", "A=3"};
        // Each line is decoded by its own encoding before it is handed to the callback.
        QTest::newRow("ASCII, utf-8 and windows-1252 lines")
            << QByteArray("[s]\nk=v\n\xC3\xA9=\xC3\xA9\n\xE9=\x80\n") << QStringList{}
            << QStringList{"k=v", "\u00e9=\u00e9", "\u00e9=\u20ac"};
        // J edits j in place, keeping the file's spelling, and n is appended, so the walk sees the
        // edited and added keys in file order.
        QTest::newRow("edited and added keys")
            << QByteArray("[s]\nk=v\nj=w\n") << QStringList{"J|x", "n|y"}
            << QStringList{"k=v", "j=x", "n=y"};
    }
    void forEachKey() {
        QFETCH(QByteArray, file);
        QFETCH(QStringList, edits);
        QFETCH(QStringList, expected);
        ProfileDocument doc = ProfileDocument::fromBytes(file);
        // section(u'|', 1) takes everything after the first '|' as the value.
        for (const QString& edit : edits)
            QVERIFY(doc.setValue(u"s", edit.section(u'|', 0, 0), edit.section(u'|', 1)));
        // The views are kept beyond the callback to check that they still point at valid text
        // afterwards.
        QList<QStringView> views;
        QStringList seen;
        doc.forEachKey(u"s", [&](QStringView key, QStringView value) {
            seen << key.toString() + u'=' + value.toString();
            views << key << value;
        });
        QCOMPARE(seen, expected);
        // The views stay good as long as the document.
        QStringList again;
        // The list alternates key and value, so each step of two rebuilds one "key=value" entry.
        for (qsizetype i = 0; i + 1 < views.size(); i += 2)
            again << views[i].toString() + u'=' + views[i + 1].toString();
        QCOMPARE(again, expected);
    }

    // A value with a line break would smuggle its own keys into the file.
    void lineBreaksRefused_data() {
        QTest::addColumn<QString>("value");
        QTest::newRow("lf") << "a.mp3\nRows=200";
        QTest::newRow("cr") << "a.mp3\rRows=200";
    }
    // setValue answers false and the bytes stay exactly as loaded, including the [Grid Options]
    // section the value would have reached.
    void lineBreaksRefused() {
        QFETCH(QString, value);
        ProfileDocument doc = ProfileDocument::fromBytes("[Grid Options]\nRows=10\n[t]\nk=old\n");
        QVERIFY(!doc.setValue(u"t", u"k", value));
        QCOMPARE(doc.toBytes(), QByteArray("[Grid Options]\nRows=10\n[t]\nk=old\n"));
    }

    // What the program does not change comes back as it was: only CRLF becomes LF, a missing
    // last line break is added and a leading byte order mark goes.
    void unchangedFileWrittenBack_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QByteArray>("written");
        // An empty file stays empty; no line break is added.
        QTest::newRow("empty") << QByteArray() << QByteArray();
        QTest::newRow("one empty line") << QByteArray("\n") << QByteArray("\n");
        QTest::newRow("one empty crlf line") << QByteArray("\r\n") << QByteArray("\n");
        QTest::newRow("two empty lines") << QByteArray("\n\n") << QByteArray("\n\n");
        QTest::newRow("no last line break")
            << QByteArray("; a\n[s]\nk=v") << QByteArray("; a\n[s]\nk=v\n");
        // The mark is dropped but the empty line after it is kept.
        QTest::newRow("byte order mark and one empty line")
            << QByteArray("\xEF\xBB\xBF\n") << QByteArray("\n");
        // Two marks start a file; a third is the text's own first character and stays.
        QTest::newRow("three byte order marks")
            << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF\xEF\xBB\xBFp\n")
            << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF\xEF\xBB\xBFp\n");
    }
    // Running the output through a second round must give the same bytes, so what is written is
    // stable.
    void unchangedFileWrittenBack() {
        QFETCH(QByteArray, file);
        QFETCH(QByteArray, written);
        const QByteArray once = ProfileDocument::fromBytes(file).toBytes();
        QCOMPARE(once, written);
        QCOMPARE(ProfileDocument::fromBytes(once).toBytes(), written);
    }

    // A carriage return inside a line is part of the value read; saving that same value again
    // must keep it, not refuse it and lose the entry.
    void valueWithCarriageReturnFromTheFileIsKept() {
        // The CR in the middle of the k line is not a line end, so it is part of the value read.
        const QByteArray file("[t]\nk=a\rb.mp3\nother=1\n");
        ProfileDocument doc = ProfileDocument::fromBytes(file);
        const QString read = doc.value(u"t", u"k", QString());
        QCOMPARE(read, QStringLiteral("a\rb.mp3"));
        QVERIFY(doc.setValue(u"t", u"k", read));
        QCOMPARE(doc.toBytes(), file);
        // A different value holding a CR, and a new key given the value read, are both refused; a
        // CR is accepted only when the value equals the one already stored for that key.
        QVERIFY(!doc.setValue(u"t", u"k", QStringLiteral("c\rd.mp3")));
        QVERIFY(!doc.setValue(u"t", u"new", read));
        QCOMPARE(doc.toBytes(), file);
    }

    // The key names are mixed case and are read back in lower case, which checks matching over a
    // hundred keys.
    void manyKeysKeepTheirOrder() {
        ProfileDocument doc;
        for (int i = 0; i < 100; ++i)
            QVERIFY(doc.setValue(u"s", QStringLiteral("Number#%1").arg(i), QString::number(i)));
        const ProfileDocument back = ProfileDocument::fromBytes(doc.toBytes());
        for (int i = 0; i < 100; ++i)
            QCOMPARE(back.value(u"s", QStringLiteral("number#%1").arg(i), QString()),
                     QString::number(i));
        // Keys are written in the order they were set and with the spelling given.
        QVERIFY(doc.toBytes().startsWith("[s]\nNumber#0=0\nNumber#1=1\n"));
    }

    void loadStatus() {
        TempSettings tmp;
        // The status is zero-initialised, so each comparison checks a value that load itself
        // wrote.
        ProfileDocument::LoadStatus status{};
        ProfileDocument::load(tmp.path(), &status);
        QCOMPARE(status, ProfileDocument::LoadStatus::Missing);
        tmp.write("[s]\nk=v\n");
        const ProfileDocument doc = ProfileDocument::load(tmp.path(), &status);
        QCOMPARE(status, ProfileDocument::LoadStatus::Loaded);
        QCOMPARE(doc.value(u"s", u"k", QString()), QStringLiteral("v"));
        QVERIFY(QDir(tmp.dirPath()).mkdir(QStringLiteral("folder")));
        // A directory exists but cannot be read as a file, so it is reported as Unreadable, not
        // Missing.
        ProfileDocument::load(tmp.dirPath() + QStringLiteral("/folder"), &status);
        QCOMPARE(status, ProfileDocument::LoadStatus::Unreadable);
        // Neither waits for a writer nor reads without end.
        const QString fifo = tmp.dirPath() + QStringLiteral("/fifo");
        // A FIFO with no writer would block a plain open or read.
        QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
        ProfileDocument::load(fifo, &status);
        QCOMPARE(status, ProfileDocument::LoadStatus::Unreadable);
        const QString zero = tmp.dirPath() + QStringLiteral("/zero");
        // A link to /dev/zero yields bytes without end.
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), zero));
        ProfileDocument::load(zero, &status);
        QCOMPARE(status, ProfileDocument::LoadStatus::Unreadable);
    }

    void atomicWriteCreatesFolderAndKeepsMode() {
        TempSettings tmp;
        // Neither a nor b exists yet, so the write must create both folders.
        const QString path = tmp.dirPath() + QStringLiteral("/a/b/Tunegrid.ini");
        QString error;
        QVERIFY2(writeFileAtomically(path, "one\n", &error), qPrintable(error));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("one\n"));
        // The mode is changed after the first write; the second write must give the replacement
        // file the same 0600 mode.
        QVERIFY(::chmod(QFile::encodeName(path).constData(), 0600) == 0);
        QVERIFY(writeFileAtomically(path, "two\n", &error));
        struct stat st {};
        QVERIFY(::stat(QFile::encodeName(path).constData(), &st) == 0);
        QCOMPARE(int(st.st_mode & 0777), 0600);
        // No temporary file is left beside it.
        QCOMPARE(QDir(tmp.dirPath() + QStringLiteral("/a/b")).entryList(QDir::Files).size(), 1);
    }

    void atomicWriteFollowsSymlink() {
        TempSettings tmp;
        const QString real = tmp.dirPath() + QStringLiteral("/real.ini");
        // The link takes the path TempSettings reads, so tmp.read() goes through the link to
        // real.ini.
        const QString link = tmp.path();
        QVERIFY(writeFileAtomically(real, "old\n", nullptr));
        QVERIFY(QFile::link(real, link));
        QVERIFY(writeFileAtomically(link, "new\n", nullptr));
        // The link must still be a link after the write, not replaced by a regular file, and its
        // target holds the new content.
        QVERIFY(QFileInfo(link).isSymLink());
        QCOMPARE(tmp.read(), QByteArray("new\n"));
    }

    // A failed write leaves the old file whole and says why.
    void atomicWriteFailureKeepsOldFile() {
        // Root ignores the permission bits, so the read-only folder would not make the write fail.
        if (::geteuid() == 0)
            QSKIP("root may write into a read-only folder");
        TempSettings tmp;
        tmp.write("old\n");
        // Mode 0500 takes write permission from the folder, so no new file can be made beside the
        // old one.
        QVERIFY(::chmod(QFile::encodeName(tmp.dirPath()).constData(), 0500) == 0);
        QString error;
        const bool ok = writeFileAtomically(tmp.path(), "new\n", &error);
        ::chmod(QFile::encodeName(tmp.dirPath()).constData(), 0700);
        QVERIFY(!ok);
        QVERIFY(!error.isEmpty());
        QCOMPARE(tmp.read(), QByteArray("old\n"));
    }

    void atomicWriteIntoAFileAsFolderFails() {
        TempSettings tmp;
        tmp.write("I am a file\n");
        QString error;
        // The parent of the target path is a regular file, so no folder can be made there.
        QVERIFY(!writeFileAtomically(tmp.path() + QStringLiteral("/Tunegrid.ini"), "x", &error));
        QVERIFY(!error.isEmpty());
        QCOMPARE(tmp.read(), QByteArray("I am a file\n"));
    }
};

// QTEST_APPLESS_MAIN runs the tests without creating an application object.
QTEST_APPLESS_MAIN(TestProfileDocument)
#include "tst_profiledocument.moc"
