// The instructions and about windows: their animations, modality, placement and keys.
#include "ui/dialogs/InstructionsAnimation.h"
#include "ui/dialogs/frmAbout.h"
#include "ui/dialogs/frmInstructions.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

using namespace tunegrid;

namespace {

// ledColour reports an unlit LED as kDark and a lit one as kLit, so the tests find the lit LEDs
// and the dark ones by comparing against these two colours.
const QColor kDark(0x80, 0, 0);
const QColor kLit(0xFF, 0, 0);

// Walks every LED index from 0 up to kLedCount - 1 and keeps those the predicate accepts, so the
// result is always in ascending order and can be compared directly with group().
QList<int> litLeds(const std::function<bool(int)>& lit) {
    QList<int> leds;
    for (int i = 0; i < LedChaser::kLedCount; ++i) {
        if (lit(i))
            leds << i;
    }
    return leds;
}

// Collects the CD frames the predicate calls shown, in ascending index order; a list of one
// element means exactly one frame is visible.
QList<int> shownFrames(const std::function<bool(int)>& shown) {
    QList<int> frames;
    for (int i = 0; i < GridState::kCdFrames; ++i) {
        if (shown(i))
            frames << i;
    }
    return frames;
}

// Every fifth LED starting at g, which is what one LED phase lights; for example, group(1) is {1,
// 6, 11, 16, 21}.
QList<int> group(int g) {
    return {g, g + 5, g + 10, g + 15, g + 20};
}

// A stand-in for the main window with a timer of its own that counts its ticks.
struct MainWindowStandIn {
    // Its frame geometry is what checkModalWindow centres the dialog against.
    QWidget window;
    // Ticks every 10 ms; checkModalWindow counts them to prove the main window still gets events
    // while a modal window runs its own loop.
    QTimer timer;
    int ticks = 0;

    // A filled pixmap gives the window an icon with a cache key of its own, so a dialog whose icon
    // has the same key must have taken it from this window.
    MainWindowStandIn() {
        QPixmap icon(32, 32);
        icon.fill(Qt::darkCyan);
        window.setWindowIcon(QIcon(icon));
        window.setGeometry(140, 90, 700, 520);
        window.show();
        timer.setInterval(10);
        QObject::connect(&timer, &QTimer::timeout, [this] { ++ticks; });
        timer.start();
    }
};

// Checks what every modal window of the program shares, from inside its modal loop.
void checkModalWindow(QWidget* dialog, MainWindowStandIn& main, const QString& title) {
    // On failure, QVERIFY returns from this helper and not from the caller's lambda, so callers
    // test the pointer again before clicking anything.
    QVERIFY(dialog);
    QCOMPARE(dialog->windowTitle(), title);
    QVERIFY(dialog->isModal());
    QCOMPARE(QApplication::activeModalWidget(), dialog);
    // Equal minimum and maximum sizes are how a fixed-size window shows here.
    QCOMPARE(dialog->minimumSize(), dialog->maximumSize()); // not resizable
    QVERIFY(!(dialog->windowFlags() & Qt::WindowMinMaxButtonsHint));
    QCOMPARE(dialog->windowIcon().cacheKey(), main.window.windowIcon().cacheKey());
    const QRect inner = dialog->frameGeometry();
    const QRect outer = main.window.frameGeometry();
    // Compares the centres of the two frames in floating point; for a 700-pixel-wide main window
    // and a 301-pixel-wide dialog they differ by half a pixel, so a tolerance of one pixel allows
    // for rounding.
    const QPointF offset = QRectF(inner).center() - QRectF(outer).center();
    // On failure, the message gives both frames as x,y,width x height, dialog first.
    QVERIFY2(qAbs(offset.x()) <= 1 && qAbs(offset.y()) <= 1,
             qPrintable(QStringLiteral("%1,%2,%3x%4 over %5,%6,%7x%8")
                            .arg(inner.x())
                            .arg(inner.y())
                            .arg(inner.width())
                            .arg(inner.height())
                            .arg(outer.x())
                            .arg(outer.y())
                            .arg(outer.width())
                            .arg(outer.height())));
    // The main window's timer goes on while the window is open.
    const int ticks = main.ticks;
    // QTRY_VERIFY spins the event loop until the condition holds or its timeout passes; three more
    // 10 ms ticks can only arrive if the main window's timer runs inside the dialog's modal loop.
    QTRY_VERIFY(main.ticks >= ticks + 3);
}

} // namespace

class TestDialogs : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void animationSteps_data();
    void animationSteps();
    void windowStartsBlankAndSteps();
    void reopenedWindowContinues();
    void windowTimersRunByThemselves();
    void instructionsOpenModallyOverTheMainWindow();
    void instructionsKeys();
    void aboutOpensModallyOverTheMainWindow();
    void aboutKeys_data();
    void aboutKeys();
    void aboutShowsItsTexts();
};

// The shown frame is steps % 6 and the lit group is steps % 5, except that nothing is shown before
// the first step; 6 steps give frame 0 and group 1, and 31 steps give frame 1 and group 1.
void TestDialogs::animationSteps_data() {
    QTest::addColumn<int>("steps");
    QTest::addColumn<int>("frame");
    QTest::addColumn<QList<int>>("lit");
    QTest::newRow("before any step") << 0 << -1 << QList<int>{};
    QTest::newRow("first step") << 1 << 1 << group(1);
    QTest::newRow("fifth step") << 5 << 5 << group(0);
    QTest::newRow("sixth step: frame 0 at last") << 6 << 0 << group(1);
    QTest::newRow("thirty-first step") << 31 << 1 << group(1);
}

void TestDialogs::animationSteps() {
    QFETCH(int, steps);
    QFETCH(int, frame);
    QFETCH(QList<int>, lit);
    // The counters live outside the animation, so they keep their values after a window that uses
    // them is gone.
    InstructionsCounters counters;
    InstructionsAnimation animation(counters);
    for (int i = 0; i < steps; ++i) {
        animation.cdStep();
        animation.ledStep();
    }
    const QList<int> frames = shownFrames([&](int i) { return animation.cdVisible(i); });
    QCOMPARE(frames, frame < 0 ? QList<int>{} : QList<int>{frame}); // at most one at a time
    QCOMPARE(litLeds([&](int i) { return animation.ledLit(i); }), lit);
    // The stored counters are the step counts wrapped to the six frames and the five phases.
    QCOMPARE(int(counters.cdFrame), steps % 6);
    QCOMPARE(int(counters.ledPhase), steps % 5);
}

void TestDialogs::windowStartsBlankAndSteps() {
    InstructionsCounters counters;
    QWidget main;
    frmInstructions window(&main, DialogPictures::fromResources(), counters);
    // Stopping both timers right away means the only steps are the explicit cdTick and ledTick
    // calls below.
    window.cdTimer()->stop();
    window.ledTimer()->stop();

    // A new window shows no frame and leaves all LEDs dark, even though the counters already point
    // at frame 0 and phase 0.
    QCOMPARE(shownFrames([&](int i) { return window.cdFrameShown(i); }), QList<int>{});
    for (int i = 0; i < LedChaser::kLedCount; ++i)
        QCOMPARE(window.ledColour(i), kDark);

    window.cdTick();
    window.ledTick();
    QCOMPARE(shownFrames([&](int i) { return window.cdFrameShown(i); }), QList<int>{1});
    QCOMPARE(litLeds([&](int i) { return window.ledColour(i) == kLit; }), group(1));
    // With five LEDs lit after the step, twenty stay dark.
    QCOMPARE(litLeds([&](int i) { return window.ledColour(i) == kDark; }).size(), 20);
}

// Two windows share one set of counters; the first is advanced to frame 3, and the second must go
// on from there instead of starting again.
void TestDialogs::reopenedWindowContinues() {
    InstructionsCounters counters;
    QWidget main;
    {
        frmInstructions first(&main, DialogPictures::fromResources(), counters);
        first.cdTimer()->stop();
        first.ledTimer()->stop();
        for (int i = 0; i < 3; ++i) {
            first.cdTick();
            first.ledTick();
        }
        QCOMPARE(shownFrames([&](int i) { return first.cdFrameShown(i); }), QList<int>{3});
    }
    frmInstructions again(&main, DialogPictures::fromResources(), counters);
    again.cdTimer()->stop();
    again.ledTimer()->stop();
    // Loaded anew: nothing shown yet, but the counters carry on.
    QCOMPARE(shownFrames([&](int i) { return again.cdFrameShown(i); }), QList<int>{});
    QCOMPARE(litLeds([&](int i) { return again.ledColour(i) == kLit; }), QList<int>{});
    again.cdTick();
    again.ledTick();
    // One tick after frame 3 gives frame 4, and phase 4 lights group(4).
    QCOMPARE(shownFrames([&](int i) { return again.cdFrameShown(i); }), QList<int>{4});
    QCOMPARE(litLeds([&](int i) { return again.ledColour(i) == kLit; }), group(4));
}

// Nothing here stops the timers, so the counters can only reach 2 through the 200 ms timers firing
// inside QTRY_VERIFY's event loop.
void TestDialogs::windowTimersRunByThemselves() {
    InstructionsCounters counters;
    QWidget main;
    frmInstructions window(&main, DialogPictures::fromResources(), counters);
    for (QTimer* timer : {window.cdTimer(), window.ledTimer()}) {
        QVERIFY(timer->isActive());
        QCOMPARE(timer->interval(), 200);
    }
    QCOMPARE(window.cdTimer()->objectName(), QStringLiteral("cdTimer"));
    QCOMPARE(window.ledTimer()->objectName(), QStringLiteral("tmrAmpLEDs"));
    QTRY_VERIFY(counters.cdFrame >= 2 && counters.ledPhase >= 2);
}

// showInstructions blocks until the dialog closes, so the checks run from a zero-delay single shot
// that fires once the modal loop is spinning; checked proves it ran before the call returned.
void TestDialogs::instructionsOpenModallyOverTheMainWindow() {
    MainWindowStandIn main;
    InstructionsCounters counters;
    bool checked = false;
    QTimer::singleShot(0, [&] {
        // qobject_cast yields null if the active modal widget is missing or of another type, and
        // checkModalWindow then fails on it.
        auto* dialog = qobject_cast<frmInstructions*>(QApplication::activeModalWidget());
        checkModalWindow(dialog, main, QStringLiteral("How To Use 'Tunegrid'"));
        // The counters advance only if the dialog's own timers keep firing inside its modal loop.
        QTRY_VERIFY(counters.cdFrame >= 1); // its own timers run in the modal loop too
        checked = true;
        // Clicking cmdExit ends the modal loop; when no dialog was found there is nothing to
        // click.
        if (dialog)
            dialog->findChild<QPushButton*>(QStringLiteral("cmdExit"))->click();
    });
    showInstructions(&main.window, DialogPictures::fromResources(), counters);
    QVERIFY(checked);
    QVERIFY(!QApplication::activeModalWidget());
}

// Escape must leave the window open, focus starts on cmdExit, and Return then activates that
// button and hides the window.
void TestDialogs::instructionsKeys() {
    QWidget main;
    InstructionsCounters counters;
    frmInstructions window(&main, DialogPictures::fromResources(), counters);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTest::keyClick(&window, Qt::Key_Escape);
    QVERIFY(window.isVisible()); // Escape does nothing here
    QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("cmdExit"));
    QTest::keyClick(&window, Qt::Key_Return);
    QVERIFY(!window.isVisible());
}

void TestDialogs::aboutOpensModallyOverTheMainWindow() {
    MainWindowStandIn main;
    bool checked = false;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<frmAbout*>(QApplication::activeModalWidget());
        checkModalWindow(dialog, main, QStringLiteral("About 'Tunegrid'"));
        checked = true;
        if (dialog)
            dialog->okButton()->click();
    });
    showAbout(&main.window);
    QVERIFY(checked);
    QVERIFY(!QApplication::activeModalWidget());
}

// Escape closes the window whichever button has focus; Return closes it only on OK, and on System
// Info it starts the program and leaves the window open.
void TestDialogs::aboutKeys_data() {
    QTest::addColumn<bool>("focusOnSysInfo");
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("closes");
    QTest::addColumn<bool>("startsSysInfo");
    QTest::newRow("Escape on OK") << false << int(Qt::Key_Escape) << true << false;
    QTest::newRow("Escape on System Info") << true << int(Qt::Key_Escape) << true << false;
    QTest::newRow("Enter on OK") << false << int(Qt::Key_Return) << true << false;
    QTest::newRow("Enter on System Info") << true << int(Qt::Key_Return) << false << true;
}

void TestDialogs::aboutKeys() {
    QFETCH(bool, focusOnSysInfo);
    QFETCH(int, key);
    QFETCH(bool, closes);
    QFETCH(bool, startsSysInfo);

    // An in-memory registry holds the path of the system information program, and the launcher
    // records each path it is asked to start and reports success, so no real program runs.
    MemoryRegistry registry;
    registry.setText(kHKeyLocalMachine, QString::fromLatin1(kSysInfoPathKey),
                     QStringLiteral("PATH"), QStringLiteral("/usr/bin/sysinfo"));
    QStringList started;
    QStringList messages;
    SysInfoPlatform platform{&registry, isPlainFileOnDisk,
                             [&](const QString& p) {
                                 started << p;
                                 return true;
                             },
                             [&](const QString& m) { messages << m; }};
    QWidget main;
    frmAbout window(&main, platform);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QPushButton* focus = focusOnSysInfo ? window.sysInfoButton() : window.okButton();
    focus->setFocus();
    // QTRY_COMPARE waits through the event loop, because focus can arrive only after the window
    // has been activated.
    QTRY_COMPARE(QApplication::focusWidget(), focus);
    QTest::keyClick(focus, Qt::Key(key));
    QCOMPARE(!window.isVisible(), closes);
    QCOMPARE(started,
             startsSysInfo ? QStringList{QStringLiteral("/usr/bin/sysinfo")} : QStringList());
    // No message was shown, so starting the program did not go through an error path.
    QVERIFY(messages.isEmpty());
}

// Gathers the text property of every child widget that has one and joins them with '|', so a
// single contains() searches all the labels and buttons at once.
void TestDialogs::aboutShowsItsTexts() {
    QWidget main;
    frmAbout window(&main);
    QStringList texts;
    for (const QWidget* w : window.findChildren<QWidget*>()) {
        const QVariant text = w->property("text");
        if (text.isValid())
            texts << text.toString();
    }
    const QString all = texts.join(QLatin1Char('|'));
    // TUNEGRID_VERSION is pasted onto the literal, so it must expand to a string literal.
    QVERIFY2(all.contains(QStringLiteral("Version " TUNEGRID_VERSION)), qPrintable(all));
    QVERIFY(all.contains(QStringLiteral("the Tunegrid developers")));
    QVERIFY(all.contains(QStringLiteral(
        "Warning:\nThe Author Accepts No Responsibility For Any Personal Damage Done By Users To "
        "Themselves Or Systems From Misuse Or Fault In The Program Which Is Distributed Entirely "
        "Without Personal Liability.")));
}

// QTEST_MAIN rather than the GUI-less form, because these tests create and show widgets.
QTEST_MAIN(TestDialogs)
#include "tst_dialogs.moc"
