/*
 * Keeps the counters in a function-local static created on first use, and steps the CD and LED
 * states of an animation from them.
 */
#include "ui/dialogs/InstructionsAnimation.h"

namespace tunegrid {

InstructionsCounters& instructionsCounters() {
    static InstructionsCounters counters;
    return counters;
}

void InstructionsAnimation::cdStep() {
    // In a fresh animation nothing is visible yet, so hiding the current frame changes nothing.
    // The modulo keeps an out-of-range counter inside the array.
    cdVisible_[counters_.cdFrame % GridState::kCdFrames] = false;
    counters_.cdFrame = static_cast<quint8>((counters_.cdFrame + 1) % GridState::kCdFrames);
    cdVisible_[counters_.cdFrame] = true;
}

void InstructionsAnimation::ledStep() {
    chaser_.step(counters_.ledPhase);
}

int InstructionsAnimation::visibleCdFrame() const {
    for (int i = 0; i < GridState::kCdFrames; ++i) {
        if (cdVisible_[static_cast<size_t>(i)])
            return i;
    }
    return -1;
}

} // namespace tunegrid
