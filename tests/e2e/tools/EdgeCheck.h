#pragma once

// The edges half of the recording analysis (tests/e2e/tools/soundcheck): how a tone falls to
// silence, how long a tone is heard, and how two tones overlap, in a recording that
// `soundcheck record` left (EdgeAnalysis.h does the finding). Every tone must sit on a multiple
// of 100 Hz, and tones heard together 200 Hz or more apart. Times are in seconds from the
// recording's start.
#include <QString>
#include <QStringList>

namespace edgecheck {

// soundcheck fade NAME HZ [KEY_NS...]: the first fall to silence of the tone of HZ:
//   "FALL|hz|sound|start|floor|silent|length_ms|steady_db|largest_step_db|dropouts"
// (dropouts: the server's, from the tone's first sound to where its fall reaches the floor);
// then for each wall-clock time KEY_NS (of a key press), where it falls in the recording and how
// long from it the fall began and the silence came: "KEY|ns|at|to_start_ms|to_silent_ms".
// 1 when the recording cannot be read or the tone never falls silent after sounding steadily.
int fade(const QString& name, double hz, const QStringList& keysNs);

// soundcheck heard NAME HZ: "HEARD|hz|start|end|length_ms|level_db" (EdgeAnalysis' findHeard),
// or "HEARD|hz|-|-|0|-" when the tone is not heard at all.
int heard(const QString& name, double hz);

// soundcheck overlap NAME HZ_A HZ_B: how long the tones of HZ_A and HZ_B (which follows it) sound
// together, and the momentary loudness meanwhile beside each one's own (the median of its
// momentary loudness where it plays alone):
//   "OVERLAP|a|b|start|end|length_ms|own_a|own_b|lowest|highest|dropouts"
// ("-" and a length of 0 when they never sound together; dropouts: the server's, around the
// overlap).
int overlap(const QString& name, double hzA, double hzB);

} // namespace edgecheck
