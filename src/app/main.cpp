#include "core/Model.h"
#include "core/Settings.h"
#include "playback/MediaService.h"
#include "ui/main/TerminationSignals.h"
#include "ui/main/frmMain.h"

#include <QApplication>
#include <QDateTime>
#include <QTimer>

#include <cstdio>

namespace {

// With TUNEGRID_BENCH_SHOWN set, prints the wall-clock time (ms since the epoch) at which the main
// window was first shown, for the start-up benchmark.
void reportShownForBenchmark(QWidget& window) {
    if (qEnvironmentVariableIsEmpty("TUNEGRID_BENCH_SHOWN"))
        return;
    QTimer::singleShot(0, &window, [] {
        std::printf("tunegrid-shown %lld\n",
                    static_cast<long long>(QDateTime::currentMSecsSinceEpoch()));
        std::fflush(stdout);
    });
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("tunegrid"));
    QApplication::setApplicationVersion(QStringLiteral(TUNEGRID_VERSION));
    // Closing the window ends the program through ShutDown; nothing else may quit it first.
    QApplication::setQuitOnLastWindowClosed(false);

    tunegrid::TerminationSignals signals;
    tunegrid::Model model;
    tunegrid::Settings settings(tunegrid::Settings::defaultPath());
    const auto media = tunegrid::createGstMediaService();
    tunegrid::frmMain window(model, settings, *media);

    QObject::connect(&window, &tunegrid::frmMain::programEnded, &app,
                     [] { QApplication::exit(0); });
    QObject::connect(&signals, &tunegrid::TerminationSignals::terminationRequested, &app,
                     [&window](int) {
                         window.ShutDown();
                         QApplication::exit(0);
                     });

    window.show();
    reportShownForBenchmark(window);
    return app.exec();
}
