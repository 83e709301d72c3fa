#pragma once

#include "core/Model.h"

#include <QString>

namespace tunegrid {

// Whether the playing cell's track is sounding, held paused, or nothing plays.
enum class Sounding { Idle, Playing, Paused };

// What a screen reader says of cell `cell` of the shown page. Every cell of an empty grid shows
// the same placeholder, so the words come from the table rather than from the caption.
namespace cellspeech {

// The cell's code in the whole table, the way the find list shows it, then its description:
// "C10 Night Train"; an empty cell is its code alone.
QString name(const Model& model, int cell);

// "playing", "paused", "queued 2", "queued 2 and 5", "playing, queued 3", "empty"; nothing for
// a track that only waits to be clicked.
QString state(const Model& model, int cell, Sounding sounding);

} // namespace cellspeech

} // namespace tunegrid
