// The warning before a track's end, without a widget: when it stands, and how it blinks by a
// clock the test sets.
#include "ui/grid/EndWarning.h"

#include <QTest>

using namespace tunegrid;

using OptionalMs = std::optional<qint64>;
// Registers std::optional<qint64> with Qt's meta-type system so that QTest::addColumn and QFETCH
// can carry it; in the rows an empty optional means the position or length is unknown.
Q_DECLARE_METATYPE(OptionalMs)

namespace {

// What happens at one moment of a blink's script.
enum class Event {
    Look,          // nothing: the clock alone moved
    Outside,       // the track is read, before its warning
    Inside,        // the track is read, within its warning
    InsidePaused,  // the same, paused
    OutsidePaused, // paused before its warning
    Reset,         // the track changed or stopped
};

// One moment of a blink script: blink() sets the clock to atMs, applies the event, then checks the
// shade, isActive and msToNextChange against what the step expects.
struct Step {
    qint64 atMs;
    Event event;
    WarningShade shade;
    int nextChangeMs; // -1: none by the clock alone
};
using Script = QList<Step>;

// A 200 s track with a 10 s warning, so the warning begins at 190000 without a segue; blink()
// reads it at 60000 to be outside that span and at 195000 to be inside it.
EndWarningInput trackAt(qint64 positionMs, bool paused) {
    EndWarningInput in;
    in.positionMs = positionMs;
    in.lengthMs = 200000;
    in.warnSeconds = 10;
    in.paused = paused;
    return in;
}

// Names a shade for the failure message in blink(); "?" covers a value outside the three listed
// cases.
const char* nameOf(WarningShade s) {
    switch (s) {
    case WarningShade::None:
        return "none";
    case WarningShade::Lit:
        return "lit";
    case WarningShade::Unlit:
        return "unlit";
    }
    return "?";
}

} // namespace

// Registered so that a whole QList<Step> can be passed as one data column and fetched per row.
Q_DECLARE_METATYPE(Script)

class TestEndWarning : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void window_data() {
        QTest::addColumn<OptionalMs>("position");
        QTest::addColumn<OptionalMs>("length");
        QTest::addColumn<int>("warnSeconds");
        QTest::addColumn<int>("segueMs");
        QTest::addColumn<bool>("nextQueued");
        QTest::addColumn<bool>("warned");
        const OptionalMs none;
        const OptionalMs len(200000);
        // Without a segue the last ten seconds are 190000 up to the end.
        QTest::newRow("well before") << OptionalMs(60000) << len << 10 << 0 << false << false;
        QTest::newRow("a millisecond before")
            << OptionalMs(189999) << len << 10 << 0 << false << false;
        // The span is half-open: 190000 is warned, 189999 is not, 199999 is warned, and 200000 is
        // not.
        QTest::newRow("at its start") << OptionalMs(190000) << len << 10 << 0 << false << true;
        QTest::newRow("inside") << OptionalMs(195000) << len << 10 << 0 << false << true;
        QTest::newRow("the last millisecond")
            << OptionalMs(199999) << len << 10 << 0 << false << true;
        QTest::newRow("at the end") << OptionalMs(200000) << len << 10 << 0 << false << false;
        QTest::newRow("past the end") << OptionalMs(201000) << len << 10 << 0 << false << false;
        QTest::newRow("a queued track without a segue")
            << OptionalMs(190000) << len << 10 << 0 << true << true;
        // A segue of 3 s with a track queued: the track sounds alone until 197000.
        QTest::newRow("segue: before the moved start")
            << OptionalMs(186999) << len << 10 << 3000 << true << false;
        // With a 3000 ms segue and a track queued, the point to warn for moves to 200000 - 3000 =
        // 197000, so the warning starts at 197000 - 10000 = 187000.
        QTest::newRow("segue: at the moved start")
            << OptionalMs(187000) << len << 10 << 3000 << true << true;
        QTest::newRow("segue: the last millisecond alone")
            << OptionalMs(196999) << len << 10 << 3000 << true << true;
        QTest::newRow("segue: the next one has started")
            << OptionalMs(197000) << len << 10 << 3000 << true << false;
        // Nothing queued: nothing segues in, and the track plays to its end alone.
        QTest::newRow("segue, nothing queued: not yet")
            << OptionalMs(187000) << len << 10 << 3000 << false << false;
        // With no queue the segue is ignored and the span stays 190000 up to 200000, so 198000 is
        // warned while 187000 in the previous row is not.
        QTest::newRow("segue, nothing queued: the end is the point")
            << OptionalMs(198000) << len << 10 << 3000 << false << true;
        // Shorter than twice the overlap: it has none, as the engine leaves it out.
        QTest::newRow("short track: no overlap")
            << OptionalMs(4000) << OptionalMs(5999) << 10 << 3000 << true << true;
        // 6000 is not shorter than 2 × 3000, so the overlap stays and the end moves to 3000;
        // position 3000 sits at that end, which is outside the half-open span.
        QTest::newRow("exactly twice the overlap keeps it")
            << OptionalMs(3000) << OptionalMs(6000) << 10 << 3000 << true << false;
        // 5000 - 10000 is before the track begins, so the span starts at 0 and position 0 is
        // already warned.
        QTest::newRow("shorter than the warning: warned from its start")
            << OptionalMs(0) << OptionalMs(5000) << 10 << 0 << false << true;
        QTest::newRow("warning off") << OptionalMs(195000) << len << 0 << 0 << false << false;
        QTest::newRow("a negative warning is off")
            << OptionalMs(195000) << len << -5 << 0 << false << false;
        // A segue of -3000 acts like 0, so the span is 190000 up to 200000 and 198000 falls inside
        // it.
        QTest::newRow("a negative overlap is none")
            << OptionalMs(198000) << len << 10 << -3000 << true << true;
        QTest::newRow("unknown length") << OptionalMs(195000) << none << 10 << 0 << false << false;
        QTest::newRow("zero length") << OptionalMs(0) << OptionalMs(0) << 10 << 0 << false << false;
        QTest::newRow("unknown position") << none << len << 10 << 0 << false << false;
        // With a 10 s warning on a 5000 ms track, the span begins at 0, so -100 is read as 0 and
        // lands in the warning.
        QTest::newRow("a position before the start counts as the start")
            << OptionalMs(-100) << OptionalMs(5000) << 10 << 0 << false << true;
    }
    // Each row is checked once playing and once paused and must give the same answer, so whether
    // the warning stands depends on position, length, warning, segue and queue only.
    void window() {
        QFETCH(OptionalMs, position);
        QFETCH(OptionalMs, length);
        QFETCH(int, warnSeconds);
        QFETCH(int, segueMs);
        QFETCH(bool, nextQueued);
        QFETCH(bool, warned);
        EndWarningInput in;
        in.positionMs = position;
        in.lengthMs = length;
        in.warnSeconds = warnSeconds;
        in.segueMs = segueMs;
        in.nextQueued = nextQueued;
        QCOMPARE(isInWarning(in), warned);
        // Paused, the warning stands where it stood.
        in.paused = true;
        QCOMPARE(isInWarning(in), warned);
    }

    void blink_data() {
        QTest::addColumn<Script>("script");
        using E = Event;
        using S = WarningShade;
        QTest::newRow("before the warning nothing shows")
            << Script{{0, E::Outside, S::None, -1}, {300, E::Look, S::None, -1}};
        // The blink's phase starts from entry at 1040 in 250 ms halves: lit to 1290, unlit to
        // 1540, lit again; 2290 is 1250 ms in, the sixth half, so it is unlit.
        QTest::newRow("2 Hz, half lit, lit as it begins")
            << Script{{1000, E::Outside, S::None, -1}, {1040, E::Inside, S::Lit, 250},
                      {1289, E::Look, S::Lit, 1},      {1290, E::Look, S::Unlit, 250},
                      {1539, E::Look, S::Unlit, 1},    {1540, E::Look, S::Lit, 250},
                      {2290, E::Look, S::Unlit, 250}};
        // The phase stays tied to the first entry at 0: 200 is in the lit half 0 to 250, 400 in
        // the unlit half 250 to 500, and 600 in the lit half 500 to 750.
        QTest::newRow("reading the track again keeps the phase")
            << Script{{0, E::Inside, S::Lit, 250},
                      {200, E::Inside, S::Lit, 50},
                      {400, E::Inside, S::Unlit, 100},
                      {600, E::Inside, S::Lit, 150}};
        // 300 would fall in the unlit half 250 to 500, but paused it shows lit and reports no
        // change by the clock.
        QTest::newRow("paused: steady, lit even in a dark half")
            << Script{{0, E::Inside, S::Lit, 250},
                      {300, E::InsidePaused, S::Lit, -1},
                      {550, E::Look, S::Lit, -1},
                      {5000, E::InsidePaused, S::Lit, -1}};
        // Resuming at 1010 restarts the phase there, so it turns unlit at 1010 + 250 = 1260.
        QTest::newRow("resumed: the blink starts afresh, lit")
            << Script{{0, E::Inside, S::Lit, 250},
                      {300, E::InsidePaused, S::Lit, -1},
                      {1010, E::Inside, S::Lit, 250},
                      {1260, E::Look, S::Unlit, 250}};
        QTest::newRow("paused into the warning shows it steadily")
            << Script{{0, E::InsidePaused, S::Lit, -1}, {700, E::Look, S::Lit, -1}};
        QTest::newRow("paused before the warning shows nothing")
            << Script{{0, E::OutsidePaused, S::None, -1}};
        // After reset the step at 301 shows nothing, and entering again at 400 starts a fresh
        // phase, so it turns unlit at 650.
        QTest::newRow("a track change ends it; the next warning starts lit")
            << Script{{0, E::Inside, S::Lit, 250},
                      {300, E::Reset, S::None, -1},
                      {301, E::Look, S::None, -1},
                      {400, E::Inside, S::Lit, 250},
                      {650, E::Look, S::Unlit, 250}};
        // If the phase still ran from 0, 420 would fall in the unlit half 250 to 500; leaving at
        // 300 restarts it, so 420 is lit.
        QTest::newRow("left and entered again: lit anew") << Script{{0, E::Inside, S::Lit, 250},
                                                                    {300, E::Outside, S::None, -1},
                                                                    {420, E::Inside, S::Lit, 250}};
    }
    void blink() {
        QFETCH(Script, script);
        qint64 now = 0;
        // The clock lambda reads now by reference, so setting now at each step moves the time that
        // EndWarning sees without any real waiting.
        EndWarning warning([&now] { return now; });
        for (const Step& step : script) {
            now = step.atMs;
            switch (step.event) {
            case Event::Look:
                break;
            case Event::Outside:
            case Event::OutsidePaused:
                warning.update(trackAt(60000, step.event == Event::OutsidePaused));
                break;
            case Event::Inside:
            case Event::InsidePaused:
                warning.update(trackAt(195000, step.event == Event::InsidePaused));
                break;
            case Event::Reset:
                warning.reset();
                break;
            }
            const QByteArray at = QByteArray::number(step.atMs) + " ms";
            const QByteArray why =
                at + ": " + nameOf(warning.shade()) + ", not " + nameOf(step.shade);
            QVERIFY2(warning.shade() == step.shade, why.constData());
            QCOMPARE(warning.isActive(), step.shade != WarningShade::None);
            // An empty optional means no change will come from the clock alone; it is mapped to -1
            // to match the script's nextChangeMs.
            QCOMPARE(warning.msToNextChange().value_or(-1), step.nextChangeMs);
        }
    }
};

QTEST_GUILESS_MAIN(TestEndWarning)
#include "tst_endwarning.moc"
