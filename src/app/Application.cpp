#include "app/Application.h"

#include "app/TerminationSignals.h"
#include "desktop/BringForward.h"
#include "playback/DeferredMediaEngine.h"
#include "playback/MediaProbe.h"
#include "playback/gst/GstMediaEngine.h"

#include <QTimer>

namespace tunegrid {

namespace {

std::unique_ptr<DeferredMediaEngine> gstreamerUnlessGiven(const MediaEngine* given) {
    if (given)
        return nullptr;
    return std::make_unique<DeferredMediaEngine>([] { return createGstMediaEngine(); });
}

} // namespace

Application::Application() : Application(Parts{}) {}

Application::Application(const Parts& parts)
    : termination_(std::make_unique<TerminationSignals>()),
      settings_(parts.settingsPath.isEmpty() ? Settings::defaultPath() : parts.settingsPath),
      ownMedia_(gstreamerUnlessGiven(parts.media)), tap_(parts.media ? *parts.media : *ownMedia_),
      // The window stops the channel only when it shuts down, by which time the channel stands.
      window_(model_, settings_, parts.prompter ? *parts.prompter : realPrompter_,
              [this] { channel_.StopAll(); }),
      channel_(tap_, window_, model_.Grid),
      realCellDialogs_(&window_, parts.editorPrompts ? *parts.editorPrompts : realEditorPrompts_),
      playback_(window_, model_, settings_, channel_,
                parts.dialogs ? *parts.dialogs : realCellDialogs_,
                parts.probes ? parts.probes : MediaProbeFactory(createGstMediaProbe)),
      amp_(parts.ampReadouts
               ? std::make_unique<AmpDisplay>(window_, channel_, playback_.transport())
               : nullptr),
      keys_(window_, model_, playback_), windowControl_(window_),
      mprisControl_(windowControl_, channel_, playback_.transport(), playback_.cuePlayer(), tap_),
      mpris_(mprisControl_) {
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
        channel_.WarmUp(locations);
    });
    QTimer::singleShot(0, &window_, [this] { mpris_.start(); });
}

void Application::bringForward() {
    bringWindowForward(window_);
}

} // namespace tunegrid
