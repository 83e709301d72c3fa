// How tracks leave and meet, as the listener hears them at the silent output: a stop's fade
// falls evenly to silence over its length, a pause and its resume fade instead of clicking, a
// trimmed track sounds from its start point to its end point, and a queued track overlaps the
// end of the one before by the overlap asked for, with the summed level held.
#include "SilentEar.h"
#include "TestAudio.h"

#include "core/TrackEntry.h"

#include <QTest>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

using namespace tunegrid;

namespace {

const QString kAlias = QStringLiteral("mp3play");
constexpr int kRate = 48000;                  // the output's fixed format
constexpr std::size_t kStretch = kRate / 100; // 10 ms
constexpr int kDeadlineMs = 20000;
constexpr double kAmplitude = 0.5;

// The level of each 10 ms stretch, in dB against full scale (-200 for digital silence).
std::vector<double> stretchLevels(const std::vector<float>& s) {
    std::vector<double> levels;
    for (std::size_t at = 0; at + kStretch <= s.size(); at += kStretch) {
        double sum = 0;
        for (std::size_t i = at; i < at + kStretch; ++i)
            sum += double(s[i]) * s[i];
        levels.push_back(sum > 0 ? 10 * std::log10(sum / kStretch) : -200);
    }
    return levels;
}

// The amplitude of the sine of `hz` in the 10 ms stretch at `at` (Goertzel). Tones of whole
// hundreds of hertz fill a stretch with whole cycles, so that one does not leak into another's.
double toneAmplitude(const std::vector<float>& s, std::size_t at, double hz) {
    const double w = 2 * std::numbers::pi * hz / kRate;
    const double k = 2 * std::cos(w);
    double s1 = 0;
    double s2 = 0;
    for (std::size_t i = at; i < at + kStretch; ++i) {
        const double s0 = s[i] + k * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    const double power = s1 * s1 + s2 * s2 - k * s1 * s2;
    return 2 * std::sqrt(std::max(power, 0.0)) / double(kStretch);
}

double msOf(std::size_t frames) {
    return double(frames) * 1000.0 / kRate;
}

} // namespace

class TestEdges : public QObject {
    Q_OBJECT

private:
    ToneFiles tones_{kAmplitude};

private Q_SLOTS:
    void initTestCase() { QVERIFY(tones_.valid()); }

    // The level falls in even steps from where the fade begins to silence at its length, and
    // the fade is reported heard once it has sounded through.
    void aStopFadesEvenlyToSilence_data() {
        QTest::addColumn<int>("fadeMs");
        QTest::newRow("the usual fade") << 800;
        QTest::newRow("a short fade") << 400;
    }
    void aStopFadesEvenlyToSilence() {
        QFETCH(int, fadeMs);
        const QString path = tones_.tone(QStringLiteral("long.wav"), 6, 440);
        QVERIFY(!path.isEmpty());
        Listened l;
        QVERIFY(l.open(path));
        QTRY_VERIFY_WITH_TIMEOUT(l.ear.frames() > std::size_t(kRate), kDeadlineMs);
        QCOMPARE(l.engine->fadeOut(kAlias, fadeMs), int(MediaOk));
        QTRY_VERIFY_WITH_TIMEOUT(l.engine->fadeHeard(kAlias), kDeadlineMs);
        QCOMPARE(l.engine->mode(kAlias), std::optional(MediaMode::Playing));
        l.engine->stop(kAlias);

        const std::vector<double> levels = stretchLevels(l.ear.left());
        QVERIFY(levels.size() > 60);
        const double full = levels[50];
        std::size_t fall = 50;
        while (fall < levels.size() && levels[fall] > full - 0.3)
            ++fall;
        std::size_t silent = fall;
        while (silent < levels.size() && levels[silent] > -150)
            ++silent;
        QVERIFY2(silent < levels.size(), "the fade never reached silence before the stop");
        const double heardMs = double(silent - fall) * 10;
        QVERIFY2(std::abs(heardMs - fadeMs) <= 20, qPrintable(QString::number(heardMs)));
        double steepest = 0;
        for (std::size_t i = fall; i + 1 < silent; ++i)
            if (levels[i + 1] > -60)
                steepest = std::max(steepest, levels[i] - levels[i + 1]);
        QVERIFY2(steepest <= 3, qPrintable(QString::number(steepest)));
        // Nothing after the silence.
        for (std::size_t i = silent; i < levels.size(); ++i)
            QVERIFY(levels[i] < -150);
    }

    // A pause fades down before the output holds, and the resume fades up from silence: neither
    // starts or ends at a loud sample.
    void aPauseAndItsResumeFade() {
        const QString path = tones_.tone(QStringLiteral("long.wav"), 6, 440);
        QVERIFY(!path.isEmpty());
        Listened l;
        QVERIFY(l.open(path));
        QTRY_VERIFY_WITH_TIMEOUT(l.ear.frames() > std::size_t(kRate), kDeadlineMs);
        QCOMPARE(l.engine->pause(kAlias), int(MediaOk));
        QCOMPARE(l.engine->mode(kAlias), std::optional(MediaMode::Paused));
        // Held: what was heard stops growing.
        std::size_t heard = 0;
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                const std::size_t before = l.ear.frames();
                QTest::qWait(300);
                heard = l.ear.frames();
                return heard == before;
            }(),
            kDeadlineMs);
        QCOMPARE(l.engine->resume(kAlias), int(MediaOk));
        QTRY_VERIFY_WITH_TIMEOUT(l.ear.frames() > heard + std::size_t(kRate) / 2, kDeadlineMs);
        l.engine->stop(kAlias);

        const std::vector<float> left = l.ear.left();
        const std::vector<double> levels = stretchLevels(left);
        const double full = levels[50];
        const std::size_t pausedAt = heard / kStretch;
        QVERIFY(pausedAt > 20);
        QVERIFY2(levels[pausedAt - 1] < full - 40,
                 qPrintable(QString::number(levels[pausedAt - 1])));
        std::size_t fall = pausedAt - 1;
        while (fall > 0 && levels[fall - 1] < full - 0.3)
            --fall;
        const double fallMs = double(pausedAt - fall) * 10;
        QVERIFY2(fallMs >= 80, qPrintable(QString::number(fallMs)));
        QVERIFY2(levels[pausedAt] < full - 20, qPrintable(QString::number(levels[pausedAt])));
        QVERIFY(levels[pausedAt + 15] > full - 1);
    }

    // A trimmed track sounds from its start point, at once, to its end point; its length and
    // time count the trimmed part only.
    void aTrimmedTrackSoundsFromItsStartToItsEnd_data() {
        QTest::addColumn<int>("startMs");
        QTest::addColumn<int>("endMs");
        QTest::newRow("both points") << 500 << 1500;
        QTest::newRow("end only") << -1 << 1200;
        QTest::newRow("start only") << 800 << -1;
    }
    void aTrimmedTrackSoundsFromItsStartToItsEnd() {
        QFETCH(int, startMs);
        QFETCH(int, endMs);
        const QString path = tones_.tone(QStringLiteral("two.wav"), 2, 440);
        QVERIFY(!path.isEmpty());
        Listened l;
        TrackTrim trim;
        if (startMs >= 0)
            trim.startMs = startMs;
        if (endMs >= 0)
            trim.endMs = endMs;
        l.engine->setTrim(blankFreePath(path), trim);
        QVERIFY(l.open(path));
        // Where the file ends as heard untrimmed.
        double fileMs = 0;
        {
            Listened whole;
            QVERIFY(whole.open(path));
            QTRY_VERIFY_WITH_TIMEOUT(whole.ended(), kDeadlineMs);
            const std::vector<float> heard = whole.ear.left();
            fileMs = msOf(soundingSpan(heard).second - soundingSpan(heard).first);
            QVERIFY2(fileMs > 1900, qPrintable(QString::number(fileMs)));
        }
        const double expected = (endMs >= 0 ? endMs : fileMs) - qMax(startMs, 0);
        QTRY_VERIFY_WITH_TIMEOUT(l.engine->lengthMs(kAlias).value_or(-1) > 0, kDeadlineMs);
        const qint64 told = *l.engine->lengthMs(kAlias);
        QTRY_VERIFY_WITH_TIMEOUT(l.ended(), kDeadlineMs);
        // Run out, the time played is the trimmed length.
        QCOMPARE(l.engine->positionMs(kAlias), l.engine->lengthMs(kAlias));

        const std::vector<float> left = l.ear.left();
        const auto [first, last] = soundingSpan(left);
        QVERIFY2(first < kStretch, qPrintable(QString::number(msOf(first))));
        const double heardMs = msOf(last - first);
        QVERIFY2(std::abs(heardMs - expected) <= 5, qPrintable(QString::number(heardMs)));
        QVERIFY2(std::abs(double(told) - heardMs) <= 20, qPrintable(QString::number(told)));
    }

    // Two queued tracks overlap by the overlap asked for, the summed level held through it; a
    // track shorter than twice the overlap plays whole, followed without a gap.
    void aQueuedTrackOverlapsTheEndOfTheOneBefore_data() {
        QTest::addColumn<double>("firstSeconds");
        QTest::addColumn<double>("secondSeconds");
        QTest::addColumn<int>("segueMs");
        QTest::addColumn<int>("overlapMs");
        QTest::newRow("both long enough") << 6.0 << 3.0 << 1000 << 1000;
        QTest::newRow("the first too short") << 1.5 << 3.0 << 1000 << 0;
        QTest::newRow("the second too short") << 6.0 << 1.5 << 1000 << 0;
        QTest::newRow("no overlap asked") << 6.0 << 3.0 << 0 << 0;
    }
    void aQueuedTrackOverlapsTheEndOfTheOneBefore() {
        QFETCH(double, firstSeconds);
        QFETCH(double, secondSeconds);
        QFETCH(int, segueMs);
        QFETCH(int, overlapMs);
        const QString a =
            tones_.tone(QStringLiteral("a%1.wav").arg(firstSeconds), firstSeconds, 400);
        const QString b =
            tones_.tone(QStringLiteral("b%1.wav").arg(secondSeconds), secondSeconds, 700);
        QVERIFY(!a.isEmpty() && !b.isEmpty());
        Listened l;
        l.engine->setSegue(segueMs);
        QVERIFY(l.open(a));
        l.engine->prepareNext(blankFreePath(b));
        // As the queue does: the next track opens once the first reads as ended.
        QTRY_VERIFY_WITH_TIMEOUT(l.ended(), kDeadlineMs);
        QCOMPARE(l.engine->closeAll(), int(MediaOk));
        QVERIFY(l.open(b));
        l.engine->prepareNext(QString());
        QTRY_VERIFY_WITH_TIMEOUT(l.ended(), kDeadlineMs);

        const std::vector<float> left = l.ear.left();
        const auto [first, last] = soundingSpan(left);
        int both = 0;
        double lowest = 0;
        double highest = -200;
        for (std::size_t at = first; at + kStretch <= last; at += kStretch) {
            const double fromA = toneAmplitude(left, at, 400);
            const double fromB = toneAmplitude(left, at, 700);
            if (fromA > 0.01 && fromB > 0.01) {
                ++both;
                // Equal power: the two tones' powers add up to one tone's.
                const double db =
                    10 * std::log10((fromA * fromA + fromB * fromB) / (kAmplitude * kAmplitude));
                lowest = std::min(lowest, db);
                highest = std::max(highest, db);
            }
        }
        const int bothMs = both * 10;
        QVERIFY2(std::abs(bothMs - overlapMs) <= 30, qPrintable(QString::number(bothMs)));
        if (overlapMs > 0)
            QVERIFY2(lowest > -1.5 && highest < 1.5,
                     qPrintable(QStringLiteral("%1 to %2 dB").arg(lowest).arg(highest)));
        const double heardMs = msOf(last - first);
        const double expected = (firstSeconds + secondSeconds) * 1000 - overlapMs;
        QVERIFY2(std::abs(heardMs - expected) <= 30, qPrintable(QString::number(heardMs)));
    }

    // A stop's fade under way as an overlap begins goes on with the ending track's tail; the
    // track that starts fades in as usual and then plays at full level.
    void aFadeGoesOnWithTheTailOfAnOverlap() {
        const QString a = tones_.tone(QStringLiteral("a6.wav"), 6, 400);
        const QString b = tones_.tone(QStringLiteral("b3.wav"), 3, 700);
        QVERIFY(!a.isEmpty() && !b.isEmpty());
        Listened l;
        l.engine->setSegue(1000);
        QVERIFY(l.open(a));
        l.engine->prepareNext(blankFreePath(b));
        QTRY_VERIFY_WITH_TIMEOUT(l.ear.frames() > std::size_t(kRate) * 9 / 2, kDeadlineMs);
        QCOMPARE(l.engine->fadeOut(kAlias, 1500), int(MediaOk));
        QTRY_VERIFY_WITH_TIMEOUT(l.ended(), kDeadlineMs);
        QCOMPARE(l.engine->closeAll(), int(MediaOk));
        QVERIFY(l.open(b));
        l.engine->prepareNext(QString());
        QTRY_VERIFY_WITH_TIMEOUT(l.ended(), kDeadlineMs);

        const std::vector<float> left = l.ear.left();
        double before = 1;
        double risen = 0;
        bool fullAfter = false;
        for (std::size_t at = std::size_t(kRate) * 9 / 2; at + kStretch <= left.size();
             at += kStretch) {
            const double fromA = toneAmplitude(left, at, 400);
            if (fromA > 0.001)
                risen = std::max(risen, 20 * std::log10(fromA / before));
            before = std::max(fromA, 1e-6);
            fullAfter = fullAfter || toneAmplitude(left, at, 700) > kAmplitude * 0.95;
        }
        QVERIFY2(risen < 1, qPrintable(QString::number(risen)));
        QVERIFY(fullAfter);
    }
};

QTEST_GUILESS_MAIN(TestEdges)
#include "tst_edges.moc"
