// The amplifier's read-outs: the plate's time, the meters' needles, the knob's gain.
#include "playback/Volume.h"
#include "ui/grid/AmpReadouts.h"

#include <QTest>

#include <cmath>

using namespace tunegrid;

using OptionalMs = std::optional<qint64>;
// Declaring the optional as a metatype lets QTest::addColumn and QFETCH carry a position or length
// that may be unknown.
Q_DECLARE_METATYPE(OptionalMs)

class TestAmpReadouts : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void plate_data() {
        QTest::addColumn<bool>("playing");
        QTest::addColumn<OptionalMs>("position");
        QTest::addColumn<OptionalMs>("duration");
        QTest::addColumn<QString>("text");
        const OptionalMs none;
        QTest::newRow("nothing plays")
            << false << OptionalMs(5000) << OptionalMs(60000) << "Tunegrid";
        QTest::newRow("59 s at its start") << true << OptionalMs(0) << OptionalMs(59000) << "-0:59";
        // Remaining time rounds up to whole seconds: 500 ms left shows -0:01, and only exactly
        // nothing left shows -0:00.
        QTest::newRow("a part second left rounds up")
            << true << OptionalMs(58500) << OptionalMs(59000) << "-0:01";
        QTest::newRow("at its end") << true << OptionalMs(59000) << OptionalMs(59000) << "-0:00";
        // A position beyond the length still shows -0:00, never a negative remainder.
        QTest::newRow("position past the length")
            << true << OptionalMs(61000) << OptionalMs(59000) << "-0:00";
        QTest::newRow("minutes") << true << OptionalMs(1000) << OptionalMs(11 * 60000 + 1000)
                                 << "-11:00";
        QTest::newRow("one hour") << true << OptionalMs(0) << OptionalMs(3600000) << "-1:00:00";
        QTest::newRow("hours, minutes, seconds")
            << true << OptionalMs(0) << OptionalMs((2 * 3600 + 5 * 60 + 7) * 1000LL) << "-2:05:07";
        // With no length the plate counts up and truncates: 61.9 s shows 1:01, not 1:02.
        QTest::newRow("unknown length shows time played")
            << true << OptionalMs(61900) << none << "1:01";
        QTest::newRow("unknown length past an hour")
            << true << OptionalMs(3723000) << none << "1:02:03";
        // An unknown position reads as the start, so the full length is shown.
        QTest::newRow("position not yet known") << true << none << OptionalMs(59000) << "-0:59";
        QTest::newRow("nothing known") << true << none << none << "0:00";
    }
    void plate() {
        QFETCH(bool, playing);
        QFETCH(OptionalMs, position);
        QFETCH(OptionalMs, duration);
        QFETCH(QString, text);
        QCOMPARE(plateText(playing, position, duration), text);
    }

    void deflection_data() {
        QTest::addColumn<double>("db");
        QTest::addColumn<double>("deflection");
        QTest::newRow("silence") << -HUGE_VAL << 0.0;
        QTest::newRow("not a number") << double(NAN) << 0.0;
        QTest::newRow("below the scale") << -60.0 << 0.0;
        QTest::newRow("left end of the scale") << -38.0 << 0.0;
        QTest::newRow("right end of the scale") << -15.0 << 1.0;
        QTest::newRow("full scale pins it") << 0.0 << 1.0;
        // -18 lies between the scale's ends (-38 gives 0, -15 gives 1), and the expected value
        // works out to about 0.9 / 1.3125 ≈ 0.686.
        QTest::newRow("0 VU") << -18.0 << (1 - 0.1) / (std::pow(10, 0.15) - 0.1);
    }
    void deflection() {
        QFETCH(double, db);
        QFETCH(double, deflection);
        QVERIFY2(std::fabs(vuDeflection(db) - deflection) < 1e-9,
                 qPrintable(QString::number(vuDeflection(db))));
    }

    void needleBallistics_data() {
        QTest::addColumn<double>("from");
        QTest::addColumn<double>("to");
        QTest::newRow("rise") << 0.0 << 1.0;
        QTest::newRow("fall") << 1.0 << 0.0;
        QTest::newRow("part step") << 0.2 << 0.7;
    }
    // 99 % of a step in 300 ms, in steps of any size; well short of it at half the time.
    void needleBallistics() {
        QFETCH(double, from);
        QFETCH(double, to);
        for (const double stepMs : {10.0, 40.0, 100.0}) {
            VuNeedle n;
            // The test counts on a 1e9 ms step settling the needle on from, since reached below is
            // measured from that value.
            n.follow(from, 1e9);
            double elapsed = 0;
            double atHalf = from;
            // The epsilon stops a sum of 10.0 steps that lands a hair under 300 from adding a 31st
            // step; with 40 ms steps the loop ends at 320 ms.
            while (elapsed < VuNeedle::kRiseMs - 1e-9) {
                n.follow(to, stepMs);
                elapsed += stepMs;
                if (std::fabs(elapsed - 150) < stepMs / 2)
                    atHalf = n.value();
            }
            // Dividing by (to - from) makes a fall read like a rise: from 1 to 0, a value of 0.01
            // gives 0.99.
            const double reached = (n.value() - from) / (to - from);
            QVERIFY2(std::fabs(reached - 0.99) < 0.005, qPrintable(QString::number(reached)));
            if (stepMs <= 40)
                QVERIFY((atHalf - from) / (to - from) < 0.95);
        }
    }

    void needleRestsAfterSilence() {
        VuNeedle n;
        // A 1000 ms step at full scale leaves the needle off rest, so the later check tests
        // falling back rather than never moving.
        n.follow(1.0, 1000);
        QVERIFY(!n.atRest());
        for (int i = 0; i < 10; ++i)
            n.follow(0.0, 100);
        QVERIFY(n.atRest());
    }

    void knobGain_data() {
        QTest::addColumn<int>("percent");
        QTest::addColumn<double>("gain");
        QTest::newRow("silent") << 0 << 0.0;
        // 0.125 is 2^-3, and 20·log10(0.125) ≈ -18.06 dB.
        QTest::newRow("half is -18 dB") << 50 << 0.125;
        QTest::newRow("full") << 100 << 1.0;
        QTest::newRow("below the range") << -5 << 0.0;
        QTest::newRow("above the range") << 250 << 1.0;
    }
    void knobGain() {
        QFETCH(int, percent);
        QFETCH(double, gain);
        QCOMPARE(volumeGain(percent), gain);
    }
};

QTEST_GUILESS_MAIN(TestAmpReadouts)
#include "tst_ampreadouts.moc"
