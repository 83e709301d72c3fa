#include "app/Application.h"

#include "app/TerminationSignals.h"
#include "desktop/BringForward.h"
#include "playback/DeferredMediaService.h"

#include <QTimer>

namespace tunegrid {

namespace {

std::unique_ptr<DeferredMediaService> gstreamerUnlessGiven(const MediaService* given) {
    if (given)
        return nullptr;
    return std::make_unique<DeferredMediaService>([] { return createGstMediaService(); });
}

} // namespace

Application::Application() : Application(Parts{}) {}

Application::Application(const Parts& parts)
    : termination_(std::make_unique<TerminationSignals>()),
      settings_(parts.settingsPath.isEmpty() ? Settings::defaultPath() : parts.settingsPath),
      ownMedia_(gstreamerUnlessGiven(parts.media)), tap_(parts.media ? *parts.media : *ownMedia_),
      window_(model_, settings_, tap_, parts.prompter),
      playback_(window_, parts.dialogs, parts.editorPrompts, parts.probes),
      amp_(parts.ampReadouts ? std::make_unique<AmpDisplay>(window_, playback_.transport())
                             : nullptr),
      keys_(window_, playback_), mprisControl_(window_, playback_, tap_), mpris_(mprisControl_) {
    connect(&window_, &frmMain::programEnded, this, &Application::ended);
    connect(termination_.get(), &TerminationSignals::terminationRequested, this, [this](int) {
        window_.ShutDown();
        Q_EMIT ended();
    });
}

Application::~Application() = default;

void Application::start() {
    window_.show();
    if (ownMedia_)
        QTimer::singleShot(0, &window_, [this] { ownMedia_->start(); });
    // Once the window is up, so that the first click plays as fast as later ones.
    QTimer::singleShot(0, &window_, [this] {
        QStringList locations;
        for (const TrackEntry& track : model_.Tracks)
            locations << track.Location;
        window_.channel().WarmUp(locations);
    });
    QTimer::singleShot(0, &window_, [this] { mpris_.start(); });
}

void Application::bringForward() {
    bringWindowForward(window_);
}

} // namespace tunegrid
