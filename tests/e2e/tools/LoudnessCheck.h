#pragma once

// The loudness half of the recording analysis (tests/e2e/tools/soundcheck): integrated loudness
// and true peak (EBU R128, through libebur128) of stretches of a recording or of a WAV file, and
// where the level of a recording steps as one tone gives way to the next. Every time is in
// seconds from the recording's first sound (its first sample above -60 dBFS).
#include <QString>

namespace loudnesscheck {

// soundcheck loudness NAME SPANS: for each line "label start end" of the file SPANS, the
// integrated loudness and the true peak of NAME.raw (the recorder's left channel, counted as
// both of a stereo stream whose channels are equal) from start to end. Prints one line
// "LOUDNESS|label|lufs|dbtp" each. 1 when the recording or the spans cannot be read.
int spans(const QString& name, const QString& spansPath);

// soundcheck step NAME FROM_HZ TO_HZ: where in NAME.raw a tone of FROM_HZ gives way to one of
// TO_HZ (told by the length of each half cycle, to about a millisecond), the level on each side
// (the median peak of its half cycles), the time of the level step when the two differ by 3 dB
// or more, and how far from that change any half cycle's peak is more than 1 dB off its side's
// level. Half cycles cut by a dropout of the server (a millisecond or more of digital silence)
// are left out; `dropout` is 1 when one falls on the change itself, which then cannot be judged.
// Prints "STEP|from|to|change|before_db|after_db|step (or -)|off_ms|dropout". 1 when no such
// change is found.
int step(const QString& name, double fromHz, double toHz);

// soundcheck file-loudness WAV: the integrated loudness and the true peak of a 16-bit PCM WAV
// file, all its channels. Prints "FILE|lufs|dbtp".
int file(const QString& wavPath);

} // namespace loudnesscheck
