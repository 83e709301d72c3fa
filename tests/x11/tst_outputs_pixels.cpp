// Where the show sounds, on a real X server: the status line while the saved output is away
// (below the grid, the LED bar and its now-playing caption, which stay whole), the Output Device
// menu, and
// the editor's pre-listen row. The screenshots are saved beside this program for a person to
// look at.
#include "EditorStandIns.h"
#include "FakeCellDialogs.h"
#include "FakeMediaEngine.h"
#include "FakeOutputDevices.h"
#include "TempSettings.h"

#include "app/Application.h"
#include "ui/dialogs/frmEditTrackEntry.h"
#include "ui/main/AmpFrame.h"
#include "ui/main/NoteLine.h"
#include "ui/main/frmMain.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QTest>

using namespace tunegrid;

namespace {

QImage grabScreenOf(const QWidget& w) {
    return w.screen()->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
}

void saveShot(const QImage& screen, const QRect& area, const QString& name) {
    const QString path = QDir(QCoreApplication::applicationDirPath()).filePath(name);
    QVERIFY(screen.copy(area).save(path));
    qInfo("screenshot: %s", qPrintable(path));
}

QRect onScreen(const QWidget& w) {
    return QRect(w.mapToGlobal(QPoint(0, 0)), w.size());
}

struct Fixture {
    TempSettings ini{"[Playback Options]\nOutputDevice=usb\nPreListenDevice=phones\n"};
    FakeMediaEngine media;
    FakeCellDialogs dialogs{FakeCellDialogs::NothingAsked};
    FakeOutputDevices* devices = nullptr;
    Application app{
        {.settingsPath = ini.path(), .media = &media, .dialogs = &dialogs, .outputDevices = [this] {
             auto d = std::make_unique<FakeOutputDevices>();
             devices = d.get();
             return d;
         }}};
    frmMain& window = app.window();

    Fixture() {
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }
};

} // namespace

class TestOutputsPixels : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The note shows below the client area, which is laid out afresh above it: the LED bar and
    // the last row of cells stay whole. Once the output is back, the grid has its height again.
    void noteWhileTheOutputIsAway() {
        Fixture f;
        const int height = f.window.clientArea()->height();
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("not connected"));
        f.devices->set({{QStringLiteral("phones"), QStringLiteral("Headphones")}});
        NoteLine* note = f.window.noteLine();
        QTRY_VERIFY(note->isVisible());
        QTRY_VERIFY(f.window.clientArea()->height() < height);
        f.window.setAmpCaption(QStringLiteral("Halo"));
        QTest::qWait(100);
        const QImage screen = grabScreenOf(f.window);
        saveShot(screen, f.window.frameGeometry(), QStringLiteral("outputs_note.png"));
        const QRect client = onScreen(*f.window.clientArea());
        QVERIFY(!onScreen(*note).intersects(client));
        QVERIFY(client.contains(onScreen(*f.window.ledBar())));
        QVERIFY(client.contains(onScreen(*f.window.cell(f.window.cellCount() - 1))));

        f.devices->set({{QStringLiteral("usb"), QStringLiteral("USB Audio")}});
        QVERIFY(!note->isVisible());
        QTRY_COMPARE(f.window.clientArea()->height(), height);
    }

    // The menu lists both sections with the output away kept in sight; the editor's pre-listen
    // row shows below the trim row.
    void menuAndEditor() {
        Fixture f;
        f.devices->set({{QStringLiteral("usb"), QStringLiteral("USB Audio")},
                        {QStringLiteral("phones"), QStringLiteral("Headphones")}});
        QMenu* menu = f.window.menu().mnuOutputDevice;
        menu->popup(f.window.mapToGlobal(QPoint(40, 40)));
        QVERIFY(QTest::qWaitForWindowExposed(menu));
        QTest::qWait(50);
        saveShot(grabScreenOf(*menu), onScreen(*menu), QStringLiteral("outputs_menu.png"));
        menu->hide();

        DiscardingEntryTarget target;
        NotedEditorPrompts prompts;
        frmEditTrackEntry editor(&f.window, target, prompts);
        editor.setEntry({QStringLiteral("Halo"), QStringLiteral("/music/halo.mp3"), {}, {}});
        editor.setTrimTools({nullptr, nullptr, &f.app.preListen()});
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        QTest::qWait(50);
        const QImage screen = grabScreenOf(editor);
        saveShot(screen, editor.frameGeometry(), QStringLiteral("outputs_editor.png"));
        QVERIFY(editor.listenLocationButton()->isEnabled());
        QVERIFY(onScreen(*editor.listenLocationButton()).bottom() <= onScreen(editor).bottom());
    }
};

QTEST_MAIN(TestOutputsPixels)
#include "tst_outputs_pixels.moc"
