// The gain each file is given as it opens or is named to follow, and the background scan's order.
#include "FakeMediaEngine.h"

#include "core/LoudnessCache.h"
#include "playback/LoudnessLevelling.h"
#include "playback/LoudnessScanner.h"

#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <mutex>

using namespace tunegrid;

namespace {

// Answers from a table; a file not in it is undecodable. Counts what it was asked.
class TableMeter final : public LoudnessMeter {
public:
    explicit TableMeter(QHash<QString, LoudnessMeasure> table) : table_(std::move(table)) {}
    std::optional<LoudnessMeasure> measure(const QString& path, const std::atomic<bool>&) override {
        std::lock_guard lock(mutex_);
        asked_ << path;
        return table_.value(path, LoudnessMeasure{});
    }
    QStringList asked() const {
        std::lock_guard lock(mutex_);
        return asked_;
    }

private:
    mutable std::mutex mutex_;
    QHash<QString, LoudnessMeasure> table_;
    QStringList asked_;
};

LoudnessMeasure measured(double lufs, double peak) {
    return {LoudnessMeasure::Kind::Measured, lufs, peak};
}

// Three files on disk, one of them measured in the cache beforehand, and the levelling in front
// of a recording engine.
struct Fixture {
    QTemporaryDir dir;
    QString known, unknown, other;
    LoudnessCache cache{QString()};
    TableMeter* meter = nullptr;
    std::unique_ptr<LoudnessScanner> scanner;
    FakeMediaEngine engine;
    std::unique_ptr<LoudnessLevelling> levelling;

    Fixture() {
        known = file("known.wav");
        unknown = file("unknown.ogg");
        other = file("other.mp3");
        cache.store(*LoudnessKey::of(known), measured(-30, -20));
        auto owned = std::make_unique<TableMeter>(QHash<QString, LoudnessMeasure>{
            {unknown, measured(-8, -2)}, {other, measured(-18, -1)}});
        meter = owned.get();
        scanner = std::make_unique<LoudnessScanner>(cache, std::move(owned));
        scanner->hold(); // no background scan in these tests
        levelling = std::make_unique<LoudnessLevelling>(engine, *scanner);
    }
    QString file(const QString& name) {
        const QString path = dir.filePath(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write("not really audio");
        return path;
    }
    static QString uri(const QString& path) { return QUrl::fromLocalFile(path).toString(); }
    // The gain the engine holds for `path` now: the last one it was given.
    std::optional<TrackGain> gainOf(const QString& path) const {
        for (auto it = engine.trackGains.crbegin(); it != engine.trackGains.crend(); ++it)
            if (it->first == uri(path))
                return it->second;
        return std::nullopt;
    }
};

} // namespace

class TestLoudnessLevelling : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    // Before the engine opens a file it knows its gain: measured files at the target (peak held
    // at -1 dBTP), others at their tags' gain, and everything as it is when turned off.
    void gainGivenBeforeOpen_data() {
        QTest::addColumn<bool>("on");
        QTest::addColumn<double>("target");
        QTest::addColumn<bool>("measuredFile");
        QTest::addColumn<std::optional<double>>("db");
        QTest::newRow("measured, lifted to the target")
            << true << -18.0 << true << std::optional<double>(12.0);
        QTest::newRow("measured, lift held by its peak")
            << true << -10.0 << true << std::optional<double>(19.0);
        QTest::newRow("not measured: its tags decide")
            << true << -18.0 << false << std::optional<double>();
        QTest::newRow("off, measured") << false << -18.0 << true << std::optional<double>(0.0);
        QTest::newRow("off, not measured") << false << -18.0 << false << std::optional<double>(0.0);
    }
    void gainGivenBeforeOpen() {
        QFETCH(bool, on);
        QFETCH(double, target);
        QFETCH(bool, measuredFile);
        QFETCH(std::optional<double>, db);
        Fixture f;
        f.levelling->setEnabled(on);
        f.levelling->setTarget(target);
        const QString path = measuredFile ? f.known : f.unknown;
        std::optional<TrackGain> atOpen;
        f.engine.onCall = [&](const QString& call) {
            if (call.startsWith(QLatin1String("open ")))
                atOpen = f.gainOf(path);
        };
        QCOMPARE(f.levelling->open(QStringLiteral("mp3play"), Fixture::uri(path), path),
                 int(MediaOk));
        QVERIFY(atOpen);
        QCOMPARE(atOpen->db, db);
        QCOMPARE(atOpen->targetLufs, target);
    }

    // Pre-listen hears a file at the gain the room would: it is given before pre-listen starts.
    void preListenGetsTheRoomsGain() {
        Fixture f;
        f.engine.preListenOutput = QStringLiteral("phones");
        const QString uri = Fixture::uri(f.known);
        QCOMPARE(f.levelling->preListen(uri, f.known, TrackTrim{1000, 5000}), int(MediaOk));
        QCOMPARE(f.engine.preListens.size(), 1);
        const std::optional<TrackGain> given = f.gainOf(f.known);
        QVERIFY(given);
        QCOMPARE(given->db, std::optional<double>(12.0));
        QCOMPARE(f.engine.preListens.front().second, (TrackTrim{1000, 5000}));
    }

    // A file that plays before it was measured is measured at once (ahead of the held
    // background); one measured, or any while off, is not measured again.
    void unmeasuredFileMeasuredOnOpen_data() {
        QTest::addColumn<bool>("on");
        QTest::addColumn<bool>("measuredFile");
        QTest::addColumn<bool>("asked");
        QTest::newRow("not measured") << true << false << true;
        QTest::newRow("measured") << true << true << false;
        QTest::newRow("off") << false << false << false;
    }
    void unmeasuredFileMeasuredOnOpen() {
        QFETCH(bool, on);
        QFETCH(bool, measuredFile);
        QFETCH(bool, asked);
        Fixture f;
        f.levelling->setEnabled(on);
        const QString path = measuredFile ? f.known : f.unknown;
        QSignalSpy done(f.scanner.get(), &LoudnessScanner::measured);
        f.levelling->open(QStringLiteral("mp3play"), Fixture::uri(path), path);
        // The other file, asked for after, marks the end of the queue.
        f.scanner->measureNow(f.other);
        QTRY_VERIFY_WITH_TIMEOUT(f.meter->asked().contains(f.other), 30000);
        QCOMPARE(f.meter->asked().contains(path), asked);
    }

    // The file named to follow gets its gain before the engine hears of it, and again when its
    // measurement arrives before it starts; turning the levelling off reaches it too.
    void nextFileFollowsItsMeasurement() {
        Fixture f;
        const QString next = Fixture::uri(f.unknown);
        f.levelling->prepareNext(next);
        const std::optional<TrackGain> atPrepare = f.gainOf(f.unknown);
        QVERIFY(atPrepare && !atPrepare->db);
        QCOMPARE(f.engine.preparedNow(), next);
        QSignalSpy done(f.scanner.get(), &LoudnessScanner::measured);
        QVERIFY(done.wait(30000));
        QCOMPARE(f.gainOf(f.unknown)->db, std::optional<double>(-10.0));
        f.levelling->setEnabled(false);
        QCOMPARE(f.gainOf(f.unknown)->db, std::optional<double>(0.0));
        // Nothing named any more: a later measurement of that file changes nothing.
        f.levelling->prepareNext(QString());
        const auto before = f.engine.trackGains.size();
        f.levelling->setEnabled(true);
        QCOMPARE(f.engine.trackGains.size(), before);
        QCOMPARE(f.engine.preparedNow(), QString());
    }

    void scanOrder_data() {
        QTest::addColumn<QStringList>("locations");
        QTest::addColumn<int>("first");
        QTest::addColumn<QStringList>("order");
        const QStringList abc{"/a", "/b", "/c"};
        QTest::newRow("from the start") << abc << 0 << abc;
        QTest::newRow("from the page, then around") << abc << 1 << QStringList{"/b", "/c", "/a"};
        QTest::newRow("empty and blank entries skipped")
            << QStringList{"", "/a", "  ", "/b"} << 0 << QStringList{"/a", "/b"};
        QTest::newRow("a file in two entries once")
            << QStringList{"/a", "/b", "/a"} << 2 << QStringList{"/a", "/b"};
        QTest::newRow("first beyond the table") << abc << 99 << QStringList{"/c", "/a", "/b"};
        QTest::newRow("empty table") << QStringList{} << 0 << QStringList{};
    }
    void scanOrder() {
        QFETCH(QStringList, locations);
        QFETCH(int, first);
        QFETCH(QStringList, order);
        TrackList tracks;
        for (const QString& l : locations)
            tracks.append(TrackEntry{l, l, {}, {}});
        QCOMPARE(loudnessScanOrder(tracks, first), order);
    }
};

QTEST_GUILESS_MAIN(TestLoudnessLevelling)
#include "tst_loudnesslevelling.moc"
