// The Even Loudness item in the whole program, offscreen over a recording media service: its
// state read from the settings file, switched from the menu, reaching the gain of the next
// track opened, and written back at shutdown with the target as it was read.
#include "ActiveApplication.h"
#include "PlaceholderTracks.h"

#include "core/Loudness.h"

#include <QAction>
#include <QLabel>
#include <QTest>

using namespace tunegrid;

class TestEvenLoudness : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void itemFollowsTheFileAndTheUser_data() {
        QTest::addColumn<QByteArray>("options");
        QTest::addColumn<bool>("on");
        QTest::addColumn<QByteArray>("target");
        QTest::newRow("nothing stored") << QByteArray() << true << QByteArray("-18");
        QTest::newRow("stored off") << QByteArray("EvenLoudness=0\n") << false << QByteArray("-18");
        QTest::newRow("on, a target of its own")
            << QByteArray("EvenLoudness=1\nTargetLoudness=-23\n") << true << QByteArray("-23");
        QTest::newRow("bad values")
            << QByteArray("EvenLoudness=yes\nTargetLoudness=-3\n") << true << QByteArray("-18");
    }
    void itemFollowsTheFileAndTheUser() {
        QFETCH(QByteArray, options);
        QFETCH(bool, on);
        QFETCH(QByteArray, target);
        ActiveApplication f(placeholderTable({0, 1}, 2, "[Playback Options]\n" + options));
        QAction* item = f.window->menuAction(QStringLiteral("mnuEvenLoudness"));
        QVERIFY(item && item->isCheckable());
        QCOMPARE(item->isChecked(), on);
        QCOMPARE(f.app.levelling().enabled(), on);

        // Switched by the user: the next track opened plays as it is when off, and waits for
        // its tags' gain (it is not measured: nothing is, beside the fake) when on.
        item->trigger();
        QCOMPARE(item->isChecked(), !on);
        QCOMPARE(f.model.Playback.EvenLoudness, !on);
        QCOMPARE(f.app.levelling().enabled(), !on);
        QTest::mousePress(f.window->cell(0), Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
        QVERIFY(f.opens() == 1);
        QVERIFY(!f.media.trackGains.isEmpty());
        const TrackGain given = f.media.trackGains.last().second;
        QCOMPARE(given.db, on ? std::optional<double>(0.0) : std::optional<double>());
        QCOMPARE(QByteArray::number(given.targetLufs), target);

        f.window->ShutDown();
        const QByteArray after = f.ini.read();
        QVERIFY2(after.contains("EvenLoudness=" + QByteArray(on ? "0" : "1") + "\n"), after);
        QVERIFY2(after.contains("TargetLoudness=" + target + "\n"), after);
    }
};

QTEST_MAIN(TestEvenLoudness)
#include "tst_evenloudness.moc"
