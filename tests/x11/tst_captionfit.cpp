// Every caption of every window, as a real X server shows them: no button or label holds a text
// that runs past its box. The stand-in fonts are wider than the faces the boxes were made for.
#include "ShownMainWindow.h"
#include "TempSettings.h"

#include "ui/dialogs/DialogWidgets.h"
#include "ui/dialogs/frmAbout.h"
#include "ui/dialogs/frmEditTrackEntry.h"
#include "ui/dialogs/frmInstructions.h"
#include "ui/main/frmMain.h"
#include "ui/main/frmTrackLED.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>

#include <memory>

using namespace tunegrid;

namespace {

class IgnoredTarget : public TrackEntryTarget {
public:
    void storeEntry(const QString&, const QString&, const TrackTrim&) override {}
};

enum class Window { Main, Editor, TrackCode, Instructions, About };

// Builds one failure line from the widget's object name, its text, the size the text needs and the
// box it was given, such as "needs 52x15 in 48x20".
QString describe(const QWidget* w, const QString& text, QSize need, QSize box) {
    return QStringLiteral("%1 \"%2\" needs %3x%4 in %5x%6")
        .arg(w->objectName(), text)
        .arg(need.width())
        .arg(need.height())
        .arg(box.width())
        .arg(box.height());
}

// The button's own text area as the style draws it.
QString buttonMisfit(const QPushButton* b) {
    // The option copies the button's state, default flags included, so that the contents rectangle
    // the style returns is the one it uses when painting that button. A default button's frame can
    // narrow that rectangle.
    QStyleOptionButton opt;
    opt.initFrom(b);
    opt.text = b->text();
    opt.icon = b->icon();
    opt.iconSize = b->iconSize();
    if (b->isDefault())
        opt.features |= QStyleOptionButton::DefaultButton;
    if (b->autoDefault())
        opt.features |= QStyleOptionButton::AutoDefaultButton;
    const QRect box = b->style()->subElementRect(QStyle::SE_PushButtonContents, &opt, b);
    // Only the width is compared. Qt::TextShowMnemonic measures the text as it is drawn, so a
    // single ampersand that marks a mnemonic adds no width.
    const QSize need = b->fontMetrics().size(Qt::TextShowMnemonic, b->text());
    return need.width() <= box.width() ? QString() : describe(b, b->text(), need, box.size());
}

// A label's needs as the label itself works them out: frame, margin and indent included. A
// wrapping label must hold its widest word and, once the text takes more than one line, all of
// its lines; a single line may run into the frame's height, as the design's labels do.
QString labelMisfit(const QLabel* l) {
    // Without wrapping, the size hint already holds the frame, margin and indent. Only its width
    // is checked against the label's present width, and the height is left free.
    if (!l->wordWrap()) {
        const QSize need = l->sizeHint();
        return need.width() <= l->width() ? QString() : describe(l, l->text(), need, l->size());
    }
    const QSize oneLine = l->minimumSizeHint();
    // The height the wrapped text takes at the label's present width; the width comes from the
    // minimum hint, the widest word.
    const QSize need(oneLine.width(), l->heightForWidth(l->width()));
    // A need no taller than the minimum hint passes whatever the label's own height is. Anything
    // taller, meaning more than one line, must fit inside the label.
    const bool fits = need.width() <= l->width() &&
                      (need.height() <= oneLine.height() || need.height() <= l->height());
    return fits ? QString() : describe(l, l->text(), need, l->size());
}

// A DialogLabel is measured inside its textRect with its own font, wrapping at that rectangle's
// width. As with QLabel, a need of one font line passes even when the rectangle is shorter.
QString dialogLabelMisfit(const DialogLabel* l) {
    const QRect box = l->textRect();
    const QFontMetrics fm(l->font());
    const QSize need =
        fm.boundingRect(QRect(QPoint(), box.size()), Qt::TextWordWrap, l->text()).size();
    const bool fits = need.width() <= box.width() &&
                      (need.height() <= fm.height() || need.height() <= box.height());
    return fits ? QString() : describe(l, l->text(), need, box.size());
}

} // namespace

class TestCaptionFit : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void everyCaptionFitsItsBox_data() {
        QTest::addColumn<int>("whichWindow");
        QTest::addColumn<QString>("screenshot");
        QTest::newRow("main window") << int(Window::Main) << "captions-main.png";
        QTest::newRow("track entry editor") << int(Window::Editor) << "captions-editor.png";
        QTest::newRow("track-code window") << int(Window::TrackCode) << "captions-trackcode.png";
        QTest::newRow("instructions") << int(Window::Instructions) << "captions-instructions.png";
        QTest::newRow("about") << int(Window::About) << "captions-about.png";
    }
    void everyCaptionFitsItsBox() {
        QFETCH(int, whichWindow);
        const auto which = Window(whichWindow);
        // Each row builds its own settings and main window, so nothing from one row carries into
        // the next.
        TempSettings temp;
        ShownMainWindow shown(temp.path());
        QVERIFY(shown.exposed);
        frmMain& main = shown.window;

        IgnoredTarget target;
        DialogEditorPrompts editorPrompts;
        InstructionsCounters counters;
        std::unique_ptr<QWidget> dialog;
        switch (which) {
        case Window::Main:
            // The main window leaves `dialog` empty, which makes `window` the main window itself.
            break;
        case Window::Editor:
            dialog = std::make_unique<frmEditTrackEntry>(&main, target, editorPrompts);
            break;
        case Window::TrackCode: {
            auto code = std::make_unique<frmTrackLED>(&main, 'C');
            // The two keys give the track-code window a code to show. The QCOMPARE confirms they
            // reached it before any caption is measured.
            QTest::keyClick(code.get(), Qt::Key_1);
            QTest::keyClick(code.get(), Qt::Key_0);
            QCOMPARE(code->codeText(), QStringLiteral("C10"));
            dialog = std::move(code);
            break;
        }
        case Window::Instructions:
            dialog =
                std::make_unique<frmInstructions>(&main, DialogPictures::fromResources(), counters);
            break;
        case Window::About:
            dialog = std::make_unique<frmAbout>(&main);
            break;
        }
        QWidget* window = dialog ? dialog.get() : &main;
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        // A short wait after exposure lets pending layout and painting settle before the
        // screenshot and the measurements.
        QTest::qWait(100);
        QFETCH(QString, screenshot);
        const QString path = QCoreApplication::applicationDirPath() + QLatin1Char('/') + screenshot;
        // The picture is saved beside the test program, and a failed save fails the row.
        QVERIFY(window->screen()->grabWindow(window->winId()).save(path));
        qInfo("screenshot: %s", qPrintable(path));

        QStringList misfits;
        int captions = 0;
        // findChildren walks every descendant. isVisibleTo skips those hidden themselves or under
        // a hidden parent within this window.
        for (const QWidget* w : window->findChildren<QWidget*>()) {
            if (!w->isVisibleTo(window))
                continue;
            QString misfit;
            QString text;
            if (const auto* b = qobject_cast<const QPushButton*>(w)) {
                text = b->text();
                if (!text.isEmpty())
                    misfit = buttonMisfit(b);
            } else if (const auto* l = qobject_cast<const QLabel*>(w)) {
                text = l->text();
                if (!text.isEmpty())
                    misfit = labelMisfit(l);
            } else if (const auto* m = qobject_cast<const DialogLabel*>(w)) {
                text = m->text();
                if (!text.isEmpty())
                    misfit = dialogLabelMisfit(m);
            }
            // Widgets of other types, and captions with no text, are neither checked nor counted.
            if (text.isEmpty())
                continue;
            ++captions;
            // Nor may a caption's box run past the window's sides.
            const QRect inWindow(w->mapTo(window, QPoint()), w->size());
            // The side check runs only when the text fits its box. right() is left + width - 1, so
            // in a window 400 wide a box at 300 of width 100 ends at 399 and passes.
            if (misfit.isEmpty() && (inWindow.left() < 0 || inWindow.right() >= window->width()))
                misfit = QStringLiteral("%1 \"%2\" runs past the window: %3 to %4 of %5")
                             .arg(w->objectName(), text)
                             .arg(inWindow.left())
                             .arg(inWindow.right())
                             .arg(window->width());
            if (!misfit.isEmpty())
                misfits << misfit;
        }
        // Requiring at least one caption keeps a row from passing just because none were found.
        QVERIFY(captions > 0);
        QVERIFY2(misfits.isEmpty(), qPrintable(misfits.join(QLatin1Char('\n'))));
    }
};

QTEST_MAIN(TestCaptionFit)
#include "tst_captionfit.moc"
