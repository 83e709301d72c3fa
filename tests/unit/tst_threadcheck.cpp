/*
 * Checks that a ThreadCheck reports any call made from a thread other than the one that built it,
 * and that each Settings routine carries such a check. init installs record as the violation
 * handler, so a report is stored instead of stopping the test, and empties the shared list. Each
 * test then calls from this thread or a spawned one and drains the list with takeSeen to compare
 * the count, routine, owner and file. cleanup confirms that record was still the handler. Rows
 * that expect a report are skipped when NDEBUG is defined.
 */
#include "core/Settings.h"
#include "core/ThreadCheck.h"

#include "TempSettings.h"

#include <QRegularExpression>
#include <QTest>

#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

using namespace tunegrid;

namespace {

// Text of one report, turned into QStrings as it arrives so it can be compared after the
// ThreadViolation is gone.
struct Seen {
    QString routine;
    QString owner;
    QString file;
};

// Guards seen: record may run on a spawned thread, and the test thread reads the list afterwards.
std::mutex seenMutex;
std::vector<Seen> seen;

// Returns, so that the routine goes on as it would in a release build.
void record(const ThreadViolation& v) {
    std::lock_guard lock(seenMutex);
    seen.push_back(
        {QString::fromUtf8(v.routine), QString::fromUtf8(v.owner), QString::fromUtf8(v.file)});
}

// Swaps the list for an empty one under the lock, so each call returns only what was reported
// since the last call; init uses it to drop leftovers from an earlier test.
std::vector<Seen> takeSeen() {
    std::lock_guard lock(seenMutex);
    return std::exchange(seen, {});
}

// GCC names the routine with its class and arguments, older clang by its bare name.
bool namesRoutine(const QString& told, const QString& name) {
    // Matches name as a whole word followed by an opening parenthesis or the end of the text, so
    // both spellings pass but a longer name ending in it does not. The name goes into the pattern
    // unescaped, so it must be a plain identifier.
    return told.contains(QRegularExpression(QStringLiteral("\\b%1(\\(|$)").arg(name)));
}

void routineThatChecks(const ThreadCheck& check) {
    check.check();
}

// Joins before returning, so work may capture locals by reference, and its effects are visible
// once this returns.
template <typename F> void onAnotherThread(F&& work) {
    std::thread other(std::forward<F>(work));
    other.join();
}

constexpr bool kChecksCompiled =
#ifdef NDEBUG
    false;
#else
    true;
#endif

using SettingsCall = void (*)(const Settings&);

} // namespace

Q_DECLARE_METATYPE(SettingsCall)

class TestThreadCheck : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() {
        takeSeen();
        setThreadViolationHandler(record);
    }
    // The handler handed back is the one being replaced, and it must still be record.
    void cleanup() { QVERIFY(setThreadViolationHandler(nullptr) == &record); }

    void check_data() {
        QTest::addColumn<bool>("madeHere");
        QTest::addColumn<bool>("calledHere");
        QTest::newRow("made and called on this thread") << true << true;
        QTest::newRow("made here, called from another thread") << true << false;
        QTest::newRow("made on another thread, called here") << false << true;
        QTest::newRow("made and called on the same other thread") << false << false;
    }
    // Whatever thread made the check is the one it belongs to; any other is told, with the
    // routine, the owner's name and the place of the check.
    void check() {
        QFETCH(bool, madeHere);
        QFETCH(bool, calledHere);
        // A check made and called on the same spawned thread counts as a call from its owner.
        const bool wrongThread = madeHere != calledHere;
        if (wrongThread && !kChecksCompiled)
            QSKIP("a release build compiles the check to nothing");

        // Held in an optional so it can be built on whichever thread the row picks; the spawned
        // thread is joined before the check is used here.
        std::optional<ThreadCheck> check;
        bool onOwner = false;
        const auto call = [&] {
            onOwner = check->onOwnerThread();
            routineThatChecks(*check);
        };
        if (madeHere)
            check.emplace("the test's thread");
        else
            onAnotherThread([&] {
                check.emplace("the test's thread");
                if (!calledHere)
                    call();
            });
        if (madeHere && !calledHere)
            onAnotherThread(call);
        else if (calledHere)
            call();

        QCOMPARE(onOwner, !wrongThread);
        const std::vector<Seen> violations = takeSeen();
        QCOMPARE(violations.size(), size_t(wrongThread ? 1 : 0));
        if (wrongThread) {
            // The report names the function that called check(), not check itself, and gives the
            // file of that call.
            QVERIFY2(namesRoutine(violations[0].routine, QStringLiteral("routineThatChecks")),
                     qPrintable(violations[0].routine));
            QCOMPARE(violations[0].owner, QStringLiteral("the test's thread"));
            QVERIFY2(violations[0].file.endsWith(QLatin1StringView("tst_threadcheck.cpp")),
                     qPrintable(violations[0].file));
        }
    }

    // Each row wraps one Settings routine in a captureless lambda, turned into a plain function
    // pointer so it fits in a column; the string is the name the report must give.
    void settingsRoutines_data() {
        QTest::addColumn<SettingsCall>("call");
        QTest::addColumn<QString>("routine");
        QTest::newRow("ReadGridOptions") << SettingsCall([](const Settings& s) {
            GridState grid;
            s.ReadGridOptions(grid);
        }) << "ReadGridOptions";
        QTest::newRow("ReadTrackTable") << SettingsCall([](const Settings& s) {
            TrackList tracks;
            s.ReadTrackTable(tracks);
        }) << "ReadTrackTable";
        QTest::newRow("ReadPlaybackOptions") << SettingsCall([](const Settings& s) {
            PlaybackOptions options;
            s.ReadPlaybackOptions(options);
        }) << "ReadPlaybackOptions";
        QTest::newRow("ReadPlacement") << SettingsCall([](const Settings& s) {
            Placement placement;
            s.ReadPlacement(placement);
        }) << "ReadPlacement";
        QTest::newRow("SaveSettings")
            << SettingsCall([](const Settings& s) { s.SaveSettings(Model{}, Placement{}); })
            << "SaveSettings";
        QTest::newRow("WriteTrackEntry") << SettingsCall([](const Settings& s) {
            s.WriteTrackEntry(TrackList{TrackEntry{}}, 0);
        }) << "WriteTrackEntry";
        QTest::newRow("WriteTrackEntries") << SettingsCall([](const Settings& s) {
            s.WriteTrackEntries(TrackList{TrackEntry{}}, {0});
        }) << "WriteTrackEntries";
        QTest::newRow("WriteTrackEntriesInBackground") << SettingsCall([](const Settings& s) {
            s.WriteTrackEntriesInBackground(TrackList{TrackEntry{}}, {0});
        }) << "WriteTrackEntriesInBackground";
        QTest::newRow("waitForBackgroundWrites")
            << SettingsCall([](const Settings& s) { s.waitForBackgroundWrites(); })
            << "waitForBackgroundWrites";
    }
    // The settings belong to the thread that made them: the order of the background writes
    // against the other reads and writes holds only for one asker.
    void settingsRoutines() {
        QFETCH(SettingsCall, call);
        QFETCH(QString, routine);
        TempSettings ini;
        const Settings settings(ini.path());

        // On the owning thread no report may come. Waiting for the background writes first lets
        // any report they make land before the count.
        call(settings);
        settings.waitForBackgroundWrites();
        QCOMPARE(takeSeen().size(), size_t(0));

        if (!kChecksCompiled)
            QSKIP("a release build compiles the check to nothing");
        // The same call from a spawned thread; the wait that follows runs back on the owning
        // thread, so it adds no report of its own.
        onAnotherThread([&] { call(settings); });
        settings.waitForBackgroundWrites();
        const std::vector<Seen> violations = takeSeen();
        // The routine is named first; the ones it goes through may be named after it.
        QVERIFY(!violations.empty());
        QVERIFY2(namesRoutine(violations[0].routine, routine), qPrintable(violations[0].routine));
        QVERIFY2(violations[0].file.endsWith(QLatin1StringView("core/Settings.cpp")),
                 qPrintable(violations[0].file));
        // The settings, built on this thread, give their check this owner name.
        QCOMPARE(violations[0].owner, QStringLiteral("the GUI thread"));
    }
};

QTEST_GUILESS_MAIN(TestThreadCheck)
#include "tst_threadcheck.moc"
