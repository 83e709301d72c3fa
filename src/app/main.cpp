#include "app/TerminationSignals.h"
#include "core/Model.h"
#include "core/Settings.h"
#include "desktop/BringForward.h"
#include "desktop/Mpris.h"
#include "desktop/MprisWindowControl.h"
#include "desktop/SingleInstance.h"
#include "playback/MediaService.h"
#include "playback/OpenedTrackTap.h"
#include "ui/main/MainWindowKeys.h"
#include "ui/main/PlaybackController.h"
#include "ui/main/frmMain.h"

#include <QApplication>
#include <QFileInfo>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <memory>

namespace {

// Starting the media framework takes about as long as building the whole window, so it starts
// right after the window is shown rather than before. Until then nothing can be open: stop and
// close have nothing to act on, and the presence query finds no device.
class DeferredMediaService : public tunegrid::MediaService {
public:
    void start() {
        if (!real_)
            real_ = tunegrid::createGstMediaService();
    }
    int mciSendString(const QString& command, QString* reply, int replySize) override {
        if (!real_ &&
            (command.startsWith(QLatin1String("stop ")) || command == QLatin1String("close all"))) {
            if (reply)
                reply->clear();
            return tunegrid::MediaNoDevice;
        }
        start();
        return real_->mciSendString(command, reply, replySize);
    }
    int mciGetDeviceID(const QString& alias) override {
        return real_ ? real_->mciGetDeviceID(alias) : 0;
    }

private:
    std::unique_ptr<tunegrid::MediaService> real_;
};

long long microsecondsSinceEpoch() {
    using namespace std::chrono;
    return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

// With TUNEGRID_BENCH_SHOWN set, prints the wall-clock time (microseconds since the epoch) at which
// the main window was first shown, for the start-up benchmark.
void reportShownForBenchmark(QWidget& window) {
    if (qEnvironmentVariableIsEmpty("TUNEGRID_BENCH_SHOWN"))
        return;
    QTimer::singleShot(0, &window, [] {
        std::printf("tunegrid-shown %lld\n", microsecondsSinceEpoch());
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

    // One copy per settings folder, so two windows never overwrite each other's settings: a
    // later copy brings the running window forward and ends.
    tunegrid::SingleInstance instance(QFileInfo(tunegrid::Settings::defaultPath()).absolutePath());
    if (instance.acquire() == tunegrid::SingleInstance::Outcome::AlreadyRunning) {
        instance.askRunningToRaise();
        return 0;
    }

    tunegrid::TerminationSignals signals;
    tunegrid::Model model;
    tunegrid::Settings settings(tunegrid::Settings::defaultPath());
    DeferredMediaService media;
    tunegrid::OpenedTrackTap tap(media);
    tunegrid::frmMain window(model, settings, tap);
    // Cell clicks, the cue queue, the editor and file drops; goes before the window does.
    tunegrid::PlaybackController playback(window);
    // Paging, Stop Playing and the track-code window from the keyboard; goes before both.
    tunegrid::MainWindowKeys keys(window, playback);
    // Media keys and the desktop's player controls, over the session bus when there is one.
    tunegrid::MprisWindowControl mprisControl(window, playback, tap);
    tunegrid::MprisService mpris(mprisControl);
    QObject::connect(&instance, &tunegrid::SingleInstance::raiseRequested, &window,
                     [&window] { tunegrid::bringWindowForward(window); });

    QObject::connect(&window, &tunegrid::frmMain::programEnded, &app,
                     [] { QApplication::exit(0); });
    QObject::connect(&signals, &tunegrid::TerminationSignals::terminationRequested, &app,
                     [&window](int) {
                         window.ShutDown();
                         QApplication::exit(0);
                     });

    window.show();
    reportShownForBenchmark(window);
    QTimer::singleShot(0, &window, [&media] { media.start(); });
    QTimer::singleShot(0, &window, [&mpris] { mpris.start(); });
    return app.exec();
}
