// Start-up of the main window against a bare Qt window with a menu bar and 30 labels, both
// started as child processes in this run: time from the start of the process to the window being
// shown, and peak memory (the child's maximum resident set). Then one layout pass over 255 cells.
#include "core/Model.h"
#include "core/Settings.h"
#include "playback/MediaService.h"
#include "ui/main/frmMain.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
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

namespace {

long long microsecondsSinceEpoch() {
    using namespace std::chrono;
    return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

struct StartUp {
    double shownMs = -1; // from just before the fork to the child's "shown" line
    long peakKb = -1;    // the child's maximum resident set
};

// Starts `program`, waits for its "tunegrid-shown <epoch ms>" line, ends it with SIGTERM.
StartUp measureStart(const QString& program, const QString& configHome) {
    StartUp result;
    int out[2];
    if (::pipe(out) != 0)
        return result;
    const std::string path = program.toStdString();
    const std::string config = configHome.toStdString();
    const long long before = microsecondsSinceEpoch();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        ::close(out[0]);
        ::close(out[1]);
        ::setenv("TUNEGRID_BENCH_SHOWN", "1", 1);
        ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
        ::execl(path.c_str(), path.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(out[1]);
    std::string text;
    char buffer[256];
    ssize_t n;
    while (text.find('\n') == std::string::npos && (n = ::read(out[0], buffer, sizeof buffer)) > 0)
        text.append(buffer, size_t(n));
    ::close(out[0]);
    const auto at = text.find("tunegrid-shown ");
    if (at != std::string::npos)
        result.shownMs = double(std::stoll(text.substr(at + 15)) - before) / 1000.0;
    ::kill(pid, SIGTERM);
    int status = 0;
    struct rusage usage {};
    if (::wait4(pid, &status, 0, &usage) == pid)
        result.peakKb = usage.ru_maxrss;
    return result;
}

template <typename T> T median(std::vector<T> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

class SilentMedia : public MediaService {
public:
    int mciSendString(const QString&, QString* reply, int) override {
        if (reply)
            reply->clear();
        return 0;
    }
    int mciGetDeviceID(const QString&) override { return 0; }
};

} // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QDir here(QCoreApplication::applicationDirPath());
    const QString tunegrid = here.absoluteFilePath(QStringLiteral("../src/tunegrid"));
    const QString baseline = here.absoluteFilePath(QStringLiteral("baseline_window"));
    if (!QFile::exists(tunegrid) || !QFile::exists(baseline)) {
        std::fprintf(stderr, "bench_mainwindow: build the tunegrid and baseline_window targets\n");
        return 1;
    }
    QTemporaryDir config;
    if (!config.isValid())
        return 1;

    // Alternate the two programs so that both see the same state of the machine.
    const int runs = 15;
    std::vector<double> appMs, baseMs;
    std::vector<long> appKb, baseKb;
    measureStart(tunegrid, config.path()); // warm the caches and write the settings file once
    measureStart(baseline, config.path());
    for (int i = 0; i < runs; ++i) {
        const StartUp a = measureStart(tunegrid, config.path());
        const StartUp b = measureStart(baseline, config.path());
        if (a.shownMs < 0 || b.shownMs < 0) {
            std::fprintf(stderr, "bench_mainwindow: a child did not report its window\n");
            return 1;
        }
        appMs.push_back(a.shownMs);
        baseMs.push_back(b.shownMs);
        appKb.push_back(a.peakKb);
        baseKb.push_back(b.peakKb);
    }
    const double a = median(appMs), b = median(baseMs);
    const long am = median(appKb), bm = median(baseKb);
    std::printf("start to window shown: tunegrid %.1f ms, bare Qt window %.1f ms, ratio %.2f "
                "(goal <= 1.20)\n",
                a, b, b > 0 ? a / b : 0.0);
    std::printf("peak memory: tunegrid %.1f MB, bare Qt window %.1f MB, difference %.1f MB "
                "(goal <= 10)\n",
                am / 1024.0, bm / 1024.0, (am - bm) / 1024.0);

    // One layout pass over a full page of 255 cells (15 rows by 17 columns).
    QFile ini(QDir(config.path()).filePath(QStringLiteral("layout.ini")));
    if (!ini.open(QIODevice::WriteOnly) || ini.write("[Grid Options]\nRows=15\nColumns=17\n") < 0)
        return 1;
    ini.close();
    Model model;
    Settings settings(ini.fileName());
    SilentMedia media;
    frmMain window(model, settings, media);
    window.show();
    QCoreApplication::processEvents();
    if (window.cellCount() != 255) {
        std::fprintf(stderr, "bench_mainwindow: expected 255 cells, got %d\n", window.cellCount());
        return 1;
    }
    std::vector<double> passes;
    const QSize sizes[2] = {QSize(900, 700), QSize(640, 480)};
    for (int i = 0; i < 41; ++i) {
        window.resize(sizes[i % 2]); // a real change of size, so every control moves
        QCoreApplication::processEvents();
        QElapsedTimer t;
        t.start();
        window.LayoutWindow();
        passes.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    std::printf("one LayoutWindow pass over 255 cells: %.3f ms (median of %zu)\n", median(passes),
                passes.size());
    window.ShutDown();
    return 0;
}
