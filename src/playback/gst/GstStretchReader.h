#pragma once

#include <QString>

#include <optional>
#include <stop_token>
#include <vector>

namespace tunegrid {

// Decodes the file from `fromNs` to `toNs` (file time) into the output's steady format
// (interleaved float, two channels, GstDesk::kRate), off the GUI thread. Nothing when the file
// cannot be read there, or when `stop` is asked for first.
std::optional<std::vector<float>> readStretch(const QString& uri, qint64 fromNs, qint64 toNs,
                                              std::stop_token stop);
// The file's length as its decoder tells it once it is ready; nothing when unknown.
std::optional<qint64> readLengthNs(const QString& uri, std::stop_token stop);

} // namespace tunegrid
