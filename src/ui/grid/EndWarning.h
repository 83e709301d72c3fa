#pragma once

#include <QtGlobal>

#include <functional>
#include <optional>

namespace tunegrid {

// What the warning before a track's end reads of the track and of the options.
struct EndWarningInput {
    std::optional<qint64> positionMs;
    std::optional<qint64> lengthMs; // nothing (or not above 0): unknown, and nobody is warned
    int warnSeconds = 0;            // 0: never warn
    int segueMs = 0;
    bool nextQueued = false; // a queued track will follow in the same stream
    bool paused = false;
};

// Where the track stops sounding alone, in milliseconds of its own position: the start of the
// overlap when a queued track segues in, else its end; nothing while the length is unknown.
// The overlap is left out of a track shorter than twice it, as the engine leaves it out.
std::optional<qint64> soundsAloneUntilMs(const EndWarningInput& in);

// Whether the position lies within the last `warnSeconds` before that point. The point itself
// is outside: from there on the next track sounds, or nothing does.
bool isInWarning(const EndWarningInput& in);

// How the warning colour stands at a moment: not at all, lit, or the dark half of a blink.
enum class WarningShade { None, Lit, Unlit };

// The warning's blink, 2 Hz, half lit and half dark, lit the moment the warning begins. A paused
// track shows the colour steadily: it comes no nearer its end while it waits, and the plate
// already blinks its text to say it is paused; on resume the blink starts afresh, lit.
class EndWarning {
public:
    static constexpr int kHalfBlinkMs = 250;

    // `nowMs` is a monotonic clock in milliseconds.
    explicit EndWarning(std::function<qint64()> nowMs);

    // Takes the track as it stands now.
    void update(const EndWarningInput& in);
    // The track changed or stopped: the warning ends, and the next one blinks from its start.
    void reset();

    bool isActive() const { return active_; }
    bool isBlinking() const { return active_ && !paused_; }
    WarningShade shade() const;
    // How long until the shade changes by the clock alone; nothing when only the track can
    // change it.
    std::optional<int> msToNextChange() const;

private:
    qint64 blinkElapsedMs() const;

    std::function<qint64()> nowMs_;
    bool active_ = false;
    bool paused_ = false;
    qint64 blinkSinceMs_ = 0;
};

} // namespace tunegrid
