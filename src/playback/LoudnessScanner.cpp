#include "playback/LoudnessScanner.h"

namespace tunegrid {

class LoudnessScanner::Worker {};

LoudnessScanner::~LoudnessScanner() = default;

} // namespace tunegrid
