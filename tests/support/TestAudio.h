#pragma once

#include <QString>

namespace testaudio {

// Writes a short tone to `path` with GStreamer's command-line tools; the encoder is picked from
// the file's suffix (.mp3, .wav, .ogg, .flac). Returns false when the file could not be made.
// An artist or title given (a word: no blanks, quotes or commas) goes into the file's tags.
bool makeTone(const QString& path, double seconds, const QString& artist = QString(),
              const QString& title = QString());

// Writes a 440 Hz sine of peak `amplitude` (1 is full scale) in `channels` channels, otherwise as
// makeTone does.
bool makeSine(const QString& path, double seconds, double amplitude, int channels = 2);

// Writes a sine of `hz` at 0.8 of full scale, otherwise as makeTone does.
bool makeSineAt(const QString& path, double seconds, double hz);

// Writes a sine of `hz` and peak `amplitude` in every one of `channels` channels at `rate`,
// otherwise as makeTone does; amplitude 0 writes digital silence.
bool makeSineWave(const QString& path, double seconds, double hz, double amplitude, int channels,
                  int rate);

// Writes a standard MIDI file of one piano note lasting about `seconds`, byte by byte.
bool makeMidi(const QString& path, double seconds);

// Copies the first `bytes` bytes of `from` to `to`: a file cut off in the middle.
bool makeTruncatedCopy(const QString& from, const QString& to, qint64 bytes);

} // namespace testaudio
