#pragma once

#include <QString>

namespace testaudio {

// Writes a short tone to `path` with GStreamer's command-line tools; the encoder is picked from
// the file's suffix (.mp3, .wav, .ogg, .flac). Returns false when the file could not be made.
bool makeTone(const QString& path, double seconds);

} // namespace testaudio
