/*
 * Checks how Settings reads an INI-style file into the model and writes it back. Each test writes
 * a file through TempSettings, builds a Settings on its path, then either reads grid options, the
 * track table, the window placement or the playback options and compares the fields, or saves and
 * compares the file's text. Each reader has its own rule for bad or missing values: a default, the
 * value held before, or 0. Writers keep foreign lines in their place and raise the stored track
 * bound so written entries are read back. QStandardPaths test mode is set once before any test
 * runs.
 */
#include "core/Settings.h"

#include "TempSettings.h"

#include <QStandardPaths>
#include <QTest>

using namespace tunegrid;

namespace {

// The model as the start-up sequence leaves it before the first page is shown.
Model loaded(const Settings& s) {
    // Playback options are not read here, so tests that check them call ReadPlaybackOptions on the
    // model themselves.
    Model m;
    s.ReadGridOptions(m.Grid);
    s.ReadTrackTable(m.Tracks);
    return m;
}

// Wraps one or more key lines in a [Grid Options] section with a closing newline, so a single key
// such as "Rows=0" forms a whole file.
QByteArray grid(const QByteArray& body) {
    return "[Grid Options]\n" + body + "\n";
}

} // namespace

// Registers Placement so it can be a QTest data column.
Q_DECLARE_METATYPE(tunegrid::Placement)

class TestSettings : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Test mode points QStandardPaths at test-only folders, so defaultPath never names the user's
    // real configuration.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void defaultPathIsUnderConfig() {
        const QString path = Settings::defaultPath();
        QVERIFY(path.endsWith(QStringLiteral("/tunegrid/Tunegrid.ini")));
        QVERIFY(path.startsWith(
            QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)));
    }

    void defaultsWithoutFile() {
        // TempSettings gives a path where no file exists yet.
        TempSettings tmp;
        Settings s(tmp.path());
        Model m = loaded(s);
        // With no file, the grid is 10 rows by 3 columns, column 0, amp graphic on, and the table
        // holds one empty entry.
        QCOMPARE(m.Grid.Rows, quint8(10));
        QCOMPARE(m.Grid.Columns, quint8(3));
        QCOMPARE(m.Grid.CurrentColumn, qint16(0));
        QCOMPARE(m.Grid.AmpGraphic, true);
        QCOMPARE(m.Tracks.size(), 1);
        QCOMPARE(m.Tracks[0], TrackEntry{});
        // A placement is left as given when the file has none, so the caller's starting values
        // survive.
        Placement p{1, 2, 3, 4};
        s.ReadPlacement(p);
        QCOMPARE(p, (Placement{1, 2, 3, 4}));
        QVERIFY(!QFile::exists(tmp.path())); // reading creates nothing
    }

    // The file after the first page of 30 has been covered and the program shut down.
    void saveWithDefaults() {
        TempSettings tmp;
        Settings s(tmp.path());
        Model m = loaded(s);
        // After these two calls the table covers the first page: 10 rows × 3 columns = 30 entries,
        // numbered 0 to 29, which is why the file gets 30 keys in each track section and Boundry
        // Limit=29.
        m.Grid.syncFirstTrack();
        m.extendForPage();
        QVERIFY(s.SaveSettings(m, Placement{6000, 1200, -120, 8500.5}));

        // Sections come in a fixed order, an empty entry is written as its key with nothing after
        // "=", true is written as 1, and the fractional width keeps its fraction.
        QByteArray expected =
            "[frmMain Options]\nHeight=6000\nLeft=1200\nTop=-120\nWidth=8500.5\n"
            "[Grid Options]\nRows=10\nColumns=3\nCurrent Column=0\nAmp Graphic=1\n"
            "[File Description]\nBoundry Limit=29\n[Track Description]\n";
        for (int n = 0; n < 30; ++n)
            expected += "Number#" + QByteArray::number(n) + "=\n";
        expected += "[Track Location]\n";
        for (int n = 0; n < 30; ++n)
            expected += "Number#" + QByteArray::number(n) + "=\n";
        expected += "[Playback Options]\nVolume=100\nEvenLoudness=1\nTargetLoudness=-18\n"
                    "FadeOutMs=800\nSegueMs=0\nWarnSeconds=10\n";
        // The whole file is compared byte for byte, so line endings, section order and the absence
        // of blank lines are all part of the format.
        QCOMPARE(tmp.read(), expected);

        Placement p;
        s.ReadPlacement(p);
        // Reading the placement back gives the saved values, fraction included.
        QCOMPARE(p, (Placement{6000, 1200, -120, 8500.5}));
    }

    void volume_data() {
        // Volume accepts a number from 0 to 100 whose fraction is rounded half to even: 37.5 gives
        // 38 and 36.5 gives 36. Anything else, a missing key included, gives 100. Section and key
        // names are matched ignoring case and surrounding blanks, but the key must be in [Playback
        // Options].
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("volume");
        QTest::newRow("missing") << QByteArray("[Grid Options]\nRows=4\n") << 100;
        QTest::newRow("empty") << QByteArray("[Playback Options]\nVolume=\n") << 100;
        QTest::newRow("words") << QByteArray("[Playback Options]\nVolume=abc\n") << 100;
        QTest::newRow("number then words")
            << QByteArray("[Playback Options]\nVolume=40 dB\n") << 100;
        QTest::newRow("below range") << QByteArray("[Playback Options]\nVolume=-5\n") << 100;
        QTest::newRow("above range") << QByteArray("[Playback Options]\nVolume=250\n") << 100;
        QTest::newRow("fraction") << QByteArray("[Playback Options]\nVolume=37.5\n") << 38;
        QTest::newRow("half to even") << QByteArray("[Playback Options]\nVolume=36.5\n") << 36;
        QTest::newRow("blanks and case") << QByteArray("[playback options]\n volume =  0 \n") << 0;
        QTest::newRow("whole range") << QByteArray("[Playback Options]\nVolume=100\n") << 100;
        QTest::newRow("in the wrong section") << QByteArray("[Grid Options]\nVolume=20\n") << 100;
    }
    void volume() {
        QFETCH(QByteArray, file);
        QFETCH(int, volume);
        TempSettings tmp;
        tmp.write(file);
        Settings s(tmp.path());
        PlaybackOptions options;
        // 7 is neither the default nor any row's result, so every row shows the reader set the
        // field itself; a missing key resets it to 100 rather than keeping 7.
        options.Volume = 7;
        s.ReadPlaybackOptions(options);
        QCOMPARE(options.Volume, volume);
    }

    void loudness_data() {
        // EvenLoudness is read only when it is 0 or 1, otherwise it is true. TargetLoudness may
        // have a fraction; -30 is accepted while -31 and -9 are refused, and text, a unit, "nan"
        // or an empty value all give -18.
        QTest::addColumn<QByteArray>("lines");
        QTest::addColumn<bool>("even");
        QTest::addColumn<double>("target");
        QTest::newRow("missing") << QByteArray() << true << -18.0;
        QTest::newRow("off") << QByteArray("EvenLoudness=0\n") << false << -18.0;
        QTest::newRow("on, blanks") << QByteArray(" evenloudness = 1 \n") << true << -18.0;
        QTest::newRow("neither 0 nor 1") << QByteArray("EvenLoudness=no\n") << true << -18.0;
        QTest::newRow("2 is not on or off") << QByteArray("EvenLoudness=2\n") << true << -18.0;
        QTest::newRow("target in range") << QByteArray("TargetLoudness=-23\n") << true << -23.0;
        QTest::newRow("target fraction") << QByteArray("TargetLoudness=-16.5\n") << true << -16.5;
        QTest::newRow("target at the ends") << QByteArray("TargetLoudness=-30\n") << true << -30.0;
        QTest::newRow("target too quiet") << QByteArray("TargetLoudness=-31\n") << true << -18.0;
        QTest::newRow("target too loud") << QByteArray("TargetLoudness=-9\n") << true << -18.0;
        QTest::newRow("target positive") << QByteArray("TargetLoudness=18\n") << true << -18.0;
        QTest::newRow("target with unit")
            << QByteArray("TargetLoudness=-20 LUFS\n") << true << -18.0;
        QTest::newRow("target not a number") << QByteArray("TargetLoudness=nan\n") << true << -18.0;
        QTest::newRow("target empty") << QByteArray("TargetLoudness=\n") << true << -18.0;
    }
    void loudness() {
        QFETCH(QByteArray, lines);
        QFETCH(bool, even);
        QFETCH(double, target);
        TempSettings tmp;
        tmp.write("[Playback Options]\nVolume=50\n" + lines);
        Settings s(tmp.path());
        PlaybackOptions options;
        // Both fields start away from what each row expects, so a pass means the reader wrote
        // them, not that they kept their value.
        options.EvenLoudness = !even;
        options.TargetLoudness = 0;
        s.ReadPlaybackOptions(options);
        QCOMPARE(options.EvenLoudness, even);
        QCOMPARE(options.TargetLoudness, target);
        // The loudness keys must not disturb the volume read from the same section.
        QCOMPARE(options.Volume, 50);
    }

    // The fade, the overlap and the warning: whole numbers in their ranges, or their defaults.
    void wholeNumberOptions_data() {
        // Each of the three keys is tried with the same rows against its own default and greatest
        // value. Only plain decimal digits from 0 up to that greatest value are accepted, with
        // blanks around them allowed; "2.0", hexadecimal, a unit or a number beyond 32 bits gives
        // the default. For FadeOutMs, 10000 is read as is and 10001 gives 800.
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<int>("read");
        const struct {
            const char* key;
            int fallback;
            int most;
        } options[] = {{"FadeOutMs", 800, 10000}, {"SegueMs", 0, 10000}, {"WarnSeconds", 10, 300}};
        for (const auto& o : options) {
            // The row name joins key and case, e.g. "FadeOutMs zero"; the value column holds the
            // text after the key, starting with "=", or nothing when the key is to be left out.
            const auto row = [&](const char* name, const QByteArray& value, int read) {
                QTest::addRow("%s %s", o.key, name) << QByteArray(o.key) << value << read;
            };
            const QByteArray most = QByteArray::number(o.most);
            row("missing", QByteArray(), o.fallback);
            row("empty", "=", o.fallback);
            row("zero", "=0", 0);
            row("in range", "=7", 7);
            row("the most", "=" + most, o.most);
            row("one past the most", "=" + QByteArray::number(o.most + 1), o.fallback);
            row("negative", "=-1", o.fallback);
            row("fraction", "=2.5", o.fallback);
            row("whole with a point", "=2.0", o.fallback);
            row("words", "=slow", o.fallback);
            row("number then unit", "=5 ms", o.fallback);
            row("hexadecimal", "=0x10", o.fallback);
            row("beyond 32 bits", "=99999999999", o.fallback);
            row("blanks around", "=  3  ", 3);
        }
    }
    void wholeNumberOptions() {
        QFETCH(QByteArray, key);
        QFETCH(QByteArray, value);
        QFETCH(int, read);
        TempSettings tmp;
        // An empty value leaves the key line out entirely, which is the "missing" case; otherwise
        // the line is the key followed by its "=..." text, e.g. "WarnSeconds=7".
        tmp.write("[Playback Options]\nVolume=50\n" + (value.isEmpty() ? "" : key + value + "\n"));
        PlaybackOptions options;
        // Each key is read into its own field only: the others keep their defaults.
        options.FadeOutMs = options.SegueMs = options.WarnSeconds = -7;
        // -7 lies in no accepted range, so a field equal to its default afterwards was set by the
        // reader even when its key was absent.
        Settings(tmp.path()).ReadPlaybackOptions(options);
        const PlaybackOptions defaults;
        const QList<QPair<QByteArray, int>> got = {{"FadeOutMs", options.FadeOutMs},
                                                   {"SegueMs", options.SegueMs},
                                                   {"WarnSeconds", options.WarnSeconds}};
        // The expected defaults come from a default-constructed PlaybackOptions; the data rows
        // list the same numbers as fallbacks, so a change of default touches both.
        const QList<int> fallback = {defaults.FadeOutMs, defaults.SegueMs, defaults.WarnSeconds};
        for (qsizetype i = 0; i < got.size(); ++i)
            QCOMPARE(got[i].second, got[i].first == key ? read : fallback[i]);
        QCOMPARE(options.Volume, 50);
    }

    // The outputs: names as written, blanks at their ends dropped; the pre-listen volume a whole
    // percent, else its default.
    void outputChoices_data() {
        // Device names are kept as written apart from blanks at their ends, and blanks alone give
        // an empty name. PreListenVolume is a whole number from 0 to 100 and anything else gives
        // 100; unlike Volume, 50.5 is refused rather than rounded.
        QTest::addColumn<QByteArray>("lines");
        QTest::addColumn<QString>("output");
        QTest::addColumn<QString>("preListen");
        QTest::addColumn<int>("volume");
        QTest::newRow("missing") << QByteArray() << ""
                                 << "" << 100;
        QTest::newRow("set") << QByteArray("OutputDevice=alsa_output.usb-1\n"
                                           "PreListenDevice=alsa_output.pci-0\n"
                                           "PreListenVolume=35\n")
                             << "alsa_output.usb-1"
                             << "alsa_output.pci-0" << 35;
        QTest::newRow("blanks around")
            << QByteArray("OutputDevice=  usb  \nPreListenDevice= \n") << "usb"
            << "" << 100;
        QTest::newRow("empty") << QByteArray("OutputDevice=\nPreListenDevice=\nPreListenVolume=\n")
                               << ""
                               << "" << 100;
        QTest::newRow("volume zero") << QByteArray("PreListenVolume=0\n") << ""
                                     << "" << 0;
        QTest::newRow("volume the most") << QByteArray("PreListenVolume=100\n") << ""
                                         << "" << 100;
        QTest::newRow("volume past the most") << QByteArray("PreListenVolume=101\n") << ""
                                              << "" << 100;
        QTest::newRow("volume negative") << QByteArray("PreListenVolume=-1\n") << ""
                                         << "" << 100;
        QTest::newRow("volume words") << QByteArray("PreListenVolume=loud\n") << ""
                                      << "" << 100;
        QTest::newRow("volume fraction") << QByteArray("PreListenVolume=50.5\n") << ""
                                         << "" << 100;
    }
    void outputChoices() {
        QFETCH(QByteArray, lines);
        QFETCH(QString, output);
        QFETCH(QString, preListen);
        QFETCH(int, volume);
        TempSettings tmp;
        // Each row's lines follow Volume=50 in the same section, and the volume must still read as
        // 50.
        tmp.write("[Playback Options]\nVolume=50\n" + lines);
        PlaybackOptions options;
        Settings(tmp.path()).ReadPlaybackOptions(options);
        QCOMPARE(options.OutputDevice, output);
        QCOMPARE(options.PreListenDevice, preListen);
        QCOMPARE(options.PreListenVolume, volume);
        QCOMPARE(options.Volume, 50);
    }

    // Written alone when chosen: every other line stays as it was, the keys join their section;
    // the save at shutdown leaves them alone.
    void outputChoicesWrittenAlone() {
        TempSettings tmp;
        // The file holds a bad PreListenVolume, a comment line, a bad FadeOutMs and a foreign
        // section, so the test can see which lines the write touches.
        const QByteArray before = "[Playback Options]\nVolume=80\nPreListenVolume=junk\n; mine\n"
                                  "FadeOutMs=bad\n[Mine]\nkey=value\n";
        tmp.write(before);
        Settings s(tmp.path());
        PlaybackOptions options;
        s.ReadPlaybackOptions(options);
        options.OutputDevice = QStringLiteral("usb");
        options.PreListenDevice = QStringLiteral("phones");
        options.PreListenVolume = 40;
        options.FadeOutMs = 1234; // not one of them: not written
        QVERIFY(s.WriteOutputChoices(options));
        // PreListenVolume is replaced where it stood, the two missing device keys are added at the
        // end of [Playback Options] before [Mine], and the comment, the bad FadeOutMs and the
        // foreign section are left as they were.
        QCOMPARE(tmp.read(),
                 QByteArray("[Playback Options]\nVolume=80\nPreListenVolume=40\n; mine\n"
                            "FadeOutMs=bad\nOutputDevice=usb\nPreListenDevice=phones\n"
                            "[Mine]\nkey=value\n"));
        PlaybackOptions reread;
        s.ReadPlaybackOptions(reread);
        QCOMPARE(reread.OutputDevice, options.OutputDevice);
        QCOMPARE(reread.PreListenDevice, options.PreListenDevice);
        QCOMPARE(reread.PreListenVolume, 40);
        // The file still holds FadeOutMs=bad, so the reread gets the default 800, not the 1234
        // held only in memory.
        QCOMPARE(reread.FadeOutMs, 800);

        Model m = loaded(s);
        s.ReadPlaybackOptions(m.Playback);
        // Changed only in memory before the shutdown save; the reread below still gives "usb", so
        // SaveSettings leaves the output device alone.
        m.Playback.OutputDevice = QStringLiteral("other");
        QVERIFY(s.SaveSettings(m, Placement{}));
        s.ReadPlaybackOptions(reread);
        QCOMPARE(reread.OutputDevice, QStringLiteral("usb"));
    }

    // Saved at shutdown in their section, each line in place; what was read comes back.
    void wholeNumberOptionsSavedInPlace() {
        TempSettings tmp;
        // The file has one good key, one bad key and a comment between them, and lacks three keys,
        // so the save must both rewrite and add lines.
        tmp.write("[Playback Options]\nWarnSeconds=30\n; mine\nVolume=80\nFadeOutMs=bad\n"
                  "[Mine]\nkey=value\n");
        Settings s(tmp.path());
        Model m = loaded(s);
        s.ReadPlaybackOptions(m.Playback);
        QCOMPARE(m.Playback.WarnSeconds, 30);
        QCOMPARE(m.Playback.FadeOutMs, 800);
        m.Playback.SegueMs = 2500;
        QVERIFY(s.SaveSettings(m, Placement{}));
        const QByteArray after = tmp.read();
        // The bad FadeOutMs line is rewritten in place with the 800 read from it, the comment
        // stays between its neighbours, and the missing keys are added at the end of the section,
        // before [Mine], in the order EvenLoudness, TargetLoudness, SegueMs.
        QVERIFY2(after.contains("[Playback Options]\nWarnSeconds=30\n; mine\nVolume=80\n"
                                "FadeOutMs=800\nEvenLoudness=1\nTargetLoudness=-18\n"
                                "SegueMs=2500\n[Mine]\nkey=value\n"),
                 after);
        PlaybackOptions reread;
        s.ReadPlaybackOptions(reread);
        // The whole struct is compared, so every playback value saved must read back unchanged.
        QCOMPARE(reread, m.Playback);
    }

    // Turned off and with a target of its own, the file reads back the same after a save, and
    // nothing else moves.
    void loudnessSavedInItsSection() {
        TempSettings tmp;
        // The stored target is not the default, so the save must keep -23 rather than write -18.
        tmp.write("[Playback Options]\nVolume=80\nTargetLoudness=-23\n[Mine]\nkey=value\n");
        Settings s(tmp.path());
        Model m = loaded(s);
        s.ReadPlaybackOptions(m.Playback);
        m.Playback.EvenLoudness = false;
        QVERIFY(s.SaveSettings(m, Placement{}));
        const QByteArray after = tmp.read();
        // TargetLoudness keeps its line, and the missing keys follow in the save's fixed order,
        // with EvenLoudness written as 0.
        QVERIFY2(after.contains("[Playback Options]\nVolume=80\nTargetLoudness=-23\n"
                                "EvenLoudness=0\nFadeOutMs=800\nSegueMs=0\nWarnSeconds=10\n"
                                "[Mine]\nkey=value\n"),
                 after);
        PlaybackOptions reread;
        s.ReadPlaybackOptions(reread);
        QCOMPARE(reread, m.Playback);
    }

    // The volume goes into a section of its own; every other line stays where it was.
    void volumeSavedBesideEverythingElse() {
        TempSettings tmp;
        // A comment and the grid lines come before the playback section and a foreign section
        // follows it, so both neighbours of the changed line are checked.
        const QByteArray before = "; my notes\n[Grid Options]\nRows=4\nColumns=2\n"
                                  "[Playback Options]\nVolume=80\n[Mine]\nkey=value\n";
        tmp.write(before);
        Settings s(tmp.path());
        Model m = loaded(s);
        s.ReadPlaybackOptions(m.Playback);
        QCOMPARE(m.Playback.Volume, 80);
        m.Playback.Volume = 37;
        QVERIFY(s.SaveSettings(m, Placement{}));
        const QByteArray after = tmp.read();
        // The grid values read are saved back unchanged, so the start of the file is identical.
        QVERIFY2(after.startsWith("; my notes\n[Grid Options]\nRows=4\nColumns=2\n"), after);
        QVERIFY2(
            after.contains("[Playback Options]\nVolume=37\nEvenLoudness=1\nTargetLoudness=-18\n"
                           "FadeOutMs=800\nSegueMs=0\nWarnSeconds=10\n[Mine]\nkey=value\n"),
            after);
        PlaybackOptions reread;
        s.ReadPlaybackOptions(reread);
        QCOMPARE(reread.Volume, 37);
    }

    // Whatever else the file holds, a save with the knob turned changes the Volume line alone:
    // every other line is still there in its order, and Volume keeps its place among them.
    void saveKeepsEveryOtherLine_data() {
        // The rows place [Playback Options] first, last, between foreign sections, or leave it out
        // along with Volume.
        QTest::addColumn<QByteArray>("before");
        QTest::newRow("section first, keys around Volume")
            << QByteArray("[Playback Options]\nMode=x\nVolume=80\n; why\nLater=1\n"
                          "[Grid Options]\nRows=4\nColumns=2\n");
        QTest::newRow("section last")
            << QByteArray("[Grid Options]\nRows=4\nColumns=2\n[Playback Options]\nVolume=80\n");
        QTest::newRow("between sections of others")
            << QByteArray("[A]\nx=1\n[Playback Options]\nVolume=80\n[B]\ny=2\n");
        QTest::newRow("no Volume yet")
            << QByteArray("; top\n[Grid Options]\nRows=4\n[Mine]\nkey=value\n");
    }
    void saveKeepsEveryOtherLine() {
        QFETCH(QByteArray, before);
        TempSettings tmp;
        tmp.write(before);
        Settings s(tmp.path());
        Model m = loaded(s);
        s.ReadPlaybackOptions(m.Playback);
        m.Playback.Volume = 37;
        QVERIFY(s.SaveSettings(m, Placement{}));
        const QByteArray text = tmp.read();
        // Lines of the new text; the loop below searches it for each old line in order.
        const QList<QByteArray> after = text.split('\n');
        qsizetype at = 0;
        // Each old line must be found at or after the line following the previous match, so a line
        // lost or moved ahead of an earlier one fails. The old Volume line is looked for as
        // Volume=37, so its place is checked too. Example: in "[A] x=1 [Playback Options]
        // Volume=80 [B] y=2", Volume=37 must come after [Playback Options] and before [B].
        for (QByteArray line : before.split('\n')) {
            // split leaves an empty item after the final newline; empty items are not lines to
            // look for.
            if (line.isEmpty())
                continue;
            if (line.startsWith("Volume="))
                line = "Volume=37";
            const qsizetype found = after.indexOf(line, at);
            QVERIFY2(found >= 0, qPrintable("lost or moved: " + line + "\n" + text));
            at = found + 1;
        }
        // One Volume line means the save replaced the old one instead of adding another; for the
        // row without a Volume, the section is created and the line put after its header.
        QCOMPARE(text.count("Volume="), 1);
        QVERIFY2(text.contains("[Playback Options]\n") &&
                     after.indexOf("Volume=37") > after.indexOf("[Playback Options]"),
                 text);
    }

    void placementWrittenAsSinglePrecision_data() {
        // Placement values are written as single-precision numbers with seven significant digits:
        // 1234.56789 becomes 1234.568 and -0.0 becomes 0. Values beyond the single-precision
        // range, infinities included, are clamped to its largest magnitude with the sign kept, and
        // NaN is written as 0.
        QTest::addColumn<double>("value");
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("whole") << 5760.0 << QByteArray("Height=5760");
        QTest::newRow("negative") << -120.0 << QByteArray("Height=-120");
        QTest::newRow("seven digits") << 1234.56789 << QByteArray("Height=1234.568");
        QTest::newRow("zero") << -0.0 << QByteArray("Height=0");
        // Written as "inf" these would read back as 0 at the next start.
        QTest::newRow("beyond single range") << 1e300 << QByteArray("Height=3.402823e+38");
        QTest::newRow("infinite") << -qInf() << QByteArray("Height=-3.402823e+38");
        QTest::newRow("not a number") << qQNaN() << QByteArray("Height=0");
    }
    void placementWrittenAsSinglePrecision() {
        QFETCH(double, value);
        QFETCH(QByteArray, text);
        TempSettings tmp;
        Settings s(tmp.path());
        // Only Height gets the value; the other fields are 0.
        QVERIFY(s.SaveSettings(Model{}, Placement{value, 0, 0, 0}));
        // Newlines on both sides make the line match whole, so "Height=0" could not be matched by
        // a longer value such as "Height=0.5".
        QVERIFY2(tmp.read().contains("\n" + text + "\n"), tmp.read().constData());
    }

    void gridOptions_data() {
        // Rows is taken after rounding, but 0 (from 0 or 0.4) and 256 are ignored, keeping the
        // rows held before, or 10 at the first reading; 255.4 gives 255. When Rows × Columns
        // passes 255, columns are lowered: 10 × 26 = 260 gives 25 columns (250). Current Column
        // rounds half to even, 2.5 to 2 and 3.5 to 4. Amp Graphic is true for -1 or missing, false
        // for 0, "no" or empty. "&HC" is read as hexadecimal, 12.
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("rowsBefore"); // 0: the first reading after start-up
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("currentColumn");
        QTest::addColumn<bool>("amp");
        QTest::newRow("stored") << grid("Rows=12\nColumns=4\nCurrent Column=5\nAmp Graphic=0") << 0
                                << 12 << 4 << 5 << false;
        QTest::newRow("amp -1 is true") << grid("Amp Graphic=-1") << 0 << 10 << 3 << 0 << true;
        QTest::newRow("amp no is false") << grid("Amp Graphic=no") << 0 << 10 << 3 << 0 << false;
        QTest::newRow("amp empty is false") << grid("Amp Graphic=") << 0 << 10 << 3 << 0 << false;
        QTest::newRow("current column 2.5")
            << grid("Current Column=2.5") << 0 << 10 << 3 << 2 << true;
        QTest::newRow("current column 3.5")
            << grid("Current Column=3.5") << 0 << 10 << 3 << 4 << true;
        QTest::newRow("rows 0 at rebuild keeps") << grid("Rows=0") << 7 << 7 << 3 << 0 << true;
        QTest::newRow("rows empty at rebuild keeps") << grid("Rows=") << 7 << 7 << 3 << 0 << true;
        QTest::newRow("rows abc at rebuild keeps") << grid("Rows=abc") << 7 << 7 << 3 << 0 << true;
        QTest::newRow("rows 0 at first reading")
            << grid("Rows=0\nColumns=-2") << 0 << 10 << 3 << 0 << true;
        QTest::newRow("rows 0.4 rounds to 0, ignored")
            << grid("Rows=0.4") << 7 << 7 << 3 << 0 << true;
        QTest::newRow("rows 256 ignored") << grid("Rows=256") << 7 << 7 << 3 << 0 << true;
        QTest::newRow("rows 255.4 is 255, columns lowered")
            << grid("Rows=255.4") << 0 << 255 << 1 << 0 << true;
        QTest::newRow("product above 255 lowers columns")
            << grid("Rows=10\nColumns=26") << 0 << 10 << 25 << 0 << true;
        QTest::newRow("columns above 26 but within page")
            << grid("Rows=2\nColumns=40") << 0 << 2 << 40 << 0 << true;
        QTest::newRow("current column 256 ignored")
            << grid("Current Column=256") << 0 << 10 << 3 << 0 << true;
        QTest::newRow("current column past the last track comes back")
            << grid("Rows=255\nColumns=1\nCurrent Column=200") << 0 << 255 << 1 << 127 << true;
        QTest::newRow("case-insensitive names")
            << QByteArray("[grid OPTIONS]\nrows=4\nCOLUMNS=2\n") << 0 << 4 << 2 << 0 << true;
        QTest::newRow("hex rows") << grid("Rows=&HC") << 0 << 12 << 3 << 0 << true;
    }
    void gridOptions() {
        QFETCH(QByteArray, file);
        QFETCH(int, rowsBefore);
        QFETCH(int, rows);
        QFETCH(int, columns);
        QFETCH(int, currentColumn);
        QFETCH(bool, amp);
        TempSettings tmp;
        tmp.write(file);
        GridState g;
        // A non-zero rowsBefore stands for a grid being rebuilt with rows already set; otherwise
        // the GridState keeps its defaults, as at the first reading.
        if (rowsBefore) {
            g.Rows = quint8(rowsBefore);
            g.Columns = 3;
        }
        Settings(tmp.path()).ReadGridOptions(g);
        QCOMPARE(int(g.Rows), rows);
        QCOMPARE(int(g.Columns), columns);
        QCOMPARE(int(g.CurrentColumn), currentColumn);
        QCOMPARE(g.AmpGraphic, amp);
    }

    void trackTable_data() {
        // Boundry Limit names the highest entry read, and an entry is held only when it has a
        // location; a lone description is ignored. A missing or negative bound still reads entry
        // 0, 28.5 reads as 28 and 99999 stops at 32767. Key numbers are matched as text, so "07"
        // is not entry 7. Names ignore case, blanks and CR; of two same keys or two same sections,
        // the first is read. Values valid as UTF-8 are read so, the others as Windows-1252.
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("last");
        QTest::addColumn<QStringList>("expected"); // "n|location|description" of entries held
        QTest::newRow("bound 29, only entry 7")
            << QByteArray("[File Description]\nBoundry Limit=29\n[Track Location]\n"
                          "Number#7=/m/seven.mp3\n[Track Description]\nNumber#7=Seven\n")
            << 7 << QStringList{"7|/m/seven.mp3|Seven"};
        QTest::newRow("entry above the bound is not read")
            << QByteArray("[File Description]\nBoundry Limit=29\n[Track Location]\n"
                          "Number#40=/m/forty.mp3\n")
            << 0 << QStringList{};
        QTest::newRow("description without location is not read")
            << QByteArray("[File Description]\nBoundry Limit=29\n[Track Description]\n"
                          "Number#3=Ghost\n")
            << 0 << QStringList{};
        QTest::newRow("location without description")
            << QByteArray("[File Description]\nBoundry Limit=5\n[Track Location]\nNumber#5=/a\n")
            << 5 << QStringList{"5|/a|"};
        QTest::newRow("bound -5 still reads entry 0")
            << QByteArray("[File Description]\nBoundry Limit=-5\n[Track Location]\nNumber#0=/zero\n"
                          "Number#1=/one\n")
            << 0 << QStringList{"0|/zero|"};
        QTest::newRow("no bound reads entry 0 only")
            << QByteArray("[Track Location]\nNumber#0=/zero\nNumber#1=/one\n") << 0
            << QStringList{"0|/zero|"};
        QTest::newRow("bound 28.5 is 28")
            << QByteArray("[File Description]\nBoundry Limit=28.5\n[Track Location]\n"
                          "Number#29=/x\nNumber#28=/y\n")
            << 28 << QStringList{"28|/y|"};
        QTest::newRow("leading zeros name another key")
            << QByteArray("[File Description]\nBoundry Limit=9\n[Track Location]\nNumber#07=/x\n")
            << 0 << QStringList{};
        QTest::newRow("bound above 16 bits stops at 32767")
            << QByteArray("[File Description]\nBoundry Limit=99999\n[Track Location]\n"
                          "Number#32767=/last\nNumber#32768=/beyond\n")
            << 32767 << QStringList{"32767|/last|"};
        QTest::newRow("first key of an entry wins, in any letter case")
            << QByteArray("[file description]\nBOUNDRY LIMIT=3\nBoundry Limit=0\n"
                          "[Track Location]\nNUMBER#2=/first\nNumber#2=/second\n")
            << 2 << QStringList{"2|/first|"};
        QTest::newRow("only the first section of a name is read")
            << QByteArray("[File Description]\nBoundry Limit=3\n[Track Location]\nNumber#1=/a\n"
                          "[File Description]\nBoundry Limit=9\n[track location]\nNumber#2=/b\n"
                          "Number#9=/c\n")
            << 1 << QStringList{"1|/a|"};
        QTest::newRow("blanks and crlf around names and values")
            << QByteArray("[File Description]\r\n Boundry Limit = 2 \r\n[ Track Location ]\r\n"
                          "  Number#2 =  /sp ace  \r\n[Track Description]\r\nNumber#2=\t\r\n")
            << 2 << QStringList{"2|/sp ace|"};
        QTest::newRow("kelvin sign in a section name")
            << QByteArray("[File Description]\nBoundry Limit=1\n[Trac\xE2\x84\xAA Location]\n"
                          "Number#1=/k\n")
            << 1 << QStringList{"1|/k|"};
        QTest::newRow("values in utf-8 and windows-1252")
            << QByteArray("[File Description]\nBoundry Limit=2\n[Track Location]\n"
                          "Number#1=/m/Caf\xC3\xA9.mp3\nNumber#2=/m/\xE9t\xE9.mp3\n"
                          "[Track Description]\nNumber#1=\xE2\x80\x9CQuote\xE2\x80\x9D\n"
                          "Number#2=\x93Quote\x94\n")
            << 2
            << QStringList{"1|/m/Caf\u00e9.mp3|\u201cQuote\u201d",
                           "2|/m/\u00e9t\u00e9.mp3|\u201cQuote\u201d"};
    }
    void trackTable() {
        QFETCH(QByteArray, file);
        QFETCH(int, last);
        QFETCH(QStringList, expected);
        TempSettings tmp;
        tmp.write(file);
        // The table starts with a stale entry that no row expects, so the read must replace the
        // table rather than merge into it.
        TrackList tracks{TrackEntry{QStringLiteral("stale"), QStringLiteral("/stale"), 0, {}}};
        Settings(tmp.path()).ReadTrackTable(tracks);
        // In the first row the bound is 29 but last is 7, so the rows expect lastIndex to follow
        // the entries held, not the stored bound.
        QCOMPARE(lastIndex(tracks), last);
        QStringList held;
        for (int n = 0; n < tracks.size(); ++n) {
            if (tracks[n].hasTrack())
                held << QStringLiteral("%1|%2|%3")
                            .arg(n)
                            .arg(tracks[n].Location, tracks[n].Description);
            // The file never stores a Number, so every entry read has 0.
            QCOMPARE(tracks[n].Number, qint16(0));
        }
        QCOMPARE(held, expected);
    }

    // A table read again takes the new text in place of the old, whatever it held: more or fewer
    // entries, longer or shorter text, text outside ASCII, strings shared with a copy elsewhere.
    void trackTableReadAgain() {
        TempSettings tmp;
        const Settings s(tmp.path());
        tmp.write("[File Description]\nBoundry Limit=3\n[Track Location]\n"
                  "Number#0=/a/very/long/location/of/the/first/entry.mp3\nNumber#1=/b\n"
                  "Number#3=/d\n[Track Description]\nNumber#0=First\nNumber#1=Second\n");
        TrackList tracks;
        s.ReadTrackTable(tracks);
        QCOMPARE(lastIndex(tracks), 3);
        // Number is a field the file never writes; the copy taken next must keep 9 and its old
        // strings while the original is read over.
        tracks[2].Number = 9;
        const TrackList copy = tracks;

        tmp.write("[File Description]\nBoundry Limit=5\n[Track Location]\nNumber#0=/x\n"
                  "Number#2=/\xC3\xA9\nNumber#4=/e/quite/a/bit/longer/than/before.mp3\n"
                  "[Track Description]\nNumber#0=\nNumber#4=Fifth\n");
        s.ReadTrackTable(tracks);
        TrackList fresh;
        s.ReadTrackTable(fresh);
        // A table read again must equal one read fresh, so nothing of the larger, longer first
        // table is left over.
        QCOMPARE(tracks, fresh);
        QCOMPARE(lastIndex(tracks), 4);
        QCOMPARE(tracks[0], (TrackEntry{QString(), QStringLiteral("/x"), 0, {}}));
        QVERIFY(!tracks[0].Description.isNull()); // present, if empty
        QCOMPARE(tracks[1], TrackEntry{});
        QVERIFY(tracks[1].Location.isNull());
        // The 9 set on this entry before the read is gone: Number is reset along with the strings.
        QCOMPARE(tracks[2], (TrackEntry{QString(), QStringLiteral("/\u00e9"), 0, {}}));
        QVERIFY(tracks[2].Description.isNull()); // absent
        QCOMPARE(tracks[4].Description, QStringLiteral("Fifth"));
        QCOMPARE(copy[0].Location, QStringLiteral("/a/very/long/location/of/the/first/entry.mp3"));
        QCOMPARE(copy[1].Description, QStringLiteral("Second"));
        QCOMPARE(copy[2].Number, qint16(9));

        // A file with a single entry and no bound: the table shrinks to that one entry.
        tmp.write("[Track Location]\nNumber#0=/only\n");
        s.ReadTrackTable(tracks);
        QCOMPARE(tracks, (TrackList{TrackEntry{QString(), QStringLiteral("/only"), 0, {}}}));
    }

    void placement_data() {
        // An empty value leaves the field as it was, text that is not a number gives 0, and any
        // number is taken with no range check; keys not in the file leave their fields untouched.
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<Placement>("expected");
        QTest::newRow("all stored")
            << QByteArray("[frmMain Options]\nHeight=6000\nLeft=10\nTop=20\n"
                          "Width=9000\n")
            << Placement{6000, 10, 20, 9000};
        QTest::newRow("empty height leaves it")
            << QByteArray("[frmMain Options]\nHeight=\nTop=5\n") << Placement{100, 200, 5, 400};
        QTest::newRow("text gives 0")
            << QByteArray("[frmMain Options]\nWidth=wide\n") << Placement{100, 200, 300, 0};
        QTest::newRow("no range test")
            << QByteArray("[frmMain Options]\nLeft=-99999\n") << Placement{100, -99999, 300, 400};
    }
    void placement() {
        QFETCH(QByteArray, file);
        QFETCH(Placement, expected);
        TempSettings tmp;
        tmp.write(file);
        // Every field starts with a different value, so the rows show which fields the read
        // changed.
        Placement p{100, 200, 300, 400};
        Settings(tmp.path()).ReadPlacement(p);
        QCOMPARE(p, expected);
    }

    // Values come back whole, however long: a long path must survive a restart.
    void longValuesKeptWhole() {
        TempSettings tmp;
        Settings s(tmp.path());
        Model m;
        // The model's table has an entry 0, the only one used here.
        m.Tracks[0].Location =
            QStringLiteral("/music/") + QString(300, u'x') + QStringLiteral(".mp3");
        m.Tracks[0].Description = QString(400, u'd');
        QVERIFY(s.SaveSettings(m, {}));
        TrackList back;
        s.ReadTrackTable(back);
        QCOMPARE(back[0].Location, m.Tracks[0].Location);
        QCOMPARE(back[0].Description, m.Tracks[0].Description);
    }

    void textRoundTrips() {
        TempSettings tmp;
        Settings s(tmp.path());
        Model m;
        // Entries 1 and 2 are set; entry 0 stays empty.
        m.Tracks.resize(3);
        m.Tracks[1] = {
            QStringLiteral(" Caf\u00e9 = \u2603 [x]; #y "), QStringLiteral("/m/a b=c.mp3"), 0, {}};
        m.Tracks[2] = {QString(), QStringLiteral("/m/no description.wav"), 0, {}};
        QVERIFY(s.SaveSettings(m, {}));
        TrackList back;
        s.ReadTrackTable(back);
        QCOMPARE(back.size(), 3);
        // Surrounding blanks go, as with every profile-string value; the rest stays.
        QCOMPARE(back[1].Description, QStringLiteral("Caf\u00e9 = \u2603 [x]; #y"));
        QCOMPARE(back[1].Location, m.Tracks[1].Location);
        // The location with a space and "=" comes back unchanged.
        QCOMPARE(back[2].Location, m.Tracks[2].Location);
        // An entry without a description reads back with an empty one.
        QCOMPARE(back[2].Description, QString());
    }

    // What another hand put into the file survives our writes.
    void foreignContentKept() {
        TempSettings tmp;
        // A comment, a foreign section, a blank line, a lower-case section name, an upper-case key
        // and an entry above the stored bound, all with CRLF endings.
        const QByteArray file =
            "; my jukebox\r\n[Extra]\r\nColour=blue\r\n\r\n[grid options]\r\n"
            "ROWS=10\r\n; keep me\r\n\r\n[Track Description]\r\nNumber#40=far\r\n";
        tmp.write(file);
        Settings s(tmp.path());
        Model m = loaded(s);
        QVERIFY(s.SaveSettings(m, {}));
        const QByteArray out = tmp.read();
        // The save writes LF endings throughout, even for the lines it keeps.
        QVERIFY(!out.contains('\r'));
        // [grid options] is found ignoring case and updated where it is: ROWS=10 keeps its
        // spelling, the missing keys are added after the comment, and the blank line that ended
        // the section follows them.
        QVERIFY2(out.startsWith("; my jukebox\n[Extra]\nColour=blue\n\n[grid options]\nROWS=10\n"
                                "; keep me\nColumns=3\nCurrent Column=0\nAmp Graphic=1\n\n"),
                 out.constData());
        // Number#40 lies beyond the bound yet is kept; the entry the save writes follows it in the
        // section.
        QVERIFY(out.contains("[Track Description]\nNumber#40=far\nNumber#0=\n"));
        QCOMPARE(out.count("[grid options]"), 1);
        // No second key spelt "Rows" was added beside ROWS.
        QCOMPARE(out.count("Rows"), 0);
    }

    void windows1252FileReadAndWrittenAsUtf8() {
        TempSettings tmp;
        // A CRLF file whose track values hold bytes that are not valid UTF-8.
        tmp.write("[File Description]\r\nBoundry Limit=1\r\n[Track "
                  "Location]\r\nNumber#1=C:\\M\xFAsica\\a.mp3\r\n"
                  "[Track Description]\r\nNumber#1=Caf\xE9 \x96 Live\r\n");
        Settings s(tmp.path());
        Model m = loaded(s);
        // Those bytes are read as Windows-1252.
        QCOMPARE(m.Tracks[1].Description, QString::fromUtf8("Caf\xC3\xA9 \xE2\x80\x93 Live"));
        QCOMPARE(m.Tracks[1].Location, QString::fromUtf8("C:\\M\xC3\xBAsica\\a.mp3"));
        QVERIFY(s.SaveSettings(m, {}));
        // The save writes the same text back encoded as UTF-8.
        QVERIFY(tmp.read().contains("Number#1=Caf\xC3\xA9 \xE2\x80\x93 Live\n"));
    }

    void writeTrackEntry() {
        TempSettings tmp;
        Settings s(tmp.path());
        Model m = loaded(s);
        // As in saveWithDefaults, the save covers 30 entries and stores a bound of 29.
        m.Grid.syncFirstTrack();
        m.extendForPage();
        QVERIFY(s.SaveSettings(m, {}));
        // An entry beyond the stored bound, on a page the view reached after the last save.
        m.Tracks.resize(41);
        m.Tracks[40] = {QStringLiteral("Forty"), QStringLiteral("/m/40.mp3"), 0, {}};
        QVERIFY(s.WriteTrackEntry(m.Tracks, 40));
        // The bound is raised to cover it at once: should the program end without its last
        // save, the entry is still read back.
        QVERIFY(tmp.read().contains("Boundry Limit=40\n"));
        TrackList back;
        s.ReadTrackTable(back);
        QCOMPARE(back[40].Location, QStringLiteral("/m/40.mp3"));
        QCOMPARE(back[40].Description, QStringLiteral("Forty"));
        // An entry below the bound leaves it as it is.
        m.Tracks[3] = {QStringLiteral("Three"), QStringLiteral("/m/3.mp3"), 0, {}};
        QVERIFY(s.WriteTrackEntry(m.Tracks, 3));
        QVERIFY(tmp.read().contains("Boundry Limit=40\n"));

        // Deleting writes both keys empty and does not lower the bound.
        m.Tracks[40] = {};
        QVERIFY(s.WriteTrackEntry(m.Tracks, 40));
        QVERIFY(tmp.read().contains("Boundry Limit=40\n"));
        s.ReadTrackTable(back);
        // With entry 40 emptied, the highest entry holding a track is 3, though the stored bound
        // stays 40.
        QCOMPARE(lastIndex(back), 3);
        // Index 41 is one past the last entry and -1 is below the first; both are refused.
        QVERIFY(!s.WriteTrackEntry(m.Tracks, 41));
        QVERIFY(!s.WriteTrackEntry(m.Tracks, -1));
    }

    // A drop writes many entries in one save, raising the bound to the highest of them.
    void writeTrackEntries() {
        TempSettings tmp;
        // The file holds entry 2 and a bound of 5, so the test can check that writing other
        // entries leaves it in place.
        tmp.write("[File Description]\nBoundry Limit=5\n[Track Description]\nNumber#2=Keep\n"
                  "[Track Location]\nNumber#2=/m/keep.mp3\n");
        Settings s(tmp.path());
        TrackList tracks{TrackEntry{}};
        s.ReadTrackTable(tracks);
        // After this, index 700 lies in the table, as the writes and reads below use it.
        extendTracksTo(tracks, 700);
        // The list is out of order; the bound becomes 700, the highest, not the last listed.
        const QList<int> filled{699, 3, 700};
        for (const int n : filled)
            tracks[n] = {QStringLiteral("D%1").arg(n), QStringLiteral("/m/%1.mp3").arg(n), 0, {}};
        QVERIFY(s.WriteTrackEntries(tracks, filled));
        QVERIFY(tmp.read().contains("Boundry Limit=700\n"));
        // Starts with one entry, like the table a first reading fills.
        TrackList back{TrackEntry{}};
        s.ReadTrackTable(back);
        QCOMPARE(lastIndex(back), 700);
        for (const int n : filled)
            QCOMPARE(back[n],
                     (TrackEntry{
                         QStringLiteral("D%1").arg(n), QStringLiteral("/m/%1.mp3").arg(n), 0, {}}));
        QCOMPARE(back[2].Location, QStringLiteral("/m/keep.mp3"));

        // One entry outside the table and nothing is written.
        const QByteArray before = tmp.read();
        tracks[4] = {QStringLiteral("Four"), QStringLiteral("/m/4.mp3"), 0, {}};
        // 701 lies outside the table, so the whole call fails and the file stays byte for byte the
        // same, entry 4 included.
        QVERIFY(!s.WriteTrackEntries(tracks, {4, 701}));
        QCOMPARE(tmp.read(), before);
        // An empty list succeeds without touching the file.
        QVERIFY(s.WriteTrackEntries(tracks, {}));
        QCOMPARE(tmp.read(), before);
    }

    // Writes in the background are made in the order asked, before any later read or write: a
    // later edit of the same entry wins, and a read sees what was asked to be written. The table
    // changes after each call, as the GUI thread's does: every write keeps the values it was
    // given.
    void backgroundWritesKeepTheirOrder() {
        TempSettings tmp;
        Settings s(tmp.path());
        TrackList tracks;
        // The table holds entries up to 2000, all written in each round.
        extendTracksTo(tracks, 2000);
        QList<int> all;
        for (int round = 0; round < 5; ++round) {
            all.clear();
            for (int n = 0; n <= 2000; ++n) {
                // The table is overwritten after each queued write, so the last round's values,
                // R4, reach the file only if each queued write kept its own copy of what it was
                // given.
                tracks[n] = {QStringLiteral("R%1 %2").arg(round).arg(n), "/m/a.mp3", 0, {}};
                all << n;
            }
            s.WriteTrackEntriesInBackground(tracks, all);
        }
        tracks[7] = {QStringLiteral("Edited"), "/m/e.mp3", 0, {}};
        // The direct write must land after all queued writes, so its "Edited" is not overwritten
        // by a round still waiting.
        QVERIFY(s.WriteTrackEntry(tracks, 7));
        TrackList back;
        // The read must see every queued write, so the table reaches 2000 and holds the last
        // round.
        s.ReadTrackTable(back);
        QCOMPARE(lastIndex(back), 2000);
        QCOMPARE(back[7].Description, QString("Edited"));
        QCOMPARE(back[2000].Description, QString("R4 2000"));
        tracks[9].Description = QStringLiteral("Later");
        s.WriteTrackEntriesInBackground(tracks, {9});
        // The file is read next directly, outside Settings, so the test first waits for the queued
        // write to finish.
        s.waitForBackgroundWrites();
        QVERIFY(tmp.read().contains("Number#9=Later\n"));
    }

    // A stored description without a location is overwritten by the next save.
    void orphanDescriptionOverwritten() {
        TempSettings tmp;
        // Bound 29 with a description for entry 3 and no location: the read ignores that entry, so
        // the model holds it empty.
        tmp.write("[File Description]\nBoundry Limit=29\n[Track Description]\nNumber#3=Ghost\n");
        Settings s(tmp.path());
        Model m = loaded(s);
        m.Grid.syncFirstTrack();
        m.extendForPage();
        QVERIFY(s.SaveSettings(m, {}));
        // Saving 30 empty entries writes Number#3 empty over "Ghost".
        QVERIFY(!tmp.read().contains("Ghost"));
    }

    // A path with a line break (possible on Linux) must not add keys to the file, nor leave an
    // older value standing under its key.
    void lineBreakInValueAddsNoKeys() {
        TempSettings tmp;
        Settings s(tmp.path());
        Model m;
        // A first save stores an entry with a plain location.
        m.Tracks[0] = {QStringLiteral("old"), QStringLiteral("/old.mp3"), 0, {}};
        QVERIFY(s.SaveSettings(m, {}));
        m.Tracks[0] = {
            QStringLiteral("x"), QStringLiteral("/a\n[Grid Options]\nRows=200.mp3"), 0, {}};
        // A location holding line breaks makes the save return false.
        QVERIFY(!s.SaveSettings(m, {}));
        GridState g;
        s.ReadGridOptions(g);
        // Rows stays at the default, so the text after the line break did not become a key.
        QCOMPARE(g.Rows, quint8(10));
        TrackList back;
        s.ReadTrackTable(back);
        // The location from the first save is gone too: entry 0 reads back with none.
        QCOMPARE(back[0].Location, QString());
        QVERIFY(!tmp.read().contains("old.mp3"));
    }

    // A file that exists but cannot be read is never replaced by a near-empty one.
    void unreadableFileNotOverwritten() {
        TempSettings tmp;
        // A folder at the file's path exists but cannot be read as a file.
        QVERIFY(QDir(tmp.dirPath()).mkdir(QStringLiteral("Tunegrid.ini")));
        Settings s(tmp.path());
        // Both a full save and a single-entry write return false, and the folder is still there
        // afterwards.
        QVERIFY(!s.SaveSettings(Model{}, {}));
        QVERIFY(!s.WriteTrackEntry(Model{}.Tracks, 0));
        QVERIFY(QFileInfo(tmp.path()).isDir());
    }

    void folderCreatedOnFirstWrite() {
        TempSettings tmp;
        // The "tunegrid" folder does not exist yet under the temporary folder; the first save must
        // create it.
        Settings s(tmp.dirPath() + QStringLiteral("/tunegrid/Tunegrid.ini"));
        QVERIFY(s.SaveSettings(Model{}, {}));
        QVERIFY(QFile::exists(s.path()));
    }
};

// Runs the test under a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
