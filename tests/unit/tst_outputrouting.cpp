// Where the show and pre-listen sound: the saved choices against a recording engine and a sound
// server's list of outputs that the test changes, step by step: the engine's calls, the note on
// the window, the one log line for each time the show's output goes, the menu's items, and
// choosing in the menu.
#include "FakeMediaEngine.h"
#include "FakeOutputDevices.h"

#include "playback/OutputRouting.h"
#include "ui/main/OutputDeviceMenu.h"

#include <QAction>
#include <QMenu>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <QWidgetAction>

using namespace tunegrid;

namespace {

// Warnings of the playback category, as they are logged.
QStringList gWarnings;
// Holds the handler that was installed before keepWarnings, so that messages which are not kept go
// on to it.
QtMessageHandler gPrevious = nullptr;

// Only warnings of the "tunegrid.playback" category are kept, and they are not passed on.
// Everything else goes to gPrevious, which initTestCase sets before any test logs.
void keepWarnings(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type == QtWarningMsg && qstrcmp(context.category, "tunegrid.playback") == 0) {
        gWarnings << text;
        return;
    }
    gPrevious(type, context, text);
}

// "usb=USB Audio,phones=Phones": an output list, in order; "" is a list with nothing in it.
QList<OutputDevice> outputs(const QString& text) {
    QList<OutputDevice> list;
    for (const QString& one : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QStringList parts = one.split(QLatin1Char('='));
        list.append({parts.at(0), parts.value(1)});
    }
    return list;
}

// Each Fixture starts with a fresh engine, a fresh device list and options holding the saved show
// and pre-listen names.
struct Fixture {
    FakeMediaEngine media;
    FakeOutputDevices devices;
    PlaybackOptions options;
    std::unique_ptr<OutputRouting> routing;

    explicit Fixture(const QString& saved, const QString& savedPreListen = QString()) {
        options.OutputDevice = saved;
        options.PreListenDevice = savedPreListen;
        // Warnings are cleared before routing is built, so a warning logged at start-up is
        // counted.
        gWarnings.clear();
        // routing is built last, once its references and saved names are in place. As the last
        // member it is also destroyed first, before options, devices and media.
        routing = std::make_unique<OutputRouting>(media, devices, options);
    }
    // A checked item is marked with a leading "[x] ".
    QStringList captions(const QList<OutputRouting::Item>& items) const {
        QStringList list;
        for (const OutputRouting::Item& item : items)
            list << (item.checked ? QStringLiteral("[x] ") : QString()) + item.caption;
        return list;
    }
};

// A 600-character name, to check that a long saved name reaches the engine and the note whole.
const QString kLong = QString(600, QLatin1Char('s'));

} // namespace

class TestOutputRouting : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { gPrevious = qInstallMessageHandler(keepWarnings); }
    void cleanupTestCase() { qInstallMessageHandler(gPrevious); }

    // The show's output, from the saved name and the lists the server gives in turn.
    void showOutput_data() {
        // calls lists what the engine was told, in order, where "" is the system default. A saved
        // name is routed at once, even before any list. When it is missing, routing falls back to
        // "" with a note and one warning. When it returns, it is routed again and the note clears,
        // while the count stays. Changes that do not touch it, or that only rename it, add
        // nothing. The note names the last description seen ("USB Audio"), or the saved name if
        // none was seen.
        QTest::addColumn<QString>("saved");
        QTest::addColumn<QStringList>("lists");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<QString>("note");
        QTest::addColumn<int>("warnings");
        const QString usb = QStringLiteral("usb=USB Audio,phones=Phones");
        const QString noUsb = QStringLiteral("phones=Phones");
        const QString gone = QStringLiteral("\"USB Audio\" is not connected: playing on the "
                                            "system default.");
        // An empty saved name needs no engine call, whatever the lists say.
        QTest::newRow("the default, no list") << "" << QStringList{} << QStringList{} << "" << 0;
        QTest::newRow("the default, listed")
            << "" << QStringList{usb, noUsb} << QStringList{} << "" << 0;
        QTest::newRow("before the list is known")
            << "usb" << QStringList{} << QStringList{"usb"} << "" << 0;
        QTest::newRow("listed at start")
            << "usb" << QStringList{usb} << QStringList{"usb"} << "" << 0;
        QTest::newRow("missing at start")
            << "usb" << QStringList{noUsb} << QStringList{"usb", ""}
            << "\"usb\" is not connected: playing on the system default." << 1;
        QTest::newRow("the server lists nothing")
            << "usb" << QStringList{""} << QStringList{"usb", ""}
            << "\"usb\" is not connected: playing on the system default." << 1;
        QTest::newRow("goes away")
            << "usb" << QStringList{usb, noUsb} << QStringList{"usb", ""} << gone << 1;
        QTest::newRow("comes back")
            << "usb" << QStringList{usb, noUsb, usb} << QStringList{"usb", "", "usb"} << "" << 1;
        QTest::newRow("stays away while others come and go")
            << "usb" << QStringList{usb, noUsb, "", noUsb + ",hdmi=HDMI"} << QStringList{"usb", ""}
            << gone << 1;
        // Trace: usb listed, gone, back and gone again gives calls usb, "", usb, "" and two
        // warnings, one for each loss.
        QTest::newRow("each time it goes") << "usb" << QStringList{usb, noUsb, usb, noUsb}
                                           << QStringList{"usb", "", "usb", ""} << gone << 2;
        QTest::newRow("renamed: the same output")
            << "usb" << QStringList{usb, "usb=Room,phones=Phones"} << QStringList{"usb"} << "" << 0;
        QTest::newRow("junk") << "no such sink" << QStringList{usb}
                              << QStringList{"no such sink", ""}
                              << "\"no such sink\" is not connected: playing on the system "
                                 "default."
                              << 1;
        QTest::newRow("blanks") << "  " << QStringList{usb} << QStringList{"  ", ""}
                                << "\"  \" is not connected: playing on the system default." << 1;
        QTest::newRow("very long")
            << kLong << QStringList{usb} << QStringList{kLong, ""}
            << QStringLiteral("\"%1\" is not connected: playing on the system default.").arg(kLong)
            << 1;
    }
    void showOutput() {
        QFETCH(QString, saved);
        QFETCH(QStringList, lists);
        QFETCH(QStringList, calls);
        QFETCH(QString, note);
        QFETCH(int, warnings);
        Fixture f(saved);
        for (const QString& list : lists)
            f.devices.set(outputs(list));
        QCOMPARE(f.media.outputDevices, calls);
        QCOMPARE(f.routing->note(), note);
        QCOMPARE(gWarnings.size(), warnings);
        // The choice itself is never lost: it is what the file keeps.
        QCOMPARE(f.options.OutputDevice, saved);
        QCOMPARE(f.media.preListenOutput, QString());
    }

    // Pre-listen's output and whether it can be used, with what its commands say when not.
    void preListenOutput_data() {
        QTest::addColumn<QString>("saved");
        QTest::addColumn<QStringList>("lists");
        QTest::addColumn<QString>("output");
        QTest::addColumn<QString>("why");
        const QString off = QStringLiteral(
            "Pre-listen is off: choose a pre-listen output under Options, Output Device.");
        const QString phones = QStringLiteral("usb=USB Audio,phones=Phones");
        QTest::newRow("off") << "" << QStringList{phones} << "" << off;
        QTest::newRow("before the list is known") << "phones" << QStringList{} << "phones"
                                                  << "";
        QTest::newRow("listed") << "phones" << QStringList{phones} << "phones"
                                << "";
        QTest::newRow("missing at start") << "phones" << QStringList{"usb=USB Audio"} << ""
                                          << "The pre-listen output \"phones\" is not connected.";
        QTest::newRow("goes away") << "phones" << QStringList{phones, "usb=USB Audio"} << ""
                                   << "The pre-listen output \"Phones\" is not connected.";
        QTest::newRow("comes back")
            << "phones" << QStringList{phones, "usb=USB Audio", phones} << "phones"
            << "";
        QTest::newRow("junk") << " x " << QStringList{phones} << ""
                              << "The pre-listen output \" x \" is not connected.";
    }
    // preListenOn is true exactly when there is no reason given.
    void preListenOutput() {
        QFETCH(QString, saved);
        QFETCH(QStringList, lists);
        QFETCH(QString, output);
        QFETCH(QString, why);
        Fixture f(QString(), saved);
        for (const QString& list : lists)
            f.devices.set(outputs(list));
        QCOMPARE(f.media.preListenOutput, output);
        QCOMPARE(f.routing->whyPreListenOff(), why);
        QCOMPARE(f.routing->preListenOn(), why.isEmpty());
        // Pre-listen's output is no business of the show's.
        QCOMPARE(f.media.outputDevices, QStringList());
        QCOMPARE(f.routing->note(), QString());
    }

    // The menu's items follow the list; a saved output away is kept in sight, checked.
    void menuItems_data() {
        // System Default is checked only when nothing is saved. Before any list, the saved name is
        // shown as typed. A listed output shows its description, or its name when the description
        // is empty. A saved output that is away is shown last with " (not connected)".
        QTest::addColumn<QString>("saved");
        QTest::addColumn<QString>("list");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("unknown list") << "" << QString() << QStringList{"[x] System Default"};
        QTest::newRow("unknown list, saved")
            << "usb" << QString() << QStringList{"System Default", "[x] usb"};
        QTest::newRow("listed") << "usb"
                                << "usb=USB Audio,phones=Phones"
                                << QStringList{"System Default", "[x] USB Audio", "Phones"};
        QTest::newRow("no description") << ""
                                        << "usb=" << QStringList{"[x] System Default", "usb"};
        QTest::newRow("away") << "usb"
                              << "phones=Phones"
                              << QStringList{"System Default", "Phones", "[x] usb (not connected)"};
    }
    // A null list means the server never gave one, which is not the same as an empty list.
    void menuItems() {
        QFETCH(QString, saved);
        QFETCH(QString, list);
        QFETCH(QStringList, shown);
        Fixture f(saved);
        if (!list.isNull())
            f.devices.set(outputs(list));
        QCOMPARE(f.captions(f.routing->outputItems()), shown);
    }

    // Added, removed, renamed: the menu is rebuilt each time, the device away keeps its last
    // description.
    void menuFollowsTheList() {
        // The show is saved on "usb" and pre-listen on "phones"; each has its own group of items.
        Fixture f(QStringLiteral("usb"), QStringLiteral("phones"));
        QMenu menu;
        OutputDeviceMenu outputs(menu, *f.routing);
        const auto texts = [&menu] {
            QStringList list;
            // The volume's row is a widget, not an item.
            for (const QAction* a : menu.actions())
                if (!qobject_cast<const QWidgetAction*>(a) &&
                    (!a->text().isEmpty() || a->isSeparator()))
                    list << (a->isChecked() ? QStringLiteral("[x] ") : QString()) + a->text();
            return list;
        };
        // Before the list is known, nothing is said to be away.
        QCOMPARE(texts(), (QStringList{"System Default", "[x] usb", "Pre-Listen", "Pre-Listen Off",
                                       "[x] phones"}));
        // The "&" comes out doubled in the item text, so Qt shows it as itself and not as a
        // shortcut marker.
        f.devices.set(::outputs(QStringLiteral("usb=USB & Co,phones=Phones")));
        QCOMPARE(texts(), (QStringList{"System Default", "[x] USB && Co", "Phones", "Pre-Listen",
                                       "Pre-Listen Off", "USB && Co", "[x] Phones"}));
        // A rename shows up at once on the checked item.
        f.devices.set(::outputs(QStringLiteral("usb=Room,phones=Phones")));
        QCOMPARE(texts().at(1), QStringLiteral("[x] Room"));
        // With both saved outputs gone, each keeps its last description, "Room" and "Phones",
        // marked not connected, and the note uses "Room".
        f.devices.set(::outputs(QStringLiteral("hdmi=HDMI")));
        QCOMPARE(texts(),
                 (QStringList{"System Default", "HDMI", "[x] Room (not connected)", "Pre-Listen",
                              "Pre-Listen Off", "HDMI", "[x] Phones (not connected)"}));
        QCOMPARE(f.routing->note(),
                 QStringLiteral("\"Room\" is not connected: playing on the system default."));
        QCOMPARE(outputs.volumeSlider()->accessibleName(), QStringLiteral("Pre-Listen Volume"));
    }

    // Choosing an item saves at once and routes at once; choosing the system default ends a
    // fallback's note.
    void choosingInTheMenu() {
        Fixture f(QStringLiteral("usb"));
        QMenu menu;
        OutputDeviceMenu outputs(menu, *f.routing);
        // Each choicesChanged is one save of the options.
        QSignalSpy saves(f.routing.get(), &OutputRouting::choicesChanged);
        // usb is missing from this list, so the show falls back and a note appears.
        f.devices.set(::outputs(QStringLiteral("phones=Phones,hdmi=HDMI")));
        QVERIFY(!f.routing->note().isEmpty());
        // Returns the nth action with that text, counting matches from 0, or null when there are
        // that few.
        const auto item = [&menu](const QString& text, int nth) {
            for (QAction* a : menu.actions())
                if (a->text() == text && nth-- == 0)
                    return a;
            return static_cast<QAction*>(nullptr);
        };
        item(QStringLiteral("HDMI"), 0)->trigger();
        QCOMPARE(f.options.OutputDevice, QStringLiteral("hdmi"));
        // The calls are usb at start, "" for the fallback, then hdmi as chosen.
        QCOMPARE(f.media.outputDevices, (QStringList{"usb", "", "hdmi"}));
        QCOMPARE(f.routing->note(), QString());
        item(QStringLiteral("Phones"), 1)->trigger(); // the second: pre-listen's
        QCOMPARE(f.options.PreListenDevice, QStringLiteral("phones"));
        QCOMPARE(f.media.preListenOutput, QStringLiteral("phones"));
        item(QStringLiteral("System Default"), 0)->trigger();
        QCOMPARE(f.media.outputDevices.last(), QString());
        item(QStringLiteral("Pre-Listen Off"), 0)->trigger();
        QCOMPARE(f.media.preListenOutput, QString());
        // Four choices gave four saves; the only warning is the fallback's, and choosing logged
        // nothing.
        QCOMPARE(saves.size(), 4);
        QCOMPARE(gWarnings.size(), 1);
    }

    // The volume: heard as it moves, saved once; out of range is brought within it.
    void preListenVolume() {
        Fixture f{QString()};
        // The starting volume reaches the engine at construction, as a fraction of 1.0.
        QCOMPARE(f.media.preListenVolumes, QList<double>{1.0});
        QMenu menu;
        OutputDeviceMenu outputs(menu, *f.routing);
        QSignalSpy saves(f.routing.get(), &OutputRouting::choicesChanged);
        QSlider* slider = outputs.volumeSlider();
        QCOMPARE(slider->value(), 100);
        // While the slider is held, each value goes to the engine as a fraction, 0.8 then 0.6, and
        // nothing is saved until release.
        slider->setSliderDown(true);
        slider->setValue(80);
        slider->setValue(60);
        QCOMPARE(saves.size(), 0);
        slider->setSliderDown(false);
        Q_EMIT slider->sliderReleased();
        QCOMPARE(saves.size(), 1);
        QCOMPARE(f.options.PreListenVolume, 60);
        QCOMPARE(f.media.preListenVolumes, (QList<double>{1.0, 0.8, 0.6}));
        // Out-of-range values are clamped to 0–100, so 250 saves 100 and -5 saves 0. Each call
        // saves again, making three saves in all.
        f.routing->setPreListenVolume(250);
        QCOMPARE(f.options.PreListenVolume, 100);
        f.routing->setPreListenVolume(-5);
        QCOMPARE(f.options.PreListenVolume, 0);
        QCOMPARE(f.media.preListenVolumes.last(), 0.0);
        QCOMPARE(saves.size(), 3);
    }
};

// The menu and slider widgets need an application object.
QTEST_MAIN(TestOutputRouting)
#include "tst_outputrouting.moc"
