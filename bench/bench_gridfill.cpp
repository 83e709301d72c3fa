// Filling the grid and finding in it, on the real window over a recording media service:
//  - a find keystroke over a full table of 32,767 entries, against a plain case-insensitive scan
//    of the same descriptions (the least any search does);
//  - a drop of a folder of many tagged music files (TUNEGRID_BENCH_DROP_FILES, 10,000 unless
//    set), looked into and their tags read by the media framework: files per second from the
//    drop until the last tag is written, against the same probe looking at the same files on one
//    thread with no window; and the GUI thread's longest gap meanwhile, measured by a 5 ms timer;
//  - the GUI thread's longest gap (the same timer) while the drop, the loudness scan of the
//    dropped files by the real meter that follows it, and a find keystroke every 100 ms over a
//    table of 32,768 entries run together, against the same timer over the idle window.
#include "BenchReport.h"
#include "FakeMediaEngine.h"
#include "TempSettings.h"
#include "TestAudio.h"

#include "app/Application.h"
#include "playback/MediaProbe.h"
#include "playback/gst/GstLoudnessMeter.h"
#include "ui/main/FindBox.h"
#include "ui/main/MainWindowKeys.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTimer>

#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <functional>
#include <unistd.h>
#include <vector>

using namespace tunegrid;

namespace {

const char* const kWords[] = {"Night", "Blue", "Song", "River", "Dance", "Golden", "Rain",
                              "Heart", "Fire", "Road", "Moon",  "Dream", "Summer", "Café"};

QString made(int n) {
    const int k = int(std::size(kWords));
    return QStringLiteral("%1 %2 %3 – %4")
        .arg(kWords[n % k], kWords[(n / k) % k])
        .arg(n)
        .arg(kWords[(n / 7) % k]);
}

const QStringList kTyped{
    "r", "ri", "riv", "rive", "river", "river ",  "river g",  "river go", "river gol", "river gold",
    "d", "dr", "dre", "drea", "dream", "dream 1", "dream 12", "cafe",     "cafe n",    "zz"};

// Fills the table from entry `from` to its last one.
void fillTable(Model& model, int from) {
    model.Tracks.resize(GridState::kMaxTrackIndex + 1);
    for (int n = from; n < model.Tracks.size(); ++n)
        model.Tracks[n] = {
            made(n),
            QStringLiteral("/home/someone/Music/Album %1/%2.flac").arg(n / 12).arg(made(n)),
            0,
            {}};
}

// The processor time the calling thread has had: beside the wall clock, it tells an event that
// worked long from one whose thread waited.
qint64 threadCpuNs() {
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// How long the GUI thread has waited, ready to run, for a core (the kernel's scheduler
// statistics): what is neither work nor this waiting is the thread asleep, on a lock or the disk.
// Called on the GUI thread only.
qint64 guiReadyWaitNs() {
    static const int fd = ::open("/proc/thread-self/schedstat", O_RDONLY | O_CLOEXEC);
    char text[96];
    const ssize_t n = fd < 0 ? -1 : ::pread(fd, text, sizeof text - 1, 0);
    if (n <= 0)
        return 0;
    text[n] = 0;
    long long run = 0, wait = 0;
    return std::sscanf(text, "%lld %lld", &run, &wait) == 2 ? qint64(wait) : 0;
}

// A stretch of the GUI thread's time: wall clock, processor, and the wait for a core.
struct Stretch {
    double ms = 0, cpuMs = 0, readyMs = 0;
    bool operator>(const Stretch& o) const { return ms > o.ms; }
};

class StretchClock {
public:
    StretchClock() { restart(); }
    void restart() {
        wall_.start();
        cpu_ = threadCpuNs();
        ready_ = guiReadyWaitNs();
    }
    Stretch elapsed() const {
        return {double(wall_.nsecsElapsed()) / 1e6, double(threadCpuNs() - cpu_) / 1e6,
                double(guiReadyWaitNs() - ready_) / 1e6};
    }

private:
    QElapsedTimer wall_;
    qint64 cpu_ = 0, ready_ = 0;
};

void printStretch(const char* what, const Stretch& s) {
    std::printf("%s %.1f ms (GUI thread working %.1f ms, ready for a core %.1f ms, asleep %.1f "
                "ms)",
                what, s.ms, s.cpuMs, s.readyMs, std::max(0.0, s.ms - s.cpuMs - s.readyMs));
}

// The application object, timing every event the GUI thread hands out at the top level, so that a
// long gap can be told by what filled it: the longest ones are printed after each row.
class TimedApplication : public QApplication {
public:
    using QApplication::QApplication;

    bool notify(QObject* receiver, QEvent* event) override {
        if (depth_++ > 0) {
            const bool handled = QApplication::notify(receiver, event);
            --depth_;
            return handled;
        }
        const StretchClock clock;
        const QByteArray what = describe(receiver, event);
        const bool handled = QApplication::notify(receiver, event);
        --depth_;
        if (const Stretch took = clock.elapsed(); took.ms >= 10) {
            longest_.push_back({took, what});
            std::sort(longest_.begin(), longest_.end(),
                      [](const auto& a, const auto& b) { return a.first > b.first; });
            if (longest_.size() > 5)
                longest_.pop_back();
        }
        return handled;
    }
    void forgetLongest() { longest_.clear(); }
    // Prints and forgets the longest events since the last call.
    void tellLongest(const char* during) {
        for (const auto& [took, what] : longest_) {
            std::printf("  longest GUI events %s:", during);
            printStretch("", took);
            std::printf(" %s\n", what.constData());
        }
        longest_.clear();
    }

private:
    static QByteArray name(const QObject* object) {
        QByteArray what = object->metaObject()->className();
        if (!object->objectName().isEmpty())
            what += ' ' + object->objectName().toUtf8();
        return what;
    }

    static QByteArray describe(QObject* receiver, QEvent* event) {
        QByteArray what = name(receiver);
        // A timer is told by its interval and by whose it is.
        if (const auto* timer = qobject_cast<const QTimer*>(receiver)) {
            what += " of " + QByteArray::number(timer->interval()) + " ms";
            if (const QObject* owner = timer->parent())
                what += " in " + name(owner);
        }
        return what + ", event " + QByteArray::number(int(event->type()));
    }

    int depth_ = 0;
    std::vector<std::pair<Stretch, QByteArray>> longest_;
};

TimedApplication* timedApp() {
    return static_cast<TimedApplication*>(QCoreApplication::instance());
}

// The GUI thread's longest gap between the ticks of a 5 ms timer, from start() on, and what the
// GUI thread did meanwhile.
class GapWatch {
public:
    GapWatch() {
        ticker_.setObjectName(QStringLiteral("gapTicker"));
        ticker_.setTimerType(Qt::PreciseTimer);
        ticker_.setInterval(5);
        QObject::connect(&ticker_, &QTimer::timeout, [this] {
            if (const Stretch gap = sinceTick_.elapsed(); gap.ms > longest_.ms)
                longest_ = gap;
            sinceTick_.restart();
        });
    }
    void start() {
        longest_ = {};
        sinceTick_.restart();
        all_.restart();
        ticker_.start();
    }
    double stopMs() {
        ticker_.stop();
        whole_ = all_.elapsed();
        return longest_.ms;
    }
    const Stretch& longest() const { return longest_; }
    // From start() to stopMs().
    const Stretch& whole() const { return whole_; }

private:
    StretchClock sinceTick_, all_;
    Stretch whole_;
    Stretch longest_;
    QTimer ticker_;
};

// Hands out the GUI thread's events until `done` says so or `limitMs` have passed, sleeping
// between them as the program's own event loop does. (processEvents with a time limit never
// waits for an event: a loop around it keeps the GUI thread busy, which a scheduler then treats
// as a busy thread, not as the window it stands for.)
void runUntil(const std::function<bool()>& done, int limitMs) {
    QElapsedTimer t;
    t.start();
    QTimer wake; // the limit is looked at even while no other event comes
    wake.start(50);
    while (!done() && t.elapsed() < limitMs)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

void findKeystroke(Application& app) {
    Model& model = app.model();
    fillTable(model, 0);
    app.window().menu().mnuFindTrack->trigger();
    FindBox* box = app.keys().findBox();
    const QStringList& typed = kTyped;
    std::vector<double> find, scan;
    for (int round = 0; round < 3; ++round) {
        for (const QString& query : typed) {
            QElapsedTimer t;
            t.start();
            box->queryLine()->setText(query); // what one keystroke sets going, list included
            QApplication::processEvents();
            find.push_back(double(t.nsecsElapsed()) / 1e6);
            if (qEnvironmentVariableIsSet("TUNEGRID_BENCH_VERBOSE"))
                std::printf("  '%s': %.2f ms\n", qPrintable(query), find.back());
            t.restart();
            int hits = 0;
            for (const TrackEntry& e : std::as_const(model.Tracks))
                hits += e.Description.contains(query, Qt::CaseInsensitive) ? 1 : 0;
            scan.push_back(double(t.nsecsElapsed()) / 1e6);
            if (hits < 0)
                std::puts("");
        }
    }
    const double worst = *std::max_element(find.begin(), find.end());
    const double median = benchreport::median(find);
    std::printf("find keystroke over %d entries: median %.2f ms, worst %.2f ms; plain scan %.2f "
                "ms\n",
                int(model.Tracks.size()), median, worst, benchreport::median(scan));
    benchreport::result("Find keystroke, full table (median)", median, "ms",
                        benchreport::median(scan), "<= 16 ms", median <= 16,
                        "baseline: a case-insensitive scan of the descriptions");
    benchreport::result("Find keystroke, full table (worst)", worst, "ms", -1, "<= 16 ms",
                        worst <= 16, "in the runs looked at: the first keystroke, list unlaid");
    box->hide();
}

bool dropFolder(Application& app, const QString& folder, int files) {
    // The probe alone, on this thread: the least that looking into the files costs.
    const std::unique_ptr<MediaProbe> probe = createGstMediaProbe();
    if (!probe)
        return false;
    QElapsedTimer t;
    t.start();
    int tagged = 0;
    for (const QString& name : QDir(folder).entryList(QDir::Files))
        tagged += probe->probe(QDir(folder).filePath(name)).title.isEmpty() ? 0 : 1;
    const double bare = files / (double(t.nsecsElapsed()) / 1e9);

    app.model().Tracks.clear();
    app.window().ScrollPage(PageNavigator::Refresh);
    QApplication::processEvents(); // the emptied page's repaint is no part of the drop
    DropPlacer& drops = app.playback().dropPlacer();
    QSignalSpy placed(&drops, &DropPlacer::placed);
    QSignalSpy tagsRead(&drops, &DropPlacer::tagsRead);
    GapWatch gaps;
    timedApp()->forgetLongest();
    t.restart();
    gaps.start();
    drops.drop(0, {folder});
    runUntil(
        [&] {
            return !tagsRead.isEmpty() || (placed.size() == 1 && placed.first().at(0).toInt() == 0);
        },
        600000);
    const double gapMs = gaps.stopMs();
    const double seconds = double(t.nsecsElapsed()) / 1e9;
    const int filled = placed.isEmpty() ? 0 : placed.first().at(0).toInt();
    const double rate = filled / seconds;
    const bool whole = filled == files &&
                       app.model().Tracks.at(files - 1).Description.contains(u'\u2013') &&
                       tagged == files;
    std::printf("drop of %d files: %d placed, %.1f s, %.0f files/s (probe alone %.0f files/s), ",
                files, filled, seconds, rate, bare);
    printStretch("longest GUI gap", gaps.longest());
    printStretch("; the whole drop", gaps.whole());
    std::printf("\n");
    benchreport::result("Drop of " + std::to_string(files) + " tagged files", rate, "files/s", bare,
                        whole ? "every file placed and tagged" : "every file placed", whole,
                        "baseline: the probe alone on one thread, no window");
    benchreport::result("Drop: GUI thread's longest gap", gapMs, "ms", -1, "<= 100 ms",
                        gapMs <= 100, "a 5 ms timer on the GUI thread");
    timedApp()->tellLongest("during the drop");
    return whole;
}

// Files the loudness scan measures after the drop before the row ends: enough for several
// seconds of scanning beside the typing.
constexpr int kScannedFiles = 300;

// The drop, the loudness scan of the dropped files and the typing in the find box together, in a
// program of their own over a fresh settings file, with the real meter.
bool dropScanAndFind(const QString& folder, int files) {
    TempSettings ini("[Grid Options]\nRows=40\nColumns=6\n");
    FakeMediaEngine media;
    Application app({.settingsPath = ini.path(), .media = &media, .loudnessMeter = [] {
                         return createGstLoudnessMeter();
                     }});
    app.window().show();
    // The drop lands on the empty entries before the last page the view reaches; the rest of
    // the table is full, so that every keystroke searches 32,768 entries.
    const int lastReachable = app.model().Grid.lastReachableTrack();
    fillTable(app.model(), lastReachable + 1);
    app.loudnessScanner().release(); // what start() does once its warm-up is over
    app.window().menu().mnuFindTrack->trigger();
    FindBox* box = app.keys().findBox();
    QApplication::processEvents();

    GapWatch gaps;
    gaps.start();
    runUntil([] { return false; }, 3000);
    const double idleGapMs = gaps.stopMs();

    DropPlacer& drops = app.playback().dropPlacer();
    QSignalSpy tagsRead(&drops, &DropPlacer::tagsRead);
    QSignalSpy placed(&drops, &DropPlacer::placed);
    QSignalSpy measured(&app.loudnessScanner(), &LoudnessScanner::measured);
    int typedCount = 0;
    QTimer typing;
    typing.setObjectName(QStringLiteral("typing"));
    typing.setInterval(100);
    QObject::connect(&typing, &QTimer::timeout,
                     [&] { box->queryLine()->setText(kTyped.at(typedCount++ % kTyped.size())); });
    QElapsedTimer t;
    t.start();
    timedApp()->forgetLongest();
    gaps.start();
    typing.start();
    drops.drop(0, {folder});
    runUntil(
        [&] {
            return (!tagsRead.isEmpty() && measured.size() >= kScannedFiles) ||
                   (placed.size() == 1 && placed.first().at(0).toInt() == 0);
        },
        600000);
    typing.stop();
    const double gapMs = gaps.stopMs();
    const bool whole = !placed.isEmpty() && placed.first().at(0).toInt() == files &&
                       !tagsRead.isEmpty() && measured.size() >= kScannedFiles;
    std::printf("drop of %d files, then the loudness scan of %lld of them, %d find keystrokes "
                "meanwhile (%.1f s): ",
                files, static_cast<long long>(measured.size()), typedCount,
                double(t.elapsed()) / 1000);
    printStretch("longest GUI gap", gaps.longest());
    printStretch("; the whole row", gaps.whole());
    std::printf("; idle window %.1f ms\n", idleGapMs);
    char note[160];
    std::snprintf(note, sizeof note,
                  "a 5 ms timer on the GUI thread; drop, then the scan of %d dropped files, a "
                  "find keystroke every 100 ms throughout; baseline: the idle window",
                  kScannedFiles);
    benchreport::result("Drop, loudness scan and find: GUI thread's longest gap", gapMs, "ms",
                        idleGapMs, "<= 50 ms", whole && gapMs <= 50, note);
    timedApp()->tellLongest("during the drop, the scan and the typing");
    box->hide();
    return whole;
}

} // namespace

int main(int argc, char** argv) {
    TimedApplication qapp(argc, argv);
    const int files = qEnvironmentVariableIsSet("TUNEGRID_BENCH_DROP_FILES")
                          ? qEnvironmentVariableIntValue("TUNEGRID_BENCH_DROP_FILES")
                          : 10000;
    // 40 x 6: the view reaches track 10,439, so that 10,000 files fit.
    TempSettings ini("[Grid Options]\nRows=40\nColumns=6\n");
    const QString folder = ini.dirPath() + QStringLiteral("/music");
    QDir().mkpath(folder);
    // One tagged file, copied: making each one by the media framework would take longer than
    // the drop it measures.
    const QString first = folder + QStringLiteral("/00000 first.ogg");
    if (!testaudio::makeTone(first, 0.2, QStringLiteral("Singer"), QStringLiteral("Song")))
        return 1;
    for (int i = 1; i < files; ++i)
        if (!QFile::copy(first, folder + QStringLiteral("/%1 copy.ogg").arg(i, 5, 10, QChar('0'))))
            return 1;

    bool whole = false;
    {
        FakeMediaEngine media;
        Application app({.settingsPath = ini.path(), .media = &media});
        app.window().show();
        findKeystroke(app);
        whole = dropFolder(app, folder, files);
    }
    return whole && dropScanAndFind(folder, files) ? 0 : 1;
}
