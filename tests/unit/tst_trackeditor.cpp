// The track entry editor, offscreen: its controls, Browse, Store and Cancel, and the open-file
// dialog's filter.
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

class RecordingTarget : public TrackEntryTarget {
public:
    QList<QPair<QString, QString>> stores; // description, location
    void storeEntry(const QString& description, const QString& location) override {
        stores.append({description, location});
    }
};

class ScriptedPrompts : public EditorPrompts {
public:
    std::optional<QString> answer; // nothing: the user cancels
    int chooses = 0;
    int needLocations = 0;
    std::optional<QString> chooseMusicFile(QWidget*) override {
        ++chooses;
        return answer;
    }
    void needLocation(QWidget*) override { ++needLocations; }
};

struct MainWindow : QWidget {
    MainWindow() { setWindowIcon(QIcon(QStringLiteral(":/icons/tunegrid.svg"))); }
};

struct Fixture {
    MainWindow main;
    RecordingTarget target;
    ScriptedPrompts prompts;
    frmEditTrackEntry editor{&main, target, prompts};

    Fixture() {
        editor.setEntry(
            TrackEntry{QStringLiteral("Old tune"), QStringLiteral("/music/old.mp3"), {}, {}});
    }
};

// Measures every file as -14 LUFS with a -0.5 dBTP peak.
class SteadyMeter : public LoudnessMeter {
public:
    std::optional<LoudnessMeasure> measure(const QString&, const std::atomic<bool>&) override {
        return LoudnessMeasure{LoudnessMeasure::Kind::Measured, -14, -0.5};
    }
};

int px(double twips, double dpi) {
    return qRound(twipsToPixels(twips, dpi));
}

} // namespace

class TestTrackEditor : public QObject {
    Q_OBJECT

private Q_SLOTS:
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
    void loudnessLine() {
        QFETCH(int, state);
        QFETCH(std::optional<LoudnessMeasure>, measure);
        QFETCH(QString, text);
        QCOMPARE(loudnessSummary(LoudnessScanner::State(state), measure), text);
    }

    // The editor opened on a file not measured yet says so, then shows the measurement as soon
    // as it comes; without a scanner it shows nothing at all.
    void loudnessLineFollowsTheScan() {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("song.mp3"));
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("x");
        f.close();
        Fixture fx;
        QVERIFY(fx.editor.loudnessLabel()->isHidden());
        LoudnessCache cache{QString()};
        LoudnessScanner scanner(cache, std::make_unique<SteadyMeter>());
        scanner.hold();
        fx.editor.setEntry(TrackEntry{QStringLiteral("Song"), file, {}, {}});
        fx.editor.setLoudnessSource(&scanner);
        QVERIFY(!fx.editor.loudnessLabel()->isHidden());
        QCOMPARE(fx.editor.loudnessLabel()->text(), QStringLiteral("Loudness: not measured"));
        QSignalSpy measured(&scanner, &LoudnessScanner::measured);
        scanner.measureSoon({file});
        QVERIFY(measured.count() == 1 || measured.wait(30000));
        QCOMPARE(fx.editor.loudnessLabel()->text(),
                 QStringLiteral("Loudness -14.0 LUFS, peak -0.5 dBTP"));
    }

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
    }
    void controlsStandWhereTheyBelong() {
        QFETCH(QString, name);
        QFETCH(QString, caption);
        QFETCH(QRect, twips);
        Fixture f;
        const double dx = f.editor.logicalDpiX(), dy = f.editor.logicalDpiY();
        auto* w = f.editor.findChild<QWidget*>(name);
        QVERIFY(w);
        QCOMPARE(w->pos(), QPoint(px(twips.x(), dx), px(twips.y(), dy)));
        if (twips.width() > 0) {
            QVERIFY(qAbs(w->width() - px(twips.width(), dx)) <= 1);
            QVERIFY(qAbs(w->height() - px(twips.height(), dy)) <= 1);
        }
        if (auto* b = qobject_cast<QPushButton*>(w)) {
            QCOMPARE(b->text(), caption);
            QVERIFY(!b->isDefault());
            QVERIFY(!b->autoDefault());
        } else if (auto* l = qobject_cast<QLabel*>(w)) {
            QCOMPARE(l->text(), caption);
            QCOMPARE(l->size(), l->sizeHint());
            QCOMPARE(l->palette().color(QPalette::Window), QColor(0xC0, 0x88, 0x58));
            QCOMPARE(l->palette().color(QPalette::WindowText), QColor(Qt::black));
        } else if (auto* t = qobject_cast<QLineEdit*>(w)) {
            QCOMPARE(t->palette().color(QPalette::Base), QColor(0xC0, 0xC0, 0xC0));
            QCOMPARE(t->palette().color(QPalette::Text), QColor(Qt::black));
        }
    }

    void windowIsAFixedModalDialog() {
        Fixture f;
        QCOMPARE(f.editor.windowTitle(), QString("Tunegrid Track Entry Editor"));
        const double dx = f.editor.logicalDpiX(), dy = f.editor.logicalDpiY();
        QCOMPARE(f.editor.size(), QSize(px(5940, dx), px(1470, dy)));
        QCOMPARE(f.editor.minimumSize(), f.editor.maximumSize());
        QVERIFY(f.editor.isModal());
        const Qt::WindowFlags flags = f.editor.windowFlags();
        QVERIFY(flags & Qt::WindowCloseButtonHint);
        QVERIFY(!(flags & Qt::WindowMinimizeButtonHint));
        QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
        QCOMPARE(f.editor.palette().color(QPalette::Window), QColor(0xC0, 0x88, 0x58));
        QCOMPARE(f.editor.windowIcon().cacheKey(), f.main.windowIcon().cacheKey());
        QCOMPARE(f.editor.parentWidget(), &f.main);
    }

    void tabOrderStartsAtBrowse() {
        Fixture f;
        f.editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.editor));
        QApplication::setActiveWindow(&f.editor);
        QTRY_COMPARE(QApplication::focusWidget(), f.editor.browseButton());
        const QList<QWidget*> expected{f.editor.storeButton(), f.editor.cancelButton(),
                                       f.editor.locationBox(), f.editor.descriptionBox(),
                                       f.editor.browseButton()};
        for (QWidget* next : expected) {
            QTest::keyClick(f.editor.windowHandle(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), next);
        }
    }

    void keys_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("stored");
        QTest::addColumn<bool>("open");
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
        f.editor.descriptionBox()->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), f.editor.descriptionBox());
        // Through the window, as the window system delivers keys: access keys are shortcuts.
        QTest::keyClick(f.editor.windowHandle(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        // An access key presses its button visibly: the click follows a moment later.
        QTest::qWait(300);
        QCOMPARE(f.target.stores.size(), stored ? 1 : 0);
        QCOMPARE(f.editor.isVisible(), open);
    }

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
    void store() {
        QFETCH(QString, location);
        QFETCH(QString, description);
        QFETCH(bool, stored);
        Fixture f;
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

    void browseCancelledKeepsTheBoxes() {
        Fixture f;
        f.editor.browseButton()->click(); // cancelled on the first Browse
        QCOMPARE(f.prompts.chooses, 1);
        QCOMPARE(f.editor.locationBox()->text(), QString("/music/old.mp3"));
        QCOMPARE(f.editor.descriptionBox()->text(), QString("Old tune"));
        f.editor.cancelButton()->click();
        QVERIFY(f.target.stores.isEmpty());
    }

    void needLocationBox() {
        const auto box = makeNeedLocationBox(nullptr);
        QCOMPARE(box->text(), QString("Sorry, you must give location!"));
        QCOMPARE(box->windowTitle(), QString("Tunegrid"));
        QCOMPARE(box->icon(), QMessageBox::Warning);
        QCOMPARE(box->standardButtons(), QMessageBox::StandardButtons(QMessageBox::Ok));
    }

    void fileDialogMatchesWithoutLetterCase() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QStringList shown{"song.mp3", "SONG2.MP3", "Mixed.Wav", "tune.mid",
                                "x.wma",    "clip.mp4",  "old.MP2"};
        for (const QString& name : shown + QStringList{"notes.txt", "cover.jpg", "a.mpeg"}) {
            QFile file(dir.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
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

QTEST_MAIN(TestTrackEditor)
#include "tst_trackeditor.moc"
