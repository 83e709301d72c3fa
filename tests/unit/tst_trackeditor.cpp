// The track entry editor, offscreen: its controls, Browse, Store and Cancel, the trim points and
// their Listen, and the open-file dialog's filter.
#include "core/LoudnessCache.h"
#include "core/Twips.h"
#include "ui/dialogs/frmEditTrackEntry.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QSortFilterProxyModel>
#include <QTemporaryDir>
#include <QTest>

using namespace tunegrid;

namespace {

// Records every storeEntry call in order, in two lists that run side by side: the nth entry of
// trims belongs to the nth entry of stores. Tests compare these lists with expected ones to learn
// whether Store reached the target, how often, and with which values.
class RecordingTarget : public TrackEntryTarget {
public:
    QList<QPair<QString, QString>> stores; // description, location
    QList<TrackTrim> trims;                // the trim of each store
    // Both lists grow in the same call, so their indices stay aligned. The location goes second in
    // each pair, so expected values are written as {description, location}.
    void storeEntry(const QString& description, const QString& location,
                    const TrackTrim& trim) override {
        stores.append({description, location});
        trims.append(trim);
    }
};

// Stands in for the editor's dialogs without showing any window. chooseMusicFile hands back the
// scripted answer, while needLocation and refuse only count or collect. After clicking, a test
// reads these members to see which prompt the editor raised and how many times.
class ScriptedPrompts : public EditorPrompts {
public:
    std::optional<QString> answer; // nothing: the user cancels
    // Counts every request for a file, whether it was answered or cancelled.
    int chooses = 0;
    int needLocations = 0;
    // Keeps each refusal text in order, so a test can demand exactly one message with an exact
    // wording.
    QStringList refusals;
    std::optional<QString> chooseMusicFile(QWidget*) override {
        ++chooses;
        return answer;
    }
    void needLocation(QWidget*) override { ++needLocations; }
    void refuse(QWidget*, const QString& why) override { refusals << why; }
};

// Every file is `length` long (nothing: not known); the paths asked for are kept.
class FixedLengths : public TrackLengths {
public:
    // Left empty unless a test sets it, so a Fixture that never touches it behaves as if the
    // file's length is not known.
    std::optional<qint64> length;
    // Lets storeTrim check whether the editor looked into the file at all. Empty trim boxes must
    // cause no lookup.
    QStringList asked;
    std::optional<qint64> lengthMs(const QString& path) override {
        asked << path;
        return length;
    }
};

// Both canListen and listen obey allowed, so with allowed false a listen is refused without being
// recorded. opens decides whether a permitted listen reports that the file played.
class RecordingListener : public TrimListener {
public:
    bool allowed = true;
    bool opens = true;
    // One entry per Listen that got through: the path and the window of milliseconds requested.
    QList<QPair<QString, TrackTrim>> listens;
    int stops = 0;
    bool canListen() override { return allowed; }
    bool listen(const QString& path, const TrackTrim& window) override {
        if (!allowed)
            return false;
        listens.append({path, window});
        return opens;
    }
    // Counted rather than flagged, because a test only needs to know that stopping happened at
    // least once.
    void stopListening() override { ++stops; }
};

// Gives the parent a distinct icon, so windowIsAFixedModalDialog can tell whether the editor
// carries its parent's icon.
struct MainWindow : QWidget {
    MainWindow() { setWindowIcon(QIcon(QStringLiteral(":/icons/tunegrid.svg"))); }
};

// Members are built in declaration order, so main, target and prompts exist before the editor
// takes them. They are destroyed in reverse, so the editor goes before the parent and the objects
// it refers to. The editor starts on "Old tune" at /music/old.mp3 with no trim, wired to the fake
// length source and the fake listener.
struct Fixture {
    MainWindow main;
    RecordingTarget target;
    ScriptedPrompts prompts;
    FixedLengths lengths;
    RecordingListener listener;
    // The editor is given &main as its parent, which windowIsAFixedModalDialog checks through
    // parentWidget.
    frmEditTrackEntry editor{&main, target, prompts};

    Fixture() {
        // The trailing two fields are left at their defaults. storedTrimShownAndKept shows that
        // the fourth field is the trim, so this entry has none.
        editor.setEntry(
            TrackEntry{QStringLiteral("Old tune"), QStringLiteral("/music/old.mp3"), {}, {}});
        editor.setTrimTools({&lengths, &listener});
    }
};

// -1 in a table column: the file's own start or end, or a length not known.
std::optional<qint64> point(qint64 ms) {
    // Turns the table's sentinel into an empty optional and keeps every other value. For example,
    // point(-1) gives nothing and point(5000) gives 5000. Zero stays a real point, which the "end
    // at zero" row relies on.
    return ms < 0 ? std::nullopt : std::optional<qint64>(ms);
}

// Measures every file as -14 LUFS with a -0.5 dBTP peak.
class SteadyMeter : public LoudnessMeter {
public:
    // Ignores both the path and the cancel flag, so the label text after any scan is known in
    // advance. -14 shows as -14.0, and -0.5 as -0.5.
    std::optional<LoudnessMeasure> measure(const QString&, const std::atomic<bool>&) override {
        return LoudnessMeasure{LoudnessMeasure::Kind::Measured, -14, -0.5};
    }
};

// Rounds with qRound to whole pixels, so expected positions and sizes are computed the same way in
// every layout check.
int px(double twips, double dpi) {
    return qRound(twipsToPixels(twips, dpi));
}

} // namespace

// Each private slot is one test. A slot whose name ends in _data feeds rows to the slot without
// that suffix, which then runs once per row.
class TestTrackEditor : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The state column holds the enum as an int and is cast back in loudnessLine. The measured row
    // shows the rounding to one decimal: -14.24 becomes -14.2 and -0.31 becomes -0.3.
    void loudnessLine_data() {
        using K = LoudnessMeasure::Kind;
        using S = LoudnessScanner::State;
        QTest::addColumn<int>("state");
        QTest::addColumn<std::optional<LoudnessMeasure>>("measure");
        QTest::addColumn<QString>("text");
        QTest::newRow("measured") << int(S::Measured)
                                  << std::optional(LoudnessMeasure{K::Measured, -14.24, -0.31})
                                  << "Loudness -14.2 LUFS, peak -0.3 dBTP";
        QTest::newRow("silent") << int(S::Measured)
                                << std::optional(LoudnessMeasure{K::Silent, 0, 0})
                                << "Loudness: silent";
        QTest::newRow("undecodable")
            << int(S::Failed) << std::optional(LoudnessMeasure{K::Undecodable, 0, 0})
            << "Loudness: cannot be decoded";
        QTest::newRow("measuring") << int(S::Measuring) << std::optional<LoudnessMeasure>()
                                   << QString::fromUtf8("Loudness: measuring\u2026");
        QTest::newRow("not measured")
            << int(S::NotMeasured) << std::optional<LoudnessMeasure>() << "Loudness: not measured";
        // A file replaced since its measurement reads as not measured, whatever is cached.
        QTest::newRow("measured, then replaced")
            << int(S::Measured) << std::optional<LoudnessMeasure>() << "Loudness: not measured";
    }
    // Checks loudnessSummary on its own, with no widget involved. The state and the measure
    // together decide the text.
    void loudnessLine() {
        QFETCH(int, state);
        QFETCH(std::optional<LoudnessMeasure>, measure);
        QFETCH(QString, text);
        QCOMPARE(loudnessSummary(LoudnessScanner::State(state), measure), text);
    }

    // The editor opened on a file not measured yet says so, then shows the measurement as soon
    // as it comes; without a scanner it shows nothing at all.
    void loudnessLineFollowsTheScan() {
        // SteadyMeter never reads the file, so a single byte of content is enough.
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("song.mp3"));
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("x");
        f.close();
        Fixture fx;
        // Before any loudness source is attached, the editor keeps the label hidden.
        QVERIFY(fx.editor.loudnessLabel()->isHidden());
        LoudnessCache cache{QString()};
        LoudnessScanner scanner(cache, std::make_unique<SteadyMeter>());
        scanner.hold();
        fx.editor.setEntry(TrackEntry{QStringLiteral("Song"), file, {}, {}});
        fx.editor.setLoudnessSource(&scanner);
        // Attaching a source shows the label, which reads "not measured" while there is no
        // measurement for this file yet.
        QVERIFY(!fx.editor.loudnessLabel()->isHidden());
        QCOMPARE(fx.editor.loudnessLabel()->text(), QStringLiteral("Loudness: not measured"));
        // The spy is created before measureSoon, so a signal emitted during that call is not
        // missed.
        QSignalSpy measured(&scanner, &LoudnessScanner::measured);
        scanner.measureSoon({file});
        // If the measurement has already arrived, the count is 1 and no waiting happens. Otherwise
        // the test waits up to 30 seconds for the signal.
        QVERIFY(measured.count() == 1 || measured.wait(30000));
        // The label changed without being asked, which shows that the editor follows the scanner's
        // signal.
        QCOMPARE(fx.editor.loudnessLabel()->text(),
                 QStringLiteral("Loudness -14.0 LUFS, peak -0.5 dBTP"));
    }

    // Each row gives a rectangle in twips: x and y are the position, then width and height. Labels
    // have width 0 because they are checked against their size hint instead. An & in a caption
    // marks the access-key letter, as Qt does for buttons.
    void controlsStandWhereTheyBelong_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QRect>("twips"); // width 0: sized to the caption
        QTest::newRow("Label1") << "Label1"
                                << "MP3 File Location" << QRect(30, 30, 0, 0);
        QTest::newRow("txtMP3Location") << "txtMP3Location"
                                        << "" << QRect(30, 240, 4635, 495);
        QTest::newRow("cmdBrowse") << "cmdBrowse"
                                   << "&Browse" << QRect(4710, 240, 1215, 495);
        QTest::newRow("Label2") << "Label2"
                                << "MP3 File Description" << QRect(30, 750, 0, 0);
        QTest::newRow("txtMP3Description") << "txtMP3Description"
                                           << "" << QRect(30, 960, 3360, 495);
        QTest::newRow("cmdUpdate") << "cmdUpdate"
                                   << "&Store New Values" << QRect(3450, 960, 1215, 495);
        QTest::newRow("cmdCancel") << "cmdCancel"
                                   << "&Cancel" << QRect(4710, 960, 1215, 495);
        QTest::newRow("lblTrimStart") << "lblTrimStart"
                                      << "Start (m:ss.s)" << QRect(30, 1500, 0, 0);
        QTest::newRow("txtTrimStart") << "txtTrimStart"
                                      << "" << QRect(30, 1710, 1650, 495);
        QTest::newRow("cmdListenStart") << "cmdListenStart"
                                        << "Listen" << QRect(1725, 1710, 1215, 495);
        QTest::newRow("lblTrimEnd") << "lblTrimEnd"
                                    << "End (m:ss.s)" << QRect(3000, 1500, 0, 0);
        QTest::newRow("txtTrimEnd") << "txtTrimEnd"
                                    << "" << QRect(3000, 1710, 1665, 495);
        QTest::newRow("cmdListenEnd") << "cmdListenEnd"
                                      << "Listen" << QRect(4710, 1710, 1215, 495);
        QTest::newRow("cmdListenLocation") << "cmdListenLocation"
                                           << "Listen" << QRect(4710, 2265, 1215, 495);
    }
    // The position must match exactly. Width and height may differ by one pixel either way to
    // allow for rounding.
    void controlsStandWhereTheyBelong() {
        QFETCH(QString, name);
        QFETCH(QString, caption);
        QFETCH(QRect, twips);
        Fixture f;
        // Horizontal twips convert with the X DPI and vertical ones with the Y DPI, so the two are
        // kept apart.
        const double dx = f.editor.logicalDpiX(), dy = f.editor.logicalDpiY();
        auto* w = f.editor.findChild<QWidget*>(name);
        QVERIFY(w);
        QCOMPARE(w->pos(), QPoint(px(twips.x(), dx), px(twips.y(), dy)));
        if (twips.width() > 0) {
            QVERIFY(qAbs(w->width() - px(twips.width(), dx)) <= 1);
            QVERIFY(qAbs(w->height() - px(twips.height(), dy)) <= 1);
        }
        // No button may be default or autoDefault, which is why Return in a text box presses
        // nothing in the keys test.
        if (auto* b = qobject_cast<QPushButton*>(w)) {
            QCOMPARE(b->text(), caption);
            QVERIFY(!b->isDefault());
            QVERIFY(!b->autoDefault());
        } else if (auto* l = qobject_cast<QLabel*>(w)) {
            QCOMPARE(l->text(), caption);
            QCOMPARE(l->size(), l->sizeHint());
            // Labels share the dialog's own window colour, which is checked again on the editor
            // itself.
            QCOMPARE(l->palette().color(QPalette::Window), QColor(0xC0, 0x88, 0x58));
            QCOMPARE(l->palette().color(QPalette::WindowText), QColor(Qt::black));
        } else if (auto* t = qobject_cast<QLineEdit*>(w)) {
            QCOMPARE(t->palette().color(QPalette::Base), QColor(0xC0, 0xC0, 0xC0));
            QCOMPARE(t->palette().color(QPalette::Text), QColor(Qt::black));
        }
    }

    // The expected size is 5940 by 2790 twips. A minimum equal to the maximum means the window
    // cannot be resized.
    void windowIsAFixedModalDialog() {
        Fixture f;
        QCOMPARE(f.editor.windowTitle(), QString("Tunegrid Track Entry Editor"));
        const double dx = f.editor.logicalDpiX(), dy = f.editor.logicalDpiY();
        QCOMPARE(f.editor.size(), QSize(px(5940, dx), px(2790, dy)));
        QCOMPARE(f.editor.minimumSize(), f.editor.maximumSize());
        QVERIFY(f.editor.isModal());
        const Qt::WindowFlags flags = f.editor.windowFlags();
        QVERIFY(flags & Qt::WindowCloseButtonHint);
        QVERIFY(!(flags & Qt::WindowMinimizeButtonHint));
        QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
        QCOMPARE(f.editor.palette().color(QPalette::Window), QColor(0xC0, 0x88, 0x58));
        // Equal cache keys show that the editor carries the main window's very icon, not just a
        // similar-looking one.
        QCOMPARE(f.editor.windowIcon().cacheKey(), f.main.windowIcon().cacheKey());
        QCOMPARE(f.editor.parentWidget(), &f.main);
    }

    // When shown, focus starts on Browse. Each Tab then moves through the nine widgets in the
    // list, and the last entry checks that the order wraps back to Browse.
    void tabOrderStartsAtBrowse() {
        Fixture f;
        f.editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.editor));
        // QApplication::focusWidget reports focus only within the active window, so the editor is
        // made active before focus is checked.
        QApplication::setActiveWindow(&f.editor);
        QTRY_COMPARE(QApplication::focusWidget(), f.editor.browseButton());
        const QList<QWidget*> expected{
            f.editor.storeButton(),    f.editor.cancelButton(),    f.editor.locationBox(),
            f.editor.descriptionBox(), f.editor.trimStartBox(),    f.editor.listenStartButton(),
            f.editor.trimEndBox(),     f.editor.listenEndButton(), f.editor.browseButton()};
        for (QWidget* next : expected) {
            QTest::keyClick(f.editor.windowHandle(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), next);
        }
    }

    // stored says whether a store reached the target; open says whether the editor is still
    // showing after the key.
    void keys_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("stored");
        QTest::addColumn<bool>("open");
        // A QDialog usually closes on Escape. This row expects the editor to stay open and store
        // nothing.
        QTest::newRow("Escape does nothing") << int(Qt::Key_Escape) << 0 << false << true;
        QTest::newRow("Enter in a text box does nothing")
            << int(Qt::Key_Return) << 0 << false << true;
        QTest::newRow("Alt+S stores") << int(Qt::Key_S) << int(Qt::AltModifier) << true << false;
        QTest::newRow("Alt+C cancels") << int(Qt::Key_C) << int(Qt::AltModifier) << false << false;
    }
    void keys() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, stored);
        QFETCH(bool, open);
        Fixture f;
        f.editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.editor));
        QApplication::setActiveWindow(&f.editor);
        // Focus is put in a text box, so Return lands where no button has focus.
        f.editor.descriptionBox()->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), f.editor.descriptionBox());
        // Through the window, as the window system delivers keys: access keys are shortcuts.
        QTest::keyClick(f.editor.windowHandle(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        // An access key presses its button visibly: the click follows a moment later.
        QTest::qWait(300);
        QCOMPARE(f.target.stores.size(), stored ? 1 : 0);
        QCOMPARE(f.editor.isVisible(), open);
    }

    // Return on a focused button clicks it even though no button is default. Store then accepts
    // the dialog.
    void enterPressesTheFocusedButton() {
        Fixture f;
        f.editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.editor));
        QApplication::setActiveWindow(&f.editor);
        f.editor.storeButton()->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), f.editor.storeButton());
        QTest::keyClick(f.editor.windowHandle(), Qt::Key_Return);
        QCOMPARE(f.target.stores.size(), 1);
        QCOMPARE(f.editor.result(), int(QDialog::Accepted));
    }

    // Only an empty location is refused. A location made of blanks counts as given, and both texts
    // are passed on exactly as typed, with no trimming.
    void store_data() {
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("description");
        QTest::addColumn<bool>("stored");
        QTest::newRow("empty location") << ""
                                        << "" << false;
        QTest::newRow("empty location, description filled") << ""
                                                            << "A tune" << false;
        QTest::newRow("location of blanks, kept as it is") << "   "
                                                           << "Blank" << true;
        QTest::newRow("empty description") << "/music/a.mp3"
                                           << "" << true;
        QTest::newRow("both, not trimmed") << " /music/a.mp3 "
                                           << " A " << true;
    }
    // On refusal, needLocation is raised once, the editor stays open and the description keeps
    // what was typed. On success, exactly one store carries the texts as typed, and the editor
    // hides.
    void store() {
        QFETCH(QString, location);
        QFETCH(QString, description);
        QFETCH(bool, stored);
        Fixture f;
        // The editor is shown first, so isVisible afterwards tells whether Store closed it.
        f.editor.show();
        f.editor.locationBox()->setText(location);
        f.editor.descriptionBox()->setText(description);
        f.editor.storeButton()->click();
        QCOMPARE(f.prompts.needLocations, stored ? 0 : 1);
        if (stored) {
            QCOMPARE(f.target.stores, (QList<QPair<QString, QString>>{{description, location}}));
            QVERIFY(!f.editor.isVisible());
        } else {
            QVERIFY(f.target.stores.isEmpty());
            QVERIFY(f.editor.isVisible());
            QCOMPARE(f.editor.descriptionBox()->text(), description);
        }
    }

    // Covers both ways of leaving, each with a fresh Fixture so nothing carries over from one to
    // the next. A location typed but not stored must not reach the target, and the result is
    // Rejected either way.
    void cancelAndCloseStoreNothing() {
        for (bool viaClose : {false, true}) {
            Fixture f;
            f.editor.show();
            f.editor.locationBox()->setText("/music/new.mp3");
            if (viaClose)
                f.editor.close();
            else
                f.editor.cancelButton()->click();
            QVERIFY(!f.editor.isVisible());
            QVERIFY(f.target.stores.isEmpty());
            QCOMPARE(f.editor.result(), int(QDialog::Rejected));
        }
    }

    // The chosen path fills both the location and the description, the description getting the
    // full path. Store then passes that path on as the description, the first member of the pair.
    void browse() {
        Fixture f;
        f.prompts.answer = QStringLiteral("/music/Some Album/01 - Song.mp3");
        f.editor.browseButton()->click();
        QCOMPARE(f.editor.locationBox()->text(), *f.prompts.answer);
        QCOMPARE(f.editor.descriptionBox()->text(), *f.prompts.answer);
        f.editor.storeButton()->click();
        QCOMPARE(f.target.stores.size(), 1);
        QCOMPARE(f.target.stores.first().first, *f.prompts.answer);
    }

    // answer is left empty, so chooseMusicFile reports a cancelled dialog and both boxes keep the
    // Fixture's entry.
    void browseCancelledKeepsTheBoxes() {
        Fixture f;
        f.editor.browseButton()->click(); // cancelled on the first Browse
        QCOMPARE(f.prompts.chooses, 1);
        QCOMPARE(f.editor.locationBox()->text(), QString("/music/old.mp3"));
        QCOMPARE(f.editor.descriptionBox()->text(), QString("Old tune"));
        f.editor.cancelButton()->click();
        QVERIFY(f.target.stores.isEmpty());
    }

    // What Store makes of the two points typed, against a file of a known or unknown length.
    void storeTrim_data() {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::addColumn<qint64>("length");
        QTest::addColumn<qint64>("storedStart");
        QTest::addColumn<qint64>("storedEnd");
        QTest::addColumn<QString>("refusal"); // empty: stored
        // The value -1 goes through point, so it means no point or an unknown length. For example,
        // "2:50.5" gives 2×60000 + 50500 = 170500 ms.
        const qint64 none = -1, long3min = 180000;
        QTest::newRow("empty: the whole file, no look into it")
            << ""
            << "" << long3min << none << none << "";
        QTest::newRow("blanks are empty") << "  "
                                          << " " << long3min << none << none << "";
        QTest::newRow("both") << "0:05"
                              << "2:50.5" << long3min << 5000LL << 170500LL << "";
        QTest::newRow("start only") << "1:02.5"
                                    << "" << long3min << 62500LL << none << "";
        QTest::newRow("end only") << ""
                                  << "2:00" << long3min << none << 120000LL << "";
        // An end equal to the length, 180000 ms, is accepted; only one past it is refused.
        QTest::newRow("end at the very end") << ""
                                             << "3:00" << long3min << none << long3min << "";
        // With no known length, no bounds check is made, so points past any real file still pass.
        QTest::newRow("length not known: no check")
            << "9:00"
            << "10:00" << none << 540000LL << 600000LL << "";
        // "1:2" is refused, because the time must be typed as m:ss.s, with two digits for the
        // seconds.
        QTest::newRow("start not a time")
            << "1:2"
            << "" << long3min << none << none
            << "The start is not a time. Type it as m:ss.s (for example 1:02.5), or leave it "
               "empty for the file's own start.";
        QTest::newRow("end not a time")
            << "0:05"
            << "two minutes" << long3min << none << none
            << "The end is not a time. Type it as m:ss.s (for example 1:02.5), or leave it "
               "empty for the file's own end.";
        QTest::newRow("reversed") << "2:00"
                                  << "1:00" << long3min << none << none
                                  << "The end must come after the start.";
        // "1:00" and "1:00.0" both mean 60000 ms, and the end must come strictly after the start.
        QTest::newRow("end on the start")
            << "1:00"
            << "1:00.0" << long3min << none << none << "The end must come after the start.";
        // An empty start means the file's own start, so an end at 0 does not come after it, even
        // with no known length.
        QTest::newRow("end at zero")
            << ""
            << "0:00" << none << none << none << "The end must come after the start.";
        // A start equal to the length, 3:00, is refused; the length in the message is shown with
        // one decimal.
        QTest::newRow("start past the end of the file")
            << "3:00"
            << "" << long3min << none << none
            << "The start lies beyond the end of the file, which is 3:00.0 long.";
        QTest::newRow("end past the end of the file")
            << ""
            << "3:00.1" << long3min << none << none
            << "The end lies beyond the end of the file, which is 3:00.0 long.";
    }
    // On success, exactly one trim is stored and the editor hides. On refusal, exactly one message
    // is shown, nothing is stored and the typed text stays.
    void storeTrim() {
        QFETCH(QString, start);
        QFETCH(QString, end);
        QFETCH(qint64, length);
        QFETCH(qint64, storedStart);
        QFETCH(qint64, storedEnd);
        QFETCH(QString, refusal);
        Fixture f;
        // The length source answers with the row's length, or with nothing when the row gives -1.
        f.lengths.length = point(length);
        f.editor.show();
        f.editor.trimStartBox()->setText(start);
        f.editor.trimEndBox()->setText(end);
        f.editor.storeButton()->click();
        if (refusal.isEmpty()) {
            QVERIFY(f.prompts.refusals.isEmpty());
            QCOMPARE(f.target.trims, (QList<TrackTrim>{{point(storedStart), point(storedEnd)}}));
            QVERIFY(!f.editor.isVisible());
        } else {
            QCOMPARE(f.prompts.refusals, QStringList{refusal});
            QVERIFY(f.target.stores.isEmpty());
            QVERIFY(f.editor.isVisible());
            QCOMPARE(f.editor.trimStartBox()->text(), start); // left for the user to mend
        }
        // The file's length is asked for once, at the entry's location, whenever either box holds
        // more than blanks. This happens even when the text then fails to parse, as in the "start
        // not a time" row. Blanks alone, as in "  " and " ", cause no lookup.
        const bool typed = !start.trimmed().isEmpty() || !end.trimmed().isEmpty();
        QCOMPARE(f.lengths.asked,
                 typed ? QStringList{QStringLiteral("/music/old.mp3")} : QStringList{});
    }

    // A stored trim is shown as typed, and Store unchanged keeps it to the millisecond.
    void storedTrimShownAndKept() {
        // 1234 ms is shown with three decimals, 0:01.234, while 62500 ms shows as 1:02.5. Storing
        // unchanged parses both texts back to the same milliseconds. No length is set, so no
        // bounds check takes part.
        Fixture f;
        const TrackTrim trim{1234, 62500};
        f.editor.setEntry(TrackEntry{"Tune", "/music/a.mp3", 0, trim});
        QCOMPARE(f.editor.trimStartBox()->text(), QString("0:01.234"));
        QCOMPARE(f.editor.trimEndBox()->text(), QString("1:02.5"));
        f.editor.storeButton()->click();
        QCOMPARE(f.target.trims, QList<TrackTrim>{trim});
    }

    // The points are of the file: another one chosen starts whole, the same one keeps them.
    void browseAndThePoints_data() {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<bool>("kept");
        QTest::newRow("another file") << "/music/new.mp3" << false;
        QTest::newRow("the same file") << "/music/a.mp3" << true;
    }
    // The chosen file is compared with the entry's location. A different file clears the trim to
    // TrackTrim{}, with both points empty, while the same file keeps {1000, 5000}.
    void browseAndThePoints() {
        QFETCH(QString, chosen);
        QFETCH(bool, kept);
        Fixture f;
        f.editor.setEntry(TrackEntry{"Tune", "/music/a.mp3", 0, TrackTrim{1000, 5000}});
        f.prompts.answer = chosen;
        f.editor.browseButton()->click();
        f.editor.storeButton()->click();
        QCOMPARE(f.target.stores.size(), 1);
        QCOMPARE(f.target.trims.first(), (kept ? TrackTrim{1000, 5000} : TrackTrim{}));
    }

    // What each Listen plays of a file of a known or unknown length, or why it plays nothing.
    void listen_data() {
        QTest::addColumn<bool>("atStart");
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("length");
        QTest::addColumn<qint64>("from");
        QTest::addColumn<qint64>("to");
        QTest::addColumn<QString>("refusal"); // empty: it plays
        // A start Listen plays four seconds from the point, cut at the length: 60000 plays to
        // 64000, and 178000 only to 180000. An end Listen plays the four seconds before the point,
        // cut at zero: 60000 plays from 56000, and 2500 from 0.
        const qint64 none = -1, len = 180000;
        QTest::newRow("start: from it") << true << "1:00" << len << 60000LL << 64000LL << "";
        QTest::newRow("start near the end: up to the end")
            << true << "2:58" << len << 178000LL << len << "";
        QTest::newRow("empty start: the file's first seconds")
            << true << "" << none << 0LL << 4000LL << "";
        // With no known length nothing is cut, so 540000 plays to 544000.
        QTest::newRow("start, length not known")
            << true << "9:00" << none << 540000LL << 544000LL << "";
        QTest::newRow("end: up to it") << false << "1:00" << len << 56000LL << 60000LL << "";
        QTest::newRow("end near the start: from the top")
            << false << "0:02.5" << len << 0LL << 2500LL << "";
        // An empty end with a known length plays from length minus 4000, which is 176000, and
        // leaves the end open so the file plays to its own end.
        QTest::newRow("empty end: the file's last seconds, open to its own end")
            << false << "" << len << 176000LL << none << "";
        // An empty end with no known length cannot be placed, so the Listen is refused rather than
        // played.
        QTest::newRow("empty end, length not known")
            << false << "" << none << none << none
            << "The length of the file is not known: type the end to listen up to it.";
        QTest::newRow("start not a time")
            << true << "abc" << len << none << none
            << "The start is not a time. Type it as m:ss.s (for example 1:02.5), or leave it "
               "empty for the file's own start.";
        QTest::newRow("end past the end of the file")
            << false << "3:01" << len << none << none
            << "The end lies beyond the end of the file, which is 3:00.0 long.";
    }
    void listen() {
        QFETCH(bool, atStart);
        QFETCH(QString, text);
        QFETCH(qint64, length);
        QFETCH(qint64, from);
        QFETCH(qint64, to);
        QFETCH(QString, refusal);
        Fixture f;
        f.lengths.length = point(length);
        // The other point plays no part: a reversed pair is Store's concern.
        (atStart ? f.editor.trimEndBox() : f.editor.trimStartBox())->setText("0:01");
        (atStart ? f.editor.trimStartBox() : f.editor.trimEndBox())->setText(text);
        (atStart ? f.editor.listenStartButton() : f.editor.listenEndButton())->click();
        // Either no refusal and exactly one listen of the entry's file with the expected window,
        // or exactly one refusal and no listen.
        QCOMPARE(f.prompts.refusals, refusal.isEmpty() ? QStringList{} : QStringList{refusal});
        if (refusal.isEmpty())
            QCOMPARE(f.listener.listens,
                     (QList<QPair<QString, TrackTrim>>{
                         {QStringLiteral("/music/old.mp3"), TrackTrim{point(from), point(to)}}}));
        else
            QVERIFY(f.listener.listens.isEmpty());
        QVERIFY(f.target.stores.isEmpty()); // a Listen stores nothing
    }

    // There are three ways to play nothing. The listener may not allow it, which gives its own
    // message. The file may fail to open. Or the location may be empty, which raises needLocation
    // instead of a refusal.
    void listenRefused_data() {
        QTest::addColumn<QString>("location");
        QTest::addColumn<bool>("allowed");
        QTest::addColumn<bool>("opens");
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<int>("needLocations");
        // With allowed false, the fake also refuses inside listen, so the editor's refusal text is
        // the only sign of it.
        QTest::newRow("a track plays, is paused or waits")
            << "/music/a.mp3" << false << true
            << "Listen plays only while no track plays, is paused or waits in the cue." << 0;
        QTest::newRow("the file does not open")
            << "/music/a.mp3" << true << false << "The file cannot be played." << 0;
        QTest::newRow("no location") << "" << true << true << "" << 1;
    }
    void listenRefused() {
        QFETCH(QString, location);
        QFETCH(bool, allowed);
        QFETCH(bool, opens);
        QFETCH(QString, refusal);
        QFETCH(int, needLocations);
        Fixture f;
        // The length is known, so only the listener or the location can stop the Listen.
        f.lengths.length = 180000;
        f.listener.allowed = allowed;
        f.listener.opens = opens;
        f.editor.locationBox()->setText(location);
        // The start box is empty, so a permitted Listen would play from 0 to 4000.
        f.editor.listenStartButton()->click();
        QCOMPARE(f.prompts.refusals, refusal.isEmpty() ? QStringList{} : QStringList{refusal});
        QCOMPARE(f.prompts.needLocations, needLocations);
    }

    // However the editor closes, a Listen still sounding stops.
    void closingStopsTheListen_data() {
        QTest::addColumn<int>("how"); // 0 Store, 1 Cancel, 2 the window's close
        QTest::newRow("Store") << 0;
        QTest::newRow("Cancel") << 1;
        QTest::newRow("close") << 2;
    }
    // The Fixture's location and the listener's defaults let the first Listen play. Then the
    // editor closes in the row's way. At least one stop is required, not exactly one.
    void closingStopsTheListen() {
        QFETCH(int, how);
        Fixture f;
        f.editor.show();
        f.editor.listenStartButton()->click();
        QCOMPARE(f.listener.listens.size(), 1);
        QCOMPARE(f.listener.stops, 0);
        if (how == 0)
            f.editor.storeButton()->click();
        else if (how == 1)
            f.editor.cancelButton()->click();
        else
            f.editor.close();
        QVERIFY(!f.editor.isVisible());
        QVERIFY(f.listener.stops >= 1);
    }

    // The box is only built and inspected, never shown. The text is passed through unchanged, with
    // a warning icon and only an OK button.
    void refusalBox() {
        const auto box = makeRefusalBox(nullptr, QStringLiteral("Why"));
        QCOMPARE(box->text(), QString("Why"));
        QCOMPARE(box->windowTitle(), QString("Tunegrid"));
        QCOMPARE(box->icon(), QMessageBox::Warning);
        QCOMPARE(box->standardButtons(), QMessageBox::StandardButtons(QMessageBox::Ok));
    }

    // The same form as the refusal box, but with a fixed text of its own.
    void needLocationBox() {
        const auto box = makeNeedLocationBox(nullptr);
        QCOMPARE(box->text(), QString("Sorry, you must give location!"));
        QCOMPARE(box->windowTitle(), QString("Tunegrid"));
        QCOMPARE(box->icon(), QMessageBox::Warning);
        QCOMPARE(box->standardButtons(), QMessageBox::StandardButtons(QMessageBox::Ok));
    }

    // Seven music files in mixed letter case must be listed. The other three are created but must
    // stay hidden. The lists are sorted before comparing, so the view's order plays no part.
    void fileDialogMatchesWithoutLetterCase() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QStringList shown{"song.mp3", "SONG2.MP3", "Mixed.Wav", "tune.mid",
                                "x.wma",    "clip.mp4",  "old.MP2"};
        for (const QString& name : shown + QStringList{"notes.txt", "cover.jpg", "a.mpeg"}) {
            QFile file(dir.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        // The test reads the dialog's list view through its object name "listView" and requires it
        // to exist.
        QFileDialog dialog;
        setUpMusicFileDialog(dialog);
        QCOMPARE(dialog.windowTitle(), QString("Tunegrid"));
        QCOMPARE(dialog.nameFilters(), QStringList{musicFilesFilter()});
        QCOMPARE(dialog.fileMode(), QFileDialog::ExistingFile);
        dialog.setDirectory(dir.path());
        dialog.show();
        auto* view = dialog.findChild<QListView*>(QStringLiteral("listView"));
        QVERIFY(view);
        QAbstractItemModel* model = view->model();
        const QModelIndex root = view->rootIndex();
        QStringList listed;
        // The file-system model fills its rows over time, so the lambda re-reads them until at
        // least the expected number appear, for up to 5 seconds. The exact comparison that follows
        // then catches any extra file.
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                listed.clear();
                for (int r = 0; r < model->rowCount(root); ++r)
                    listed << model->index(r, 0, root).data().toString();
                listed.sort();
                return listed.size() >= shown.size();
            }(),
            5000);
        QStringList expected = shown;
        expected.sort();
        QCOMPARE(listed, expected);
    }
};

// QTEST_MAIN creates the application and runs every test slot. The moc include supplies the
// meta-object code for a Q_OBJECT class declared in this .cpp file.
QTEST_MAIN(TestTrackEditor)
#include "tst_trackeditor.moc"
