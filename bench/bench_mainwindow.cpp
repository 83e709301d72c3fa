// Start-up of the main window against a bare Qt window with a menu bar and 30 labels, both
// started as child processes in this run, with the default grid and with 15 x 17 cells: time from
// the start of the process to the window being shown and to its first frame being painted, and
// peak memory (the child's maximum
// resident set, ended 0.7 s after its window showed, when Tunegrid has started its media framework
// too). Then one layout pass and one page scroll over 255 cells, in this process.
#include "ui/dialogs/GridPrompter.h"
#include "ui/main/frmMain.h"

#include "BenchReport.h"
#include "LoneMainWindow.h"
#include "ShownChild.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace tunegrid;
using benchreport::median;
using benchreport::result;

namespace {

long long microsecondsSinceEpoch() {
    using namespace std::chrono;
    return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

constexpr int kSettleMs = 700;

struct StartUp {
    double shownMs = -1;   // from just before the fork to the child's "shown" line
    double paintedMs = -1; // to its "painted" line: the first frame begins to be drawn
    long peakKb = -1;      // the child's maximum resident set
};

// Milliseconds from `before` to the time on the line that starts with `tag`, or -1.
double msToLine(const std::string& text, const std::string& tag, long long before) {
    const auto at = text.find(tag);
    return at == std::string::npos
               ? -1
               : double(std::stoll(text.substr(at + tag.size())) - before) / 1000.0;
}

// Starts `program`, waits for its "tunegrid-shown <epoch us>" and "tunegrid-painted <epoch us>"
// lines (in either order: work queued for the first turn of the event loop may come before or
// after the first paint), lets it settle, ends it with SIGTERM.
StartUp measureStart(const QString& program, const QString& configHome) {
    StartUp result;
    const long long before = microsecondsSinceEpoch();
    const benchreport::ShownChild child = benchreport::startUntilShown(program, configHome);
    if (child.pid < 0)
        return result;
    std::string text = child.firstLine;
    char buffer[256];
    ssize_t n;
    while ((text.find("tunegrid-shown ") == std::string::npos ||
            text.find("tunegrid-painted ") == std::string::npos ||
            text.find('\n', text.find("tunegrid-painted ")) == std::string::npos ||
            text.find('\n', text.find("tunegrid-shown ")) == std::string::npos) &&
           (n = ::read(child.out, buffer, sizeof buffer)) > 0)
        text.append(buffer, size_t(n));
    result.shownMs = msToLine(text, "tunegrid-shown ", before);
    result.paintedMs = msToLine(text, "tunegrid-painted ", before);
    // The peak memory is that of the running program: it starts its media framework right after
    // showing the window, so it is given a moment to do that before it is ended.
    ::usleep(kSettleMs * 1000);
    ::kill(child.pid, SIGTERM);
    int status = 0;
    struct rusage usage {};
    if (::wait4(child.pid, &status, 0, &usage) == child.pid)
        result.peakKb = usage.ru_maxrss;
    ::close(child.out);
    return result;
}

// Writes the grid size into the settings file the program reads under `configHome`.
bool writeGridSize(const QString& configHome, int rows, int columns) {
    QDir(configHome).mkpath(QStringLiteral("tunegrid"));
    QFile ini(QDir(configHome).filePath(QStringLiteral("tunegrid/Tunegrid.ini")));
    const QByteArray text =
        QStringLiteral("[Grid Options]\nRows=%1\nColumns=%2\n").arg(rows).arg(columns).toUtf8();
    return ini.open(QIODevice::WriteOnly) && ini.write(text) == text.size();
}

// Start-up and peak memory of Tunegrid with the settings under `configHome`, against the bare
// window. The two programs alternate so that both see the same state of the machine.
bool benchStart(const char* grid, const QString& tunegrid, const QString& baseline,
                const QString& configHome) {
    const int runs = 11;
    std::vector<double> appMs, baseMs, appPaintMs, basePaintMs, appMb, baseMb;
    measureStart(tunegrid, configHome); // warms the caches and writes the whole settings file
    measureStart(baseline, configHome);
    for (int i = 0; i < runs; ++i) {
        const StartUp a = measureStart(tunegrid, configHome);
        const StartUp b = measureStart(baseline, configHome);
        if (a.shownMs < 0 || b.shownMs < 0 || a.paintedMs < 0 || b.paintedMs < 0) {
            std::fprintf(stderr, "bench_mainwindow: a child did not report its window\n");
            return false;
        }
        appMs.push_back(a.shownMs);
        baseMs.push_back(b.shownMs);
        appPaintMs.push_back(a.paintedMs);
        basePaintMs.push_back(b.paintedMs);
        appMb.push_back(a.peakKb / 1024.0);
        baseMb.push_back(b.peakKb / 1024.0);
    }
    const double a = median(appMs), b = median(baseMs);
    const double ap = median(appPaintMs), bp = median(basePaintMs);
    const double am = median(appMb), bm = median(baseMb);
    std::printf("%s grid: start to window shown: tunegrid %.1f ms, bare Qt window %.1f ms, ratio "
                "%.2f (goal <= 1.20; medians of %d)\n",
                grid, a, b, b > 0 ? a / b : 0.0, runs);
    std::printf("%s grid: start to first frame painted: tunegrid %.1f ms, bare Qt window %.1f ms, "
                "ratio %.2f (goal <= 1.20; medians of %d)\n",
                grid, ap, bp, bp > 0 ? ap / bp : 0.0, runs);
    std::printf("%s grid: peak memory: tunegrid %.1f MB, bare Qt window %.1f MB, difference "
                "%.1f MB (goal <= 10)\n",
                grid, am, bm, am - bm);
    const std::string name(grid);
    result("Start to window shown, " + name, a, "ms", b, "ratio <= 1.2", b > 0 && a / b <= 1.2);
    result("Start to first frame painted, " + name, ap, "ms", bp, "ratio <= 1.2",
           bp > 0 && ap / bp <= 1.2);
    char diff[48];
    std::snprintf(diff, sizeof diff, "difference %+.1f MB", am - bm);
    result("Peak memory, " + name, am, "MB", bm, "difference <= 10 MB", am - bm <= 10, diff);
    return true;
}

} // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The probe in the children also tells when their first frame begins to be painted.
    qputenv("TUNEGRID_PROBE_PAINT", "1");
    QApplication app(argc, argv);
    const QDir here(QCoreApplication::applicationDirPath());
    const QString tunegrid = here.absoluteFilePath(QStringLiteral("../src/tunegrid"));
    const QString baseline = here.absoluteFilePath(QStringLiteral("baseline_window"));
    if (!QFile::exists(tunegrid) || !QFile::exists(baseline)) {
        std::fprintf(stderr, "bench_mainwindow: build the tunegrid and baseline_window targets\n");
        return 1;
    }
    QTemporaryDir defaultConfig, bigConfig;
    if (!defaultConfig.isValid() || !bigConfig.isValid() ||
        !writeGridSize(bigConfig.path(), 15, 17))
        return 1;
    if (!benchStart("default 10 x 3", tunegrid, baseline, defaultConfig.path()) ||
        !benchStart("15 x 17", tunegrid, baseline, bigConfig.path()))
        return 1;

    // One layout pass and one page scroll over a full page of 255 cells (15 rows by 17 columns).
    QFile ini(QDir(bigConfig.path()).filePath(QStringLiteral("layout.ini")));
    if (!ini.open(QIODevice::WriteOnly) || ini.write("[Grid Options]\nRows=15\nColumns=17\n") < 0)
        return 1;
    ini.close();
    DialogPrompter prompter;
    LoneMainWindow lone(ini.fileName(), prompter);
    Model& model = lone.model;
    frmMain& window = lone.window;
    window.show();
    QCoreApplication::processEvents();
    if (window.cellCount() != 255) {
        std::fprintf(stderr, "bench_mainwindow: expected 255 cells, got %d\n", window.cellCount());
        return 1;
    }
    if (model.Tracks.size() < 2 * 255)
        model.Tracks.resize(2 * 255);
    for (int n = 0; n < 2 * 255; ++n) { // two pages of tracks: every caption changes
        model.Tracks[n].Description = QStringLiteral("Track %1 by Some Artist").arg(n + 1);
        model.Tracks[n].Location = QStringLiteral("/music/%1.mp3").arg(n + 1);
    }
    // The client area's resize event runs the pass, as a resize of the window does; each size
    // differs from the last, so that every control moves.
    QWidget* client = window.clientArea();
    QLabel* last = window.cell(254);
    std::vector<double> passes;
    const QSize sizes[2] = {client->size(), client->size() - QSize(160, 120)};
    for (int i = 0; i < 41; ++i) {
        const QRect before = last->geometry();
        QElapsedTimer t;
        t.start();
        client->resize(sizes[(i + 1) % 2]);
        passes.push_back(double(t.nsecsElapsed()) / 1e6);
        if (last->geometry() == before) {
            std::fprintf(stderr, "bench_mainwindow: the layout pass left the cells in place\n");
            return 1;
        }
    }
    client->resize(sizes[0]);
    QCoreApplication::processEvents();
    // Scroll right and back left, each scroll a new set of 255 captions; the repaint that
    // follows is timed apart, as the event loop runs it after the scroll has returned.
    std::vector<double> scrolls, paints;
    for (int i = 0; i < 41; ++i) {
        QElapsedTimer t;
        t.start();
        const QString before = window.cell(0)->text();
        window.ScrollPage(i % 2 ? PageNavigator::ScrollLeft : PageNavigator::ScrollRight);
        scrolls.push_back(double(t.nsecsElapsed()) / 1e6);
        if (window.cell(0)->text() == before) {
            std::fprintf(stderr, "bench_mainwindow: the scroll left the captions as they were\n");
            return 1;
        }
        t.restart();
        window.repaint();
        paints.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    const double layout = median(passes), scroll = median(scrolls), paint = median(paints);
    std::printf("one LayoutWindow pass over 255 cells: %.3f ms (median of %zu)\n", layout,
                passes.size());
    std::printf("one ScrollPage over 255 cells: %.3f ms, then one repaint of the window %.3f ms "
                "(medians of %zu)\n",
                scroll, paint, scrolls.size());
    result("LayoutWindow pass, 255 cells", layout, "ms", -1, "< 16 ms (one frame)", layout < 16);
    result("ScrollPage, 255 cells", scroll, "ms", -1, "< 16 ms (one frame)", scroll < 16);
    result("ScrollPage + repaint, 255 cells", scroll + paint, "ms", -1, "< 16 ms (one frame)",
           scroll + paint < 16);
    window.ShutDown();
    return 0;
}
