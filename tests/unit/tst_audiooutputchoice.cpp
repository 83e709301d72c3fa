// When the sound outputs are tried again: at once while nothing is known, every few seconds
// while only the silent stand-in was found (soon and unasked just after a server came up),
// never again once a real output was, unless the sound server's sockets change: that calls for
// a look at once and moves the generation on, so that outputs opened before it are known as old.
#include "playback/AudioOutputChoice.h"

#include <QTest>

#include <utility>
#include <vector>

using namespace tunegrid;
using Kind = AudioOutputChoice::Kind;
using Looks = std::vector<std::pair<Kind, int>>; // what each look found, and when (s)

// What happens to the choice, in order: a whole look that found `found`; the server's socket
// appearing or going; a look beginning, and ending with `found` (a server change in between is
// one the look did not see).
struct Step {
    enum What { Look, ServerUp, ServerDown, LookBegins, LookEnds } what;
    Kind found = Kind::Unknown;
};
using Steps = std::vector<Step>;

Q_DECLARE_METATYPE(Kind)
Q_DECLARE_METATYPE(Steps)

namespace {
constexpr int kNever = -1;
constexpr int kAtOnce = -2;

SocketMarks socketMarks(bool present) {
    SocketMark mark;
    if (present) {
        mark.present = true;
        mark.inode = 42;
    }
    return {mark};
}

// Plays `steps` on `choice`, the looks a second apart from 10 s on, and calls `after` after each
// step; returns when the last look was.
template <typename After>
AudioOutputChoice::Clock::time_point replay(AudioOutputChoice& choice, const Steps& steps,
                                            After after) {
    const AudioOutputChoice::Clock::time_point zero{};
    AudioOutputChoice::Clock::time_point last{};
    std::uint64_t begun = 0;
    int at = 10;
    for (const Step& step : steps) {
        switch (step.what) {
        case Step::Look:
        case Step::LookEnds:
            last = zero + std::chrono::seconds(at++);
            choice.looked(step.found, last, step.what == Step::Look ? choice.lookStarts() : begun);
            break;
        case Step::ServerUp:
        case Step::ServerDown:
            choice.serverSeen(socketMarks(step.what == Step::ServerUp));
            break;
        case Step::LookBegins:
            begun = choice.lookStarts();
            break;
        }
        after();
    }
    return last;
}
} // namespace

class TestAudioOutputChoice : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void nextLook_data() {
        QTest::addColumn<Looks>("looks");
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<int>("nextAt"); // seconds, or kNever, or kAtOnce
        QTest::newRow("nothing known") << Looks{} << Kind::Unknown << kAtOnce;
        QTest::newRow("silent") << Looks{{Kind::Silent, 10}} << Kind::Silent << 13;
        QTest::newRow("silent twice")
            << Looks{{Kind::Silent, 10}, {Kind::Silent, 20}} << Kind::Silent << 23;
        QTest::newRow("a server came")
            << Looks{{Kind::Silent, 10}, {Kind::Automatic, 13}} << Kind::Automatic << kNever;
        QTest::newRow("a server at once")
            << Looks{{Kind::Automatic, 10}} << Kind::Automatic << kNever;
        QTest::newRow("a look that learnt nothing is no look")
            << Looks{{Kind::Silent, 10}, {Kind::Unknown, 12}} << Kind::Silent << 13;
    }
    void nextLook() {
        QFETCH(Looks, looks);
        QFETCH(Kind, kind);
        QFETCH(int, nextAt);
        using namespace std::chrono_literals;
        const AudioOutputChoice::Clock::time_point zero{};
        AudioOutputChoice choice(3s);
        for (const auto& [found, at] : looks)
            choice.looked(found, zero + std::chrono::seconds(at));
        QCOMPARE(choice.kind(), kind);
        const auto next = choice.nextLookAt();
        if (nextAt == kNever) {
            QVERIFY(!next);
        } else if (nextAt == kAtOnce) {
            QVERIFY(next);
            QVERIFY(*next <= AudioOutputChoice::Clock::now());
        } else {
            QVERIFY(next);
            QCOMPARE(*next, zero + std::chrono::seconds(nextAt));
        }
    }

    void serverChanges_data() {
        QTest::addColumn<Steps>("steps");
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<bool>("lookDue");
        QTest::addColumn<int>("generationsOn"); // since the first look
        using S = Step;
        const S silent{S::Look, Kind::Silent};
        const S automatic{S::Look, Kind::Automatic};
        const S up{S::ServerUp};
        const S down{S::ServerDown};
        QTest::newRow("a first look is no change")
            << Steps{automatic} << Kind::Automatic << false << 0;
        QTest::newRow("sockets as before")
            << Steps{silent, down, silent} << Kind::Silent << false << 0;
        QTest::newRow("a server came while silent")
            << Steps{silent, up} << Kind::Silent << true << 1;
        QTest::newRow("the look after it found it")
            << Steps{silent, up, automatic} << Kind::Automatic << false << 2;
        QTest::newRow("a server came and went")
            << Steps{silent, up, automatic, down} << Kind::Automatic << true << 3;
        QTest::newRow("a server back, the same kind found")
            << Steps{silent, up, automatic, down, up, automatic} << Kind::Automatic << false << 4;
        QTest::newRow("a change during a look leaves another due")
            << Steps{silent, S{S::LookBegins}, up, S{S::LookEnds, Kind::Automatic}}
            << Kind::Automatic << true << 2;
        QTest::newRow("a change before a look began is seen by it")
            << Steps{silent, up, S{S::LookBegins}, S{S::LookEnds, Kind::Automatic}}
            << Kind::Automatic << false << 2;
        QTest::newRow("a look that learnt nothing leaves it due")
            << Steps{silent, up, S{S::Look, Kind::Unknown}} << Kind::Silent << true << 1;
    }
    void serverChanges() {
        QFETCH(Steps, steps);
        QFETCH(Kind, kind);
        QFETCH(bool, lookDue);
        QFETCH(int, generationsOn);
        using namespace std::chrono_literals;
        AudioOutputChoice choice(3s);
        // Sockets first seen before the first look, as the program does: the server is away.
        QVERIFY(!choice.serverSeen(socketMarks(false)));
        std::optional<AudioOutputChoice::Generation> first;
        replay(choice, steps, [&] {
            if (!first && choice.kind() != Kind::Unknown)
                first = choice.generation();
        });
        QVERIFY(first);
        QCOMPARE(choice.kind(), kind);
        QCOMPARE(choice.lookDue(), lookDue);
        QCOMPARE(int(choice.generation() - *first), generationsOn);
        // A look due comes at once, whatever kind was found before.
        const auto next = choice.nextLookAt();
        if (lookDue)
            QVERIFY(next && *next <= AudioOutputChoice::Clock::now());
        else if (kind == Kind::Automatic)
            QVERIFY(!next);
    }

    // A socket appears a moment before its server answers there: a look that met only the
    // silent stand-in right after is tried again soon, at growing waits, until a real output
    // is found or the retries run out; a server that went away or was already there when the
    // program started with a real output is not retried.
    void retriesAfterAServerCame_data() {
        QTest::addColumn<Steps>("steps");
        QTest::addColumn<bool>("pending");
        QTest::addColumn<int>("waitMs"); // from the last look to the next, or kNever
        using S = Step;
        const S silent{S::Look, Kind::Silent};
        const S automatic{S::Look, Kind::Automatic};
        const S up{S::ServerUp};
        const S down{S::ServerDown};
        QTest::newRow("no server: a few seconds") << Steps{silent} << false << 3000;
        QTest::newRow("a server came, not answering yet")
            << Steps{silent, up, silent} << true << 100;
        QTest::newRow("still not answering: twice the wait")
            << Steps{silent, up, silent, silent} << true << 200;
        QTest::newRow("it answered") << Steps{silent, up, silent, automatic} << false << kNever;
        QTest::newRow("it went away: no retries")
            << Steps{silent, up, automatic, down, silent} << false << 3000;
        QTest::newRow("it came back: retries anew")
            << Steps{silent, up, silent, silent, silent, down, up, silent} << true << 100;
        QTest::newRow("a look that began before it came is no retry")
            << Steps{silent, S{S::LookBegins}, up, S{S::LookEnds, Kind::Silent}, silent} << true
            << 100;
        Steps tooMany{silent, up};
        for (int i = 0; i < AudioOutputChoice::kSettleRetries; ++i)
            tooMany.push_back(silent);
        QTest::newRow("the last retry")
            << tooMany << true << (100 << (AudioOutputChoice::kSettleRetries - 1));
        tooMany.push_back(silent);
        QTest::newRow("retries run out: a few seconds") << tooMany << false << 3000;
    }
    void retriesAfterAServerCame() {
        QFETCH(Steps, steps);
        QFETCH(bool, pending);
        QFETCH(int, waitMs);
        using namespace std::chrono_literals;
        AudioOutputChoice choice(3s);
        QVERIFY(!choice.serverSeen(socketMarks(false)));
        const AudioOutputChoice::Clock::time_point last = replay(choice, steps, [] {});
        QVERIFY(!choice.lookDue());
        QCOMPARE(choice.retryPending(), pending);
        const auto next = choice.nextLookAt();
        if (waitMs == kNever) {
            QVERIFY(!next);
        } else {
            QVERIFY(next);
            QCOMPARE(std::chrono::duration_cast<std::chrono::milliseconds>(*next - last).count(),
                     waitMs);
        }
    }
};

QTEST_GUILESS_MAIN(TestAudioOutputChoice)
#include "tst_audiooutputchoice.moc"
