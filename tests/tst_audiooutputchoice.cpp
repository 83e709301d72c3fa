// When the sound outputs are tried again: at once while nothing is known, every few seconds
// while only the silent stand-in was found, never again once a real output was.
#include "playback/AudioOutputChoice.h"

#include <QTest>

#include <utility>
#include <vector>

using namespace tunegrid;
using Kind = AudioOutputChoice::Kind;
using Looks = std::vector<std::pair<Kind, int>>; // what each look found, and when (s)

Q_DECLARE_METATYPE(Kind)

namespace {
constexpr int kNever = -1;
constexpr int kAtOnce = -2;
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
};

QTEST_GUILESS_MAIN(TestAudioOutputChoice)
#include "tst_audiooutputchoice.moc"
