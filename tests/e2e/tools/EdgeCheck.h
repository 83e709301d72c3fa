#pragma once

// The edges half of the recording analysis (tests/e2e/tools/soundcheck): how a tone falls to
// silence, how long a tone is heard, and how two tones overlap, in a recording that
// `soundcheck record` left (EdgeAnalysis.h does the finding). Every tone must sit on a multiple
// of 100 Hz, and tones heard together 200 Hz or more apart. Times are in seconds from the
// recording's start.
#include <QString>
#include <QStringList>

namespace edgecheck {

// Each tone's levels are read with the server's dropouts within it bridged (EdgeAnalysis'
// dropoutsOf); each line ends with how many of them fall within what it measures, and how many
// of those fall within 20 ms of its edges, where they may have moved them.

// soundcheck fade NAME HZ [KEY_NS...]: the first fall to silence of the tone of HZ:
//   "FALL|hz|sound|start|floor|silent|length_ms|steady_db|largest_step_db|dropouts|at_edges"
// then for each wall-clock time KEY_NS (of a key press), where it falls in the recording and how
// long from it the fall began and the silence came: "KEY|ns|at|to_start_ms|to_silent_ms".
// 1 when the recording cannot be read or the tone never falls silent after sounding steadily.
int fade(const QString& name, double hz, const QStringList& keysNs);

// soundcheck heard NAME HZ: "HEARD|hz|start|end|length_ms|level_db|dropouts|at_edges"
// (EdgeAnalysis' findHeard), or "HEARD|hz|-|-|0|-|0|0" when the tone is not heard at all.
int heard(const QString& name, double hz);

// soundcheck overlap NAME HZ_A HZ_B: how long the tones of HZ_A and HZ_B (which follows it) sound
// together, and the momentary loudness meanwhile beside each one's own (the median of its
// momentary loudness where it plays alone), every window that holds a dropout left out:
//   "OVERLAP|a|b|start|end|length_ms|own_a|own_b|lowest|highest|dropouts|at_edges"
// ("-" and a length of 0 when they never sound together).
int overlap(const QString& name, double hzA, double hzB);

// soundcheck steady NAME HZ FROM_NS TO_NS: whether the tone of HZ holds its level between the
// wall-clock times FROM_NS and TO_NS (as the arrivals place them in the recording): the median of
// its 10 ms windows there, the lowest and highest of them, and the stretches of digital silence
// within (a gap, or a dropout of the server: the two cannot be told apart), which the level
// figures leave out:
//   "STEADY|hz|from|to|median_db|lowest_db|highest_db|silences"
// 1 when the recording cannot be read or the span lies outside it.
int steady(const QString& name, double hz, qint64 fromNs, qint64 toNs);

} // namespace edgecheck
