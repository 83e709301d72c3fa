// Pre-listen on the silent output, as the listener of each output hears it: it plays the window
// it was given and ends there, a stop or an output turned off ends it at once, it is never one
// of the devices (their levels, modes, end listener and next file take no notice of it), the
// devices play on through it without a gap or a change of level, and each output's volume is
// its own.
#include "SilentEar.h"
#include "TestAudio.h"

#include "core/TrackEntry.h"

#include <QTest>

#include <cmath>
#include <optional>

using namespace tunegrid;

namespace {

const QString kAlias = QStringLiteral("mp3play");
constexpr int kRate = 48000; // the output's fixed format
constexpr int kDeadlineMs = 20000;
constexpr double kAmplitude = 0.5;
// The level of a sine of that peak.
const double kSineDb = 20 * std::log10(kAmplitude / std::sqrt(2.0));

double msOf(std::size_t frames) {
    return double(frames) * 1000.0 / kRate;
}

// One engine on the silent output, its devices and its pre-listen heard apart.
struct TwoEars {
    TwoEars() {
        GstEngineOptions options;
        options.onHeard = [this](bool starts, const float* s, std::size_t n) {
            room.heard(starts, s, n);
        };
        options.onPreListenHeard = [this](bool starts, const float* s, std::size_t n) {
            phones.heard(starts, s, n);
        };
        engine = createGstMediaEngine(std::move(options));
        engine->setEndListener([this] { ++ends; });
        // Ignored by the silent output, which plays it all the same; empty would turn it off.
        engine->setPreListenOutput(QStringLiteral("phones"));
    }
    bool open(const QString& path) {
        return engine->open(kAlias, blankFreePath(path), path) == MediaOk &&
               engine->play(kAlias) == MediaOk;
    }
    int preListen(const QString& path, const TrackTrim& window = {}) {
        return engine->preListen(blankFreePath(path), path, window);
    }
    bool ended() { return engine->mode(kAlias) == MediaMode::Stopped; }
    // Waits for pre-listen to end by itself; the latest time it told meanwhile.
    std::optional<qint64> lastPositionUntilTheEnd() {
        std::optional<qint64> last;
        QElapsedTimer waited;
        waited.start();
        while (const auto now = engine->preListenPositionMs()) {
            last = now;
            if (waited.elapsed() > kDeadlineMs)
                return std::nullopt;
            QTest::qWait(5);
        }
        return last;
    }
    // Waits until nothing more reaches the ear for a while.
    static std::size_t settled(Ear& ear) {
        std::size_t before = ear.frames();
        for (;;) {
            QTest::qWait(300);
            const std::size_t now = ear.frames();
            if (now == before)
                return now;
            before = now;
        }
    }

    Ear room;
    Ear phones;
    std::unique_ptr<MediaEngine> engine;
    int ends = 0;
};

} // namespace

class TestGstPreListen : public QObject {
    Q_OBJECT

private:
    ToneFiles tones_{kAmplitude};

private Q_SLOTS:
    void initTestCase() { QVERIFY(tones_.valid()); }

    // What sounds is the window, whole; its time counts from the window's start, runs to its
    // end, and is gone once it ran out. The devices hear none of it.
    void playsItsWindow_data() {
        QTest::addColumn<std::optional<qint64>>("startMs");
        QTest::addColumn<std::optional<qint64>>("endMs");
        QTest::addColumn<int>("heardMs");
        const std::optional<qint64> none;
        QTest::newRow("the whole file") << none << none << 3000;
        QTest::newRow("from a start point") << std::optional<qint64>(1000) << none << 2000;
        QTest::newRow("from the file's start to an end point")
            << none << std::optional<qint64>(1200) << 1200;
        QTest::newRow("between two points")
            << std::optional<qint64>(500) << std::optional<qint64>(1700) << 1200;
    }
    void playsItsWindow() {
        QFETCH(std::optional<qint64>, startMs);
        QFETCH(std::optional<qint64>, endMs);
        QFETCH(int, heardMs);
        const QString path = tones_.tone(QStringLiteral("check.wav"), 3, 1000);
        QVERIFY(!path.isEmpty());
        TwoEars t;
        QCOMPARE(t.preListen(path, TrackTrim{startMs, endMs}), int(MediaOk));
        QVERIFY2(t.engine->preListenPositionMs(), "no time while it starts");
        const std::optional<qint64> last = t.lastPositionUntilTheEnd();
        QVERIFY2(last, "it never ended");
        QVERIFY2(*last <= heardMs && *last >= heardMs - 300, qPrintable(QString::number(*last)));
        TwoEars::settled(t.phones);
        const auto [first, end] = soundingSpan(t.phones.left());
        QVERIFY2(std::abs(msOf(end - first) - heardMs) <= 30,
                 qPrintable(QString::number(msOf(end - first))));
        QCOMPARE(t.room.frames(), std::size_t(0));
        QCOMPARE(t.ends, 0);
    }

    // A stop, or its output turned off, ends it at once; turned off, it starts no more until an
    // output is given again.
    void endsAtOnce_data() {
        QTest::addColumn<bool>("turnedOff");
        QTest::newRow("stopped") << false;
        QTest::newRow("its output turned off") << true;
    }
    void endsAtOnce() {
        QFETCH(bool, turnedOff);
        const QString path = tones_.tone(QStringLiteral("check.wav"), 3, 1000);
        QVERIFY(!path.isEmpty());
        TwoEars t;
        QCOMPARE(t.preListen(path), int(MediaOk));
        QTRY_VERIFY_WITH_TIMEOUT(t.phones.frames() > std::size_t(kRate) / 4, kDeadlineMs);
        if (turnedOff)
            t.engine->setPreListenOutput(QString());
        else
            t.engine->stopPreListen();
        QVERIFY(!t.engine->preListenPositionMs());
        const std::size_t heard = TwoEars::settled(t.phones);
        QVERIFY2(msOf(heard) < 2000, qPrintable(QString::number(msOf(heard))));
        if (turnedOff) {
            QCOMPARE(t.preListen(path), int(MediaNoDevice));
            QVERIFY(!t.engine->preListenPositionMs());
            t.engine->setPreListenOutput(QStringLiteral("phones"));
        }
        QCOMPARE(t.preListen(path), int(MediaOk));
        QTRY_VERIFY_WITH_TIMEOUT(t.phones.frames() > heard + kRate / 4, kDeadlineMs);
    }

    // Files it cannot play are refused as an open refuses them.
    void refusesWhatCannotPlay() {
        TwoEars t;
        const QString missing = tones_.path(QStringLiteral("missing.wav"));
        QCOMPARE(t.preListen(missing), int(MediaFileNotFound));
        QVERIFY(!t.engine->preListenPositionMs());
    }

    // While it sounds the devices show nothing of it, and at its end it takes no file named to
    // follow the devices' track (that one then opens whole on a device) nor tells their end
    // listener.
    void isNoDevice() {
        const QString check = tones_.tone(QStringLiteral("check.wav"), 3, 1000);
        const QString next = tones_.tone(QStringLiteral("next.wav"), 1, 440);
        QVERIFY(!check.isEmpty() && !next.isEmpty());
        TwoEars t;
        t.engine->prepareNext(blankFreePath(next));
        QCOMPARE(t.preListen(check, TrackTrim{std::nullopt, 600}), int(MediaOk));
        QTRY_VERIFY_WITH_TIMEOUT(t.phones.frames() > std::size_t(kRate) / 4, kDeadlineMs);
        QVERIFY(!t.engine->levels());
        QVERIFY(!t.engine->mode(kAlias));
        QCOMPARE(t.engine->deviceId(kAlias), 0);
        QVERIFY(t.lastPositionUntilTheEnd());
        const auto [first, end] = soundingSpan(t.phones.left());
        QCOMPARE(TwoEars::settled(t.phones), t.phones.frames());
        QVERIFY2(std::abs(msOf(end - first) - 600) <= 30,
                 qPrintable(QString::number(msOf(end - first))));
        QCOMPARE(t.ends, 0);
        QCOMPARE(t.room.frames(), std::size_t(0));

        QVERIFY(t.open(next));
        QTRY_VERIFY_WITH_TIMEOUT(t.ended(), kDeadlineMs);
        const auto [roomFirst, roomEnd] = soundingSpan(t.room.left());
        QVERIFY2(std::abs(msOf(roomEnd - roomFirst) - 1000) <= 30,
                 qPrintable(QString::number(msOf(roomEnd - roomFirst))));
    }

    // A track handed over without a gap meets pre-listen starting and stopping meanwhile: the
    // room hears both tracks end to end at their level throughout.
    void devicesPlayOnThroughIt() {
        const QString a = tones_.tone(QStringLiteral("a.wav"), 1.5, 400);
        const QString b = tones_.tone(QStringLiteral("b.wav"), 1.5, 700);
        const QString check = tones_.tone(QStringLiteral("check.wav"), 3, 1000);
        QVERIFY(!a.isEmpty() && !b.isEmpty() && !check.isEmpty());
        TwoEars t;
        QVERIFY(t.open(a));
        t.engine->prepareNext(blankFreePath(b));
        QTRY_VERIFY_WITH_TIMEOUT(t.room.frames() > std::size_t(kRate) / 5, kDeadlineMs);
        QCOMPARE(t.preListen(check), int(MediaOk));
        QTRY_VERIFY_WITH_TIMEOUT(t.phones.frames() > std::size_t(kRate) / 5, kDeadlineMs);
        t.engine->stopPreListen();
        QCOMPARE(t.preListen(check, TrackTrim{500, std::nullopt}), int(MediaOk));
        QTRY_VERIFY_WITH_TIMEOUT(t.ended(), kDeadlineMs);
        QCOMPARE(t.engine->closeAll(), int(MediaOk));
        QVERIFY(t.open(b));
        t.engine->prepareNext(QString());
        QTRY_VERIFY_WITH_TIMEOUT(t.ended(), kDeadlineMs);
        t.engine->stopPreListen();

        const std::vector<float> left = t.room.left();
        const auto [first, end] = soundingSpan(left);
        QVERIFY2(std::abs(msOf(end - first) - 3000) <= 30,
                 qPrintable(QString::number(msOf(end - first))));
        constexpr std::size_t kStretch = kRate / 100;
        for (std::size_t at = first; at + kStretch <= end; at += kStretch) {
            const double db = levelDb(left, at, at + kStretch);
            QVERIFY2(std::abs(db - kSineDb) < 0.5,
                     qPrintable(QStringLiteral("%1 dB at %2 ms").arg(db).arg(msOf(at - first))));
        }
        QVERIFY(t.phones.frames() > 0);
    }

    // Each output's volume is its own; the pre-listened file's loudness gain applies to it as to
    // any track.
    void volumesAreApart_data() {
        QTest::addColumn<double>("roomGain");
        QTest::addColumn<double>("phonesGain");
        QTest::addColumn<double>("fileGainDb");
        QTest::newRow("the room turned down") << 0.5 << 1.0 << 0.0;
        QTest::newRow("the phones turned down") << 1.0 << 0.5 << 0.0;
        QTest::newRow("both, apart") << 0.25 << 0.7 << 0.0;
        QTest::newRow("the file's gain") << 1.0 << 1.0 << -6.0;
    }
    void volumesAreApart() {
        QFETCH(double, roomGain);
        QFETCH(double, phonesGain);
        QFETCH(double, fileGainDb);
        const QString music = tones_.tone(QStringLiteral("music.wav"), 3, 400);
        const QString check = tones_.tone(QStringLiteral("check.wav"), 3, 1000);
        QVERIFY(!music.isEmpty() && !check.isEmpty());
        TwoEars t;
        t.engine->setVolume(roomGain);
        t.engine->setPreListenVolume(phonesGain);
        t.engine->setTrackGain(blankFreePath(check), TrackGain{fileGainDb, -18});
        QVERIFY(t.open(music));
        QCOMPARE(t.preListen(check), int(MediaOk));
        QTRY_VERIFY_WITH_TIMEOUT(t.room.frames() > std::size_t(kRate) * 2 &&
                                     t.phones.frames() > std::size_t(kRate) * 2,
                                 kDeadlineMs);
        // Away from the edges: a second from half a second in.
        const auto middle = [](Ear& ear) {
            const std::vector<float> left = ear.left();
            const std::size_t first = soundingSpan(left).first + kRate / 2;
            return levelDb(left, first, first + kRate);
        };
        const double roomDb = middle(t.room);
        const double phonesDb = middle(t.phones);
        const double roomWanted = kSineDb + 20 * std::log10(roomGain);
        const double phonesWanted = kSineDb + 20 * std::log10(phonesGain) + fileGainDb;
        QVERIFY2(std::abs(roomDb - roomWanted) < 0.5,
                 qPrintable(QStringLiteral("room %1 dB").arg(roomDb)));
        QVERIFY2(std::abs(phonesDb - phonesWanted) < 0.5,
                 qPrintable(QStringLiteral("phones %1 dB").arg(phonesDb)));
        t.engine->stopPreListen();
    }
};

QTEST_GUILESS_MAIN(TestGstPreListen)
#include "tst_gstprelisten.moc"
