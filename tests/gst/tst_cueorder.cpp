// What is heard follows the clicks: random sequences of clicks (played at once or queued), cells
// without a track, missing files, Escape and Clear Cue, on tracks of 50 ms to 2 s through the
// real GStreamer service on its silent output. Every file is a tone of its own pitch; each stream
// that starts at the output is told apart by the pitch of what the output renders, so the order in
// which tracks start is the order in which a listener would hear them. Against a model of the
// queue: every playable click starts once, in click order; a track cleared from the queue never
// starts, not even for a moment, unless the engine tells that it had already started into the
// output; the track playing at an Escape may have started or not.
//
// The seed is printed; TUNEGRID_CUE_ORDER_SEED repeats a run.
#include "TestAudio.h"
#include "TimedCueView.h"

#include "core/Model.h"
#include "playback/CuePlayer.h"
#include "playback/MediaChannel.h"
#include "playback/gst/GstMediaEngine.h"

#include <QFileInfo>
#include <QMap>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cmath>
#include <mutex>
#include <vector>

using namespace tunegrid;

namespace {

constexpr double kRate = 48000; // the output's fixed format
constexpr int kStreamEndMs = 20000;

// The streams that reached the sink, each as the pitch of its left channel, from the crossings
// of zero: every file is a pure tone.
class Ear {
public:
    void streamStarts() {
        std::lock_guard lock(mutex_);
        streams_.push_back(Stream{});
    }
    void samples(const float* s, std::size_t count) {
        std::lock_guard lock(mutex_);
        if (streams_.empty())
            streams_.push_back(Stream{});
        Stream& now = streams_.back();
        for (std::size_t i = 0; i + 1 < count; i += 2) {
            const bool positive = s[i] >= 0;
            if (now.frames > 0 && positive != now.positive)
                ++now.crossings;
            now.positive = positive;
            ++now.frames;
        }
    }
    // The pitch of every stream heard, in Hz, with its length in milliseconds.
    std::vector<std::pair<double, double>> pitches() {
        std::lock_guard lock(mutex_);
        std::vector<std::pair<double, double>> out;
        for (const Stream& s : streams_)
            if (s.frames > 0)
                out.emplace_back(s.crossings / 2.0 / (s.frames / kRate), s.frames / kRate * 1000);
        return out;
    }

private:
    struct Stream {
        qint64 frames = 0;
        qint64 crossings = 0;
        bool positive = false;
    };
    std::mutex mutex_;
    std::vector<Stream> streams_;
};

// One click as the model sees it.
struct Click {
    int file = -1; // index of the tone, -1 for a cell that cannot play
    enum Fate { Required, Optional, Never } fate = Required;
    // Stopped at the very moment it started, as the queue's next: its first moments may be
    // heard once more before it is heard whole.
    bool mayRepeat = false;
};

// Whether `heard` (indexes of tones) is the clicks' tones in order, each required one once, each
// optional one at most once, none of the others.
bool matches(const std::vector<Click>& clicks, const std::vector<int>& heard) {
    // Longest prefixes that can be matched: clicks[i..] against heard[j..].
    std::vector<std::vector<int>> memo(clicks.size() + 1, std::vector<int>(heard.size() + 1, -1));
    std::function<bool(std::size_t, std::size_t)> go = [&](std::size_t i, std::size_t j) -> bool {
        if (i == clicks.size())
            return j == heard.size();
        int& m = memo[i][j];
        if (m >= 0)
            return m;
        const Click& c = clicks[i];
        bool ok = false;
        if (c.file < 0 || c.fate == Click::Never)
            ok = go(i + 1, j);
        else if (j < heard.size() && heard[j] == c.file && go(i + 1, j + 1))
            ok = true;
        else if (c.mayRepeat && j + 1 < heard.size() && heard[j] == c.file &&
                 heard[j + 1] == c.file && go(i + 1, j + 2))
            ok = true;
        else if (c.fate == Click::Optional)
            ok = go(i + 1, j);
        m = ok ? 1 : 0;
        return ok;
    };
    return go(0, 0);
}

} // namespace

class TestCueOrder : public QObject {
    Q_OBJECT

private:
    QTemporaryDir dir_;
    QStringList locations_; // one per cell; "" for a cell without a track
    QList<int> toneOfCell_; // index of the tone, -1 for a cell that cannot play
    QList<double> pitches_; // of each tone

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(dir_.isValid());
        const int lengths[] = {50, 80, 120, 200, 350, 600, 1000, 2000};
        for (int i = 0; i < 8; ++i) {
            const double hz = 300 + 90 * i;
            const QString path =
                dir_.filePath(QStringLiteral("tone%1.%2").arg(i).arg(i % 2 ? "ogg" : "wav"));
            QVERIFY2(testaudio::makeSineAt(path, lengths[i] / 1000.0, hz), qPrintable(path));
            locations_ << path;
            toneOfCell_ << i;
            pitches_ << hz;
        }
        locations_ << QString() << dir_.filePath(QStringLiteral("missing.wav"));
        toneOfCell_ << -1 << -1;
    }

    void heardInClickOrder_data() {
        QTest::addColumn<quint32>("seed");
        // Seeds are printed unsigned: most do not fit an int.
        const quint32 base = qEnvironmentVariableIsSet("TUNEGRID_CUE_ORDER_SEED")
                                 ? qEnvironmentVariable("TUNEGRID_CUE_ORDER_SEED").toUInt()
                                 : QRandomGenerator::system()->generate();
        for (quint32 k = 0; k < 4; ++k)
            QTest::newRow(qPrintable(QStringLiteral("seed %1").arg(base + k))) << base + k;
        // A sequence that once lost a track: a file the stream had gone on to was cleared from
        // the queue, clicked again at once, and went on a second time right behind its silent
        // self; its device took the silent one for the track.
        QTest::newRow("a cleared track clicked again (seed 2942937977)") << quint32(2942937977);
    }
    void heardInClickOrder() {
        QFETCH(quint32, seed);
        QRandomGenerator rng(seed);

        Ear ear;
        // The engine's word on a file the stream went on to that the queue then dropped.
        struct Unwanted {
            QString uri;
            bool dropped = false;
        };
        std::vector<Unwanted> unwanted;
        GstEngineOptions options;
        options.onHandedUnwanted = [&unwanted](const QString& uri, bool dropped) {
            unwanted.push_back(Unwanted{uri, dropped});
        };
        options.onHeard = [&ear](bool starts, const float* s, std::size_t n) {
            if (starts)
                ear.streamStarts();
            ear.samples(s, n);
        };
        std::unique_ptr<MediaEngine> service = createGstMediaEngine(std::move(options));
        Model model;
        // The order clicks are heard in is the queue's own: a stop's fade only delays what
        // follows it (and turns a click meanwhile into a queued one), which is tested apart.
        model.Playback.FadeOutMs = 0;
        model.Grid.Rows = 10;
        model.Grid.Columns = 3;
        model.extendForPage();
        for (int c = 0; c < locations_.size(); ++c)
            model.Tracks[c] = TrackEntry{QStringLiteral("cell %1").arg(c), locations_[c], 0, {}};
        TimedCueView view;
        view.poll.setInterval(CuePlayer::kPollIntervalMs);
        MediaChannel channel(*service, view, model.Grid);
        CuePlayer cue(model, channel, view);
        QObject::connect(&view.poll, &QTimer::timeout, [&cue] { cue.pollTick(); });
        channel.setEndListener([&cue] { cue.trackEnded(); });

        std::vector<Click> clicks;
        std::vector<int> cellOf;         // of each click
        std::vector<std::size_t> queued; // clicks waiting in the queue, oldest first
        // The queue's head as the engine is told it: entries without a location are passed over.
        const auto headOf = [&](const std::vector<std::size_t>& q) {
            for (const std::size_t k : q)
                if (!locations_[cellOf[k]].isEmpty())
                    return k;
            return SIZE_MAX;
        };
        std::size_t current = SIZE_MAX; // the click last taken to play
        // The queue's entries taken since the last look were opened in turn.
        const auto follow = [&] {
            while (int(queued.size()) > cue.queuedCount()) {
                current = queued.front();
                queued.erase(queued.begin());
            }
        };

        QString steps;
        for (int op = 0; op < 40; ++op) {
            follow();
            const quint32 roll = rng.bounded(100);
            if (roll < 80) {
                const int cell = int(rng.bounded(locations_.size()));
                steps += QStringLiteral(" c%1").arg(cell);
                clicks.push_back(Click{toneOfCell_[cell]});
                cellOf.push_back(cell);
                // As the window decides on a left click.
                if (channel.IsPlaying() || channel.IsPaused() || cue.queuedCount() > 0) {
                    cue.Append(cell);
                    queued.push_back(clicks.size() - 1);
                } else {
                    cue.PlayCell(cell);
                    current = clicks.size() - 1;
                }
            } else if (roll < 90) {
                steps += QStringLiteral(" esc");
                if (current != SIZE_MAX && clicks[current].fate == Click::Required)
                    clicks[current].fate = Click::Optional;
                if (const std::size_t head = headOf(queued); head != SIZE_MAX)
                    clicks[head].mayRepeat = true;
                cue.StopPlaying();
                follow();
            } else {
                steps += QStringLiteral(" clear");
                unwanted.clear();
                cue.ClearCue();
                for (const Unwanted& u : unwanted)
                    steps += QStringLiteral("[%1 %2]").arg(QFileInfo(u.uri).fileName(),
                                                           u.dropped ? "dropped" : "started");
                for (const std::size_t k : queued)
                    clicks[k].fate = Click::Never;
                // The queue's head that had already started into the output was heard, whole or
                // in part.
                if (const std::size_t head = headOf(queued);
                    head != SIZE_MAX && unwanted.size() == 1 && !unwanted.front().dropped &&
                    unwanted.front().uri.endsWith(QFileInfo(locations_[cellOf[head]]).fileName()))
                    clicks[head].fate = Click::Optional;
                queued.clear();
            }
            QTest::qWait(30 + int(rng.bounded(370))); // a hand's pace
        }
        QTRY_VERIFY_WITH_TIMEOUT(
            (follow(), cue.queuedCount() == 0 && !channel.IsPlaying() && !view.poll.isActive()),
            kStreamEndMs * 4);
        QTest::qWait(300);

        std::vector<int> heard;
        QString heardText;
        for (const auto& [hz, ms] : ear.pitches()) {
            int best = -1;
            for (int t = 0; t < pitches_.size(); ++t)
                if (std::abs(pitches_[t] - hz) < 30)
                    best = t;
            heard.push_back(best);
            heardText += QStringLiteral(" %1(%2 ms)")
                             .arg(best < 0 ? QStringLiteral("?%1").arg(hz) : QString::number(best))
                             .arg(qRound(ms));
        }
        QString expectedText;
        for (const Click& c : clicks)
            expectedText +=
                c.file < 0
                    ? QStringLiteral(" -")
                    : QStringLiteral(" %1%2").arg(c.file).arg(c.fate == Click::Required   ? ""
                                                              : c.fate == Click::Optional ? "?"
                                                                                          : "x");
        QVERIFY2(matches(clicks, heard),
                 qPrintable(QStringLiteral("seed %1\n   steps:%2\n   clicks:%3\n   heard:%4")
                                .arg(seed)
                                .arg(steps, expectedText, heardText)));
    }
};

QTEST_GUILESS_MAIN(TestCueOrder)
#include "tst_cueorder.moc"
