#include "app/Application.h"

#include "app/AfterFirstFrame.h"
#include "app/MediaLayerUse.h"
#include "app/TerminationSignals.h"
#include "core/StartMarks.h"
#include "desktop/BringForward.h"
#include "playback/DeferredMediaEngine.h"
#include "ui/main/AmpDials.h"
#include "ui/main/NoteLine.h"

#include <QDesktopServices>
#include <QDir>
#include <QTimer>
#include <QUrl>

namespace tunegrid {

namespace {

std::unique_ptr<DeferredMediaEngine> gstreamerUnlessGiven(const MediaEngine* given) {
    if (given)
        return nullptr;
    return std::make_unique<DeferredMediaEngine>(layerMediaEngine);
}

// The start-up warm-up loads decoders and opens the output; the scan waits this long after the
// window shows so as not to compete with it.
constexpr int kScanAfterStartMs = 2000;

// What measures files beside a stand-in engine that plays nothing: nothing can be decoded.
class NoLoudnessMeter final : public LoudnessMeter {
public:
    std::optional<LoudnessMeasure> measure(const QString&, const std::atomic<bool>&) override {
        return LoudnessMeasure{};
    }
};

std::unique_ptr<LoudnessMeter> meterFor(const Application::Parts& parts) {
    if (parts.loudnessMeter)
        return parts.loudnessMeter();
    if (parts.media)
        return std::make_unique<NoLoudnessMeter>();
    return layerLoudnessMeter();
}

QString loudnessCachePathFor(const Application::Parts& parts) {
    if (!parts.loudnessCachePath.isEmpty() || parts.media)
        return parts.loudnessCachePath;
    return LoudnessCache::defaultPath();
}

std::unique_ptr<LoudnessScanner> makeScanner(LoudnessCache& cache,
                                             const Application::Parts& parts) {
    cache.load();
    return std::make_unique<LoudnessScanner>(cache, meterFor(parts));
}

QString stateFolderFor(const Application::Parts& parts) {
    if (!parts.stateFolder.isEmpty() || parts.media)
        return parts.stateFolder;
    return SessionFile::defaultFolder();
}

std::unique_ptr<SessionFile> sessionFileFor(const Application::Parts& parts) {
    const QString folder = stateFolderFor(parts);
    return folder.isEmpty() ? nullptr : std::make_unique<SessionFile>(folder);
}

std::unique_ptr<AsRunLog> asRunLogFor(const Application::Parts& parts) {
    const QString folder = stateFolderFor(parts);
    return folder.isEmpty() ? nullptr
                            : std::make_unique<AsRunLog>(folder + QStringLiteral("/as-run"));
}

// How long a failure of the as-run log stays on the status line.
constexpr int kAsRunNoteMs = 30000;

std::unique_ptr<OutputDevices> outputDevicesFor(const Application::Parts& parts) {
    return parts.outputDevices ? parts.outputDevices() : layerOutputDevices();
}

} // namespace

Application::Application() : Application(Parts{}) {}

Application::Application(const Parts& parts)
    : termination_(std::make_unique<TerminationSignals>()),
      settings_(parts.settingsPath.isEmpty() ? Settings::defaultPath() : parts.settingsPath),
      session_(sessionFileFor(parts)), asRun_(asRunLogFor(parts)),
      ownMedia_(gstreamerUnlessGiven(parts.media)), loudnessCache_(loudnessCachePathFor(parts)),
      scanner_(makeScanner(loudnessCache_, parts)),
      levelling_(parts.media ? *parts.media : *ownMedia_, *scanner_), tap_(levelling_),
      // The window stops the channel only when it shuts down, by which time the channel stands.
      window_(model_, settings_, parts.prompter ? *parts.prompter : realPrompter_,
              [this] {
                  keeper_.quit();
                  channel_.StopAll();
              }),
      devices_(outputDevicesFor(parts)), routing_(tap_, *devices_, model_.Playback),
      preListen_(tap_, routing_), outputMenu_(*window_.menu().mnuOutputDevice, routing_),
      channel_(tap_, window_, model_.Grid),
      realCellDialogs_(&window_, parts.editorPrompts ? *parts.editorPrompts : realEditorPrompts_,
                       scanner_.get()),
      playback_(window_, model_, settings_, channel_,
                parts.dialogs ? *parts.dialogs : realCellDialogs_,
                parts.probes ? parts.probes : MediaProbeFactory(layerMediaProbe)),
      trackLengths_(parts.probes ? parts.probes : MediaProbeFactory(layerMediaProbe)),
      amp_(parts.ampReadouts
               ? std::make_unique<AmpDisplay>(window_, channel_, playback_.transport(), parts.nowMs)
               : nullptr),
      endWarning_(window_, channel_, model_, playback_, amp_ ? amp_->plate() : nullptr,
                  parts.nowMs),
      keys_(window_, model_, playback_), windowControl_(window_),
      keeper_(model_, playback_.cuePlayer(), channel_, session_.get(), asRun_.get(),
              parts.wallClock),
      mprisControl_(windowControl_, channel_, playback_.transport(), playback_.cuePlayer(), tap_),
      mpris_(mprisControl_) {
    startMark("parts built");
    connect(&window_, &frmMain::programEnded, this, &Application::ended);
    realCellDialogs_.setTrimTools({&trackLengths_, &playback_.trimListener(), &preListen_});
    connectOutputs();
    connectShowRecord();
    startLoudnessScan();
    connect(termination_.get(), &TerminationSignals::terminationRequested, this, [this](int) {
        window_.ShutDown();
        Q_EMIT ended();
    });
}

Application::~Application() = default;

void Application::start() {
    // In the order they were asked for, once the first frame is on the screen: starting the media
    // framework alone takes about as long as building the whole window, and loading its layer
    // (the engine's start does) costs the start of every program that links it.
    new AfterFirstFrame(window_, [this] {
        if (ownMedia_) {
            ownMedia_->start();
            startMark("media service started");
        }
        // So that the first click plays as fast as later ones.
        QStringList locations;
        for (const TrackEntry& track : model_.Tracks)
            locations << track.Location;
        channel_.WarmUp(locations);
        rescanInBackground();
        startMark("warm-up asked for");
        // The show a crash cut short comes back before the desktop's controls first read the
        // player.
        restoreShow();
        startMark("show restored");
        mpris_.start();
        startMark("desktop controls started");
        devices_->start();
        startMark("output watch started");
    });
    window_.show();
    QTimer::singleShot(kScanAfterStartMs, scanner_.get(), [this] { scanner_->release(); });
}

void Application::connectOutputs() {
    playback_.setPreListen(&preListen_);
    keys_.setPreListen(&preListen_);
    const auto showNote = [this] { window_.noteLine()->setLasting(routing_.note()); };
    connect(&routing_, &OutputRouting::changed, this, showNote);
    showNote();
    connect(&routing_, &OutputRouting::choicesChanged, this,
            [this] { settings_.WriteOutputChoices(model_.Playback); });
}

void Application::restoreShow() {
    keeper_.restore();
    playback_.transport().heldOnOpen();
}

void Application::connectShowRecord() {
    keeper_.begin();
    connect(&playback_.transport(), &Transport::pauseChanged, &keeper_, &ShowKeeper::pauseChanged);
    QAction* stopAfter = window_.menu().mnuStopAfter;
    CuePlayer& cue = playback_.cuePlayer();
    connect(stopAfter, &QAction::toggled, this, [&cue](bool on) { cue.setStopAfter(on); });
    connect(&keeper_, &ShowKeeper::stopAfterSwitched, this, [this, stopAfter](bool on) {
        stopAfter->setChecked(on);
        if (amp_)
            amp_->plate()->setStopMark(on);
    });
    QAction* folder = window_.menu().mnuAsRunFolder;
    folder->setEnabled(asRun_ != nullptr);
    if (!asRun_)
        return;
    connect(folder, &QAction::triggered, this, [this] {
        // Made at once, so that the file manager opens it even before the first line.
        QDir().mkpath(asRun_->folder());
        QDesktopServices::openUrl(QUrl::fromLocalFile(asRun_->folder()));
    });
    // Told on the log's own thread; the note waits for the GUI thread.
    asRun_->setErrorListener([this](const QString& text) {
        QMetaObject::invokeMethod(
            this, [this, text] { window_.noteLine()->flashFor(text, kAsRunNoteMs); },
            Qt::QueuedConnection);
    });
}

void Application::startLoudnessScan() {
    levelling_.setTarget(model_.Playback.TargetLoudness);
    levelling_.setEnabled(true);
    // Held until the start-up warm-up is done.
    scanner_->hold();
    switchEvenLoudness(model_.Playback.EvenLoudness);
    connect(&window_, &frmMain::evenLoudnessSwitched, this, &Application::switchEvenLoudness);
    connect(scanner_.get(), &LoudnessScanner::progress, &window_, &frmMain::showLoudnessScan);
    DropPlacer& drops = playback_.dropPlacer();
    connect(&drops, &DropPlacer::started, scanner_.get(), &LoudnessScanner::hold);
    connect(&drops, &DropPlacer::ended, this, [this](const QStringList& placed) {
        scanner_->measureSoon(placed);
        scanner_->release();
        rescanInBackground();
    });
    playback_.cellActions().setStoredListener([this](const QString& location) {
        scanner_->measureSoon({location});
        rescanInBackground();
    });
}

void Application::switchEvenLoudness(bool on) {
    levelling_.setEnabled(on);
    // Off, nothing needs measuring: the background scan waits until it is on again.
    if (on == !scanHeldWhileOff_)
        return;
    scanHeldWhileOff_ = !on;
    if (on)
        scanner_->release();
    else
        scanner_->hold();
}

void Application::rescanInBackground() {
    scanner_->scanInBackground(loudnessScanOrder(model_.Tracks, model_.Grid.firstTrackOnPage()));
}

void Application::bringForward() {
    bringWindowForward(window_);
}

} // namespace tunegrid
