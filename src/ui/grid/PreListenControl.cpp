/*
 * Plays one track at a time on the pre-listen output, on behalf of the window and command that
 * started it. toggle starts or stops; jump restarts the engine at a moved start within the
 * remembered window; takeKey maps the table's pre-listen keys onto jump and stopFrom. from_ and
 * command_ are set only after a start succeeds and cleared by forget. A poll and routing changes
 * clear them once the sound ends by itself.
 */
#include "ui/grid/PreListenControl.h"

#include "playback/BlankFreePath.h"
#include "playback/OutputRouting.h"
#include "ui/grid/KeyCodes.h"
#include "ui/grid/KeyTable.h"

namespace tunegrid {

PreListenControl::PreListenControl(MediaEngine& engine, const OutputRouting& routing)
    : engine_(engine), routing_(routing) {
    poll_.setInterval(kPollMs);
    connect(&poll_, &QTimer::timeout, this, &PreListenControl::poll);
    // Any routing change is reported, since availability may have changed even when nothing plays.
    connect(&routing_, &OutputRouting::changed, this, [this] {
        // An output that went away took the pre-listen with it (the engine stops it).
        if (playing() && !available())
            forget();
        Q_EMIT stateChanged();
    });
}

// Whatever still sounds on the headphones belongs to nobody once the windows are gone.
PreListenControl::~PreListenControl() {
    if (playing())
        engine_.stopPreListen();
}

bool PreListenControl::available() const {
    return routing_.preListenOn();
}

QString PreListenControl::whyOff() const {
    return routing_.whyPreListenOff();
}

PreListenControl::Result PreListenControl::toggle(PreListenWindow from, int command,
                                                  const QString& path, const TrackTrim& window) {
    // The same window and command again acts as a stop switch.
    if (playingCommand(from, command)) {
        stop();
        return Result::Stopped;
    }
    if (!available())
        return Result::Off;
    // An empty path from blankFreePath fails before any state is touched.
    const QString uri = blankFreePath(path);
    if (uri.isEmpty())
        return Result::Failed;
    // Stored before startAt because startAt and later jumps play uri_ and path_.
    uri_ = uri;
    path_ = path;
    window_ = window;
    if (!startAt(window)) {
        stop();
        return Result::Failed;
    }
    // Set only after a successful start, so playing() stays false until something sounds.
    from_ = from;
    command_ = command;
    Q_EMIT stateChanged();
    return Result::Started;
}

QString PreListenControl::whyNot(Result result, const QString& description) const {
    switch (result) {
    case Result::Off:
        return whyOff();
    case Result::Failed:
        return QStringLiteral("The file of \"%1\" cannot be played.").arg(description);
    case Result::Started:
    case Result::Stopped:
        break;
    }
    return QString();
}

bool PreListenControl::startAt(const TrackTrim& playing) {
    playingWindow_ = playing;
    if (engine_.preListen(uri_, path_, playing) != MediaOk)
        return false;
    poll_.start();
    return true;
}

bool PreListenControl::jump(PreListenWindow from, qint64 deltaMs) {
    if (!playingFrom(from))
        return false;
    // No position means the pre-listen has ended; the key still counts as taken.
    const std::optional<qint64> played = engine_.preListenPositionMs();
    if (!played) {
        forget();
        Q_EMIT stateChanged();
        return true;
    }
    // The engine's position is counted from the current window's start: started at 5000, played
    // 12000, plus 10000 gives 27000.
    const qint64 at = playingWindow_.startMs.value_or(0) + *played + deltaMs;
    if (window_.endMs && at >= *window_.endMs) {
        stop();
        return true;
    }
    // Back to (or before) the start is the window as it was started, untrimmed start and all.
    const TrackTrim moved = at <= window_.startMs.value_or(0)
                                ? window_
                                : TrackTrim{std::optional<qint64>(at), window_.endMs};
    if (!startAt(moved)) {
        stop();
        return true;
    }
    Q_EMIT stateChanged();
    return true;
}

bool PreListenControl::stopFrom(PreListenWindow from) {
    if (!playingFrom(from))
        return false;
    stop();
    return true;
}

void PreListenControl::stop() {
    // The signal goes out only when something was playing, though the engine is told to stop
    // either way.
    const bool was = playing();
    engine_.stopPreListen();
    forget();
    if (was)
        Q_EMIT stateChanged();
}

bool PreListenControl::takeKey(PreListenWindow from, int qtKey) {
    if (!playingFrom(from))
        return false;
    // Held keys make no difference here, and the keypad's keys count as their main-keyboard twins.
    const KeyBinding* key = findKey(KeyPlace::PreListen, virtualKeyCode(qtKey, false), 0);
    if (!key)
        return false;
    switch (key->action) {
    case KeyAction::PreListenBack:
        return jump(from, -kJumpMs);
    case KeyAction::PreListenForward:
        return jump(from, kJumpMs);
    case KeyAction::PreListenStop:
        return stopFrom(from);
    default:
        return false;
    }
}

void PreListenControl::poll() {
    // A position means it still sounds.
    if (!playing() || engine_.preListenPositionMs())
        return;
    forget();
    Q_EMIT stateChanged();
}

// Only forgets: the engine is not told to stop, so callers stop it first where needed.
void PreListenControl::forget() {
    poll_.stop();
    from_ = PreListenWindow::None;
    command_ = 0;
}

} // namespace tunegrid
