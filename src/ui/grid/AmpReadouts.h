#pragma once

#include <QString>

#include <optional>

namespace tunegrid {

// The name plate: the playing track's time left as "-m:ss" (or "-h:mm:ss"), the time played
// ("m:ss") when its length is unknown, the program's name when nothing plays. Time left is
// rounded up, so that the plate never reads "-0:00" while the track still sounds.
QString plateText(bool playing, std::optional<qint64> positionMs, std::optional<qint64> durationMs);

// Where a VU meter's needle points, from 0 (the left stop) to 1 (the right stop), for a level
// in dB below full scale. 0 VU stands at -18 dBFS, the scale runs from -20 to +3 VU and is
// linear in amplitude, as the meter's own printed scale.
double vuDeflection(double levelDb);

// How long the plate's text stands before it changes, for a track at `positionMs`: the time
// to the next whole second of time left (or of time played, when the length is unknown), so
// that the plate counts as a clock does rather than up to a second late.
int plateRefreshMs(std::optional<qint64> positionMs, std::optional<qint64> durationMs);

// The angles of the picture's moving parts, in degrees clockwise from straight up: a needle
// swings from -48 (the left stop, -20 VU) to +48 (+3 VU); the volume knob's pointer from -135
// (silence) to +135 (full volume), over the eleven dots of its scale.
double needleDegrees(double deflection);
double knobDegrees(int percent);
// The level a drag on the knob sets: `upPixels` upwards from where the button went down, at
// `startPercent`; twice the knob's height spans the whole scale.
int knobDragPercent(int startPercent, double upPixels, double knobPixels);

// A needle's ballistics: it follows its target as a VU meter does, reaching 99 % of a step in
// about 300 ms, rising and falling alike.
class VuNeedle {
public:
    static constexpr double kRiseMs = 300;

    // Moves the needle `elapsedMs` towards `target` (0..1).
    void follow(double target, double elapsedMs);
    double value() const { return value_; }
    // At the left stop, as when nothing plays and the needle has settled.
    bool atRest() const { return value_ < 1e-3; }

private:
    double value_ = 0;
};

} // namespace tunegrid
