// Files that are no music, and music under odd names, sent through the whole program the three
// ways a user plays a track: a click on the cell, the cue queue (clicked while another track
// plays), and the keyboard through the track-code window. The window, the playback controller
// and the key control are wired as the program wires them, over the real GStreamer service.
//
// Each case checks that the program neither hangs nor crashes, that the channel ends up not
// playing (or the next good track plays), that a good file plays afterwards, and that the GUI
// thread kept ticking every 200 ms all the while.
#include "FakeCellDialogs.h"
#include "TempSettings.h"
#include "TestAudio.h"
#include "TickGaps.h"

#include "app/Application.h"
#include "playback/BlankFreePath.h"
#include "playback/ForwardingMediaEngine.h"
#include "playback/gst/GstMediaEngine.h"
#include "ui/main/MainWindowKeys.h"
#include "ui/main/PlaybackController.h"
#include "ui/main/frmMain.h"
#include "ui/main/frmTrackLED.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <sys/stat.h>

using namespace tunegrid;

namespace {

constexpr int kIdleDeadlineMs = 20000;
// A blocked GUI thread shows as gaps of seconds; this only allows for a loaded machine.
constexpr qint64 kGapBoundMs = 600;

// Cells of the 10 x 3 grid: the input under test, a good track that plays first, and a good
// track that plays after it.
constexpr int kInputCell = 1; // A2
constexpr int kLeadCell = 0;  // A1
constexpr int kGoodCell = 10; // B1

// Between the program and the real service: notes every open with its result and how many
// tracks had made a sound before it.
class OpenLog : public ForwardingMediaEngine {
public:
    struct Open {
        QString uri;
        int result;
        int soundedBefore;
    };
    OpenLog(MediaEngine& inner, const std::atomic<int>& sounded)
        : inner_(inner), sounded_(sounded) {}
    int open(const QString& alias, const QString& fileUri, const QString& localPath) override {
        const int before = sounded_;
        const int rc = inner_.open(alias, fileUri, localPath);
        opens << Open{fileUri, rc, before};
        return rc;
    }
    // Nothing is named ahead: every track opens a stream of its own, so that a sound counted
    // after an open is that track's (a track handed on in the stream before it would sound
    // before its open).
    void prepareNext(const QString&) override {}

    QList<Open> opens;

protected:
    MediaEngine& inner() override { return inner_; }

private:
    MediaEngine& inner_;
    const std::atomic<int>& sounded_;
};

struct Program {
    TempSettings ini;
    std::atomic<int> sounded{0}; // devices whose first buffer reached the audio output
    std::unique_ptr<MediaEngine> service;
    std::unique_ptr<OpenLog> log;
    FakeCellDialogs dialogs{FakeCellDialogs::NothingAsked}; // left clicks and keys ask nothing
    std::unique_ptr<Application> app;
    frmMain* window = nullptr;
    MainWindowKeys* keys = nullptr;

    Program(const QString& input, const QString& lead, const QString& good) {
        QByteArray contents = "[Track Description]\nNumber#0=Lead\nNumber#1=Input\n"
                              "Number#10=Good\n[Track Location]\nNumber#0=" +
                              lead.toUtf8() + "\nNumber#1=" + input.toUtf8() +
                              "\nNumber#10=" + good.toUtf8() +
                              "\n[File Description]\nBoundry Limit=10\n";
        ini.write(contents);
        GstEngineOptions options;
        options.onFirstBufferAtSink = [this] { ++sounded; };
        service = createGstMediaEngine(std::move(options));
        log = std::make_unique<OpenLog>(*service, sounded);
        app = std::make_unique<Application>(Application::Parts{
            .settingsPath = ini.path(), .media = log.get(), .dialogs = &dialogs});
        window = &app->window();
        keys = &app->keys();
        window->show();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
    }
    ~Program() {
        app.reset();
        log.reset();
        service.reset(); // ends the worker: no hook runs after this
    }

    void click(int cell) {
        QTest::mousePress(window->cell(cell), Qt::LeftButton, {}, QPoint(2, 2));
    }

    // Column letter, row digits and Enter, as typed on the keyboard.
    void typeCode(int cell) {
        const GridState& g = app->model().Grid;
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus && focus->window() == window ? focus : window,
                        Qt::Key(Qt::Key_A + g.pageColumnOfCell(cell)));
        frmTrackLED* led = keys->trackCodeWindow();
        QVERIFY(led);
        QTest::keyClicks(led, QString::number(g.rowOfCell(cell) + 1));
        QTest::keyClick(led, Qt::Key_Return);
        QVERIFY(QTest::qWaitFor([this] { return !keys->trackCodeWindow(); }, 5000));
        QTRY_COMPARE(QApplication::activeWindow(), window);
    }

    void play(const QString& route, int cell) {
        if (route == QLatin1String("keys"))
            typeCode(cell);
        else
            click(cell);
    }

    // Nothing plays, nothing is queued and the poll timer has let go.
    bool idle() {
        return !window->pollTimer().isActive() && app->model().Cue.size() == 1 &&
               window->cueList()->count() == 0 && !app->channel().IsPlaying();
    }
    bool waitUntilIdle() {
        return QTest::qWaitFor([this] { return idle(); }, kIdleDeadlineMs);
    }
    const OpenLog::Open* lastOpenOf(const QString& path) const {
        const QString uri = blankFreePath(path);
        for (auto it = log->opens.crbegin(); it != log->opens.crend(); ++it)
            if (it->uri == uri)
                return &*it;
        return nullptr;
    }
    // The track opened from `path` last made a sound: a device counted after its open.
    bool sounded_after(const QString& path) const {
        const OpenLog::Open* open = lastOpenOf(path);
        return open && open->result == MediaOk && sounded > open->soundedBefore;
    }
};

enum class Sound { Yes, No, Maybe };

} // namespace

Q_DECLARE_METATYPE(Sound)

class TestProgramMedia : public QObject {
    Q_OBJECT

private:
    QTemporaryDir dir_;
    QString lead_, good_;
    QList<qint64> allGaps_;
    qint64 worstGap_ = 0;
    QString worstCase_;
    QString file(const QString& name) const { return dir_.filePath(name); }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(dir_.isValid());
        lead_ = file("lead.wav");
        good_ = file("good.mp3");
        QVERIFY(testaudio::makeTone(lead_, 0.6));
        QVERIFY(testaudio::makeTone(good_, 0.4));
        QVERIFY(testaudio::makeTone(file("tone.wav"), 0.4));

        QVERIFY(QFile(file("empty.mp3")).open(QIODevice::WriteOnly));
        QVERIFY(QDir().mkpath(file("folder.mp3")));
        QCOMPARE(::mkfifo(QFile::encodeName(file("fifo.mp3")).constData(), 0600), 0);
        QFile text(file("text.mp3"));
        QVERIFY(text.open(QIODevice::WriteOnly));
        for (int i = 0; i < 200; ++i)
            text.write("This is not music, only words in a file named like music.\n");
        text.close();
        QVERIFY(testaudio::makeTruncatedCopy(good_, file("cut.mp3"), 1200));
        QVERIFY(testaudio::makeTruncatedCopy(file("tone.wav"), file("cut.wav"), 30));
        for (const char* name : {"my favourite song.mp3", "\"100%\" #1 it's.mp3", "Ærø ünï 曲.mp3"})
            QVERIFY(QFile::copy(good_, file(QString::fromUtf8(name))));

        // The media framework's first start loads its plugins: not part of any measurement.
        createGstMediaEngine().reset();
    }

    void badInputsThroughEveryRoute_data() {
        QTest::addColumn<QString>("route");
        QTest::addColumn<QString>("path");
        QTest::addColumn<Sound>("sound");
        const struct {
            const char* name;
            QString path;
            Sound sound;
        } inputs[] = {
            {"missing", file("missing.mp3"), Sound::No},
            {"empty", file("empty.mp3"), Sound::No},
            {"directory", file("folder.mp3"), Sound::No},
            {"fifo", file("fifo.mp3"), Sound::No},
            {"dev zero", QStringLiteral("/dev/zero"), Sound::No},
            {"text named mp3", file("text.mp3"), Sound::No},
            // A cut file may hold a frame or two before its end.
            {"truncated mp3", file("cut.mp3"), Sound::Maybe},
            {"truncated wav", file("cut.wav"), Sound::Maybe},
            {"blanks", file("my favourite song.mp3"), Sound::Yes},
            {"quotes, percent, hash", file("\"100%\" #1 it's.mp3"), Sound::Yes},
            {"non-ascii", file(QString::fromUtf8("Ærø ünï 曲.mp3")), Sound::Yes},
        };
        for (const char* route : {"click", "cue", "keys"})
            for (const auto& in : inputs)
                QTest::addRow("%s: %s", route, in.name) << route << in.path << in.sound;
    }
    void badInputsThroughEveryRoute() {
        QFETCH(QString, route);
        QFETCH(QString, path);
        QFETCH(Sound, sound);
        Program p(path, lead_, good_);
        if (QTest::currentTestFailed())
            return;
        TickGaps ticks;
        ticks.start();
        QTest::qWait(2 * TickGaps::kIntervalMs);

        if (route == QLatin1String("cue")) {
            p.click(kLeadCell);
            QVERIFY(p.app->channel().IsPlaying());
            p.click(kInputCell); // both queued behind the lead
            p.click(kGoodCell);
            QCOMPARE(p.window->cueList()->count(), 2);
            QVERIFY(p.waitUntilIdle());
            QVERIFY(p.sounded_after(lead_));
        } else {
            p.play(route, kInputCell);
            QCOMPARE(p.app->model().Grid.PlayingCell, qint16(kInputCell));
            QVERIFY(p.waitUntilIdle());
            QCOMPARE(p.window->ampCaption(), QString()); // nothing shows as playing
            p.play(route, kGoodCell);
            QVERIFY(p.waitUntilIdle());
        }

        // The input was offered to the engine, unless it is no regular file: its command string
        // then names no file and is refused before the engine. The good track after it played
        // to its end with sound.
        const OpenLog::Open* input = p.lastOpenOf(path);
        QCOMPARE(bool(input), !blankFreePath(path).isEmpty());
        if (sound == Sound::Yes)
            QVERIFY(p.sounded_after(path));
        if (sound == Sound::No && input && input->result == MediaOk) {
            const int inputIndex = int(input - p.log->opens.constData());
            QCOMPARE(p.log->opens.at(inputIndex + 1).soundedBefore, input->soundedBefore);
        }
        QVERIFY(p.sounded_after(good_));
        QCOMPARE(p.log->opens.constLast().uri, blankFreePath(good_));
        QCOMPARE(p.app->model().Grid.PlayingCell, qint16(kGoodCell));
        QVERIFY(p.idle());
        ticks.stop();

        const qint64 worst = ticks.maxGap();
        allGaps_ += ticks.gaps();
        if (worst > worstGap_) {
            worstGap_ = worst;
            worstCase_ = QString::fromUtf8(QTest::currentDataTag());
        }
        QVERIFY2(ticks.gaps().size() >= 3, "the GUI thread's timer hardly ticked");
        QVERIFY2(worst < kGapBoundMs,
                 qPrintable(QStringLiteral("the GUI thread stood still for %1 ms").arg(worst)));
    }

    void cleanupTestCase() {
        qInfo("GUI ticks: %lld gaps, median %lld ms, largest %lld ms (%s)",
              static_cast<long long>(allGaps_.size()),
              static_cast<long long>(TickGaps::median(allGaps_)), static_cast<long long>(worstGap_),
              qPrintable(worstCase_));
    }
};

QTEST_MAIN(TestProgramMedia)
#include "tst_programmedia.moc"
