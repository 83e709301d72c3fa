#include "ui/dialogs/InstructionsAnimation.h"

namespace tunegrid {

InstructionsCounters& instructionsCounters() {
    static InstructionsCounters counters;
    return counters;
}

void InstructionsAnimation::cdStep() {
    cdVisible_[counters_.cdFrame % kCdFrames] = false;
    counters_.cdFrame = static_cast<quint8>((counters_.cdFrame + 1) % kCdFrames);
    cdVisible_[counters_.cdFrame] = true;
}

void InstructionsAnimation::ledStep() {
    for (int i = 0; i < kLedGroups; ++i)
        ledLit_[static_cast<size_t>(counters_.ledPhase % kLedGroups + kLedGroups * i)] = false;
    counters_.ledPhase = static_cast<quint8>((counters_.ledPhase + 1) % kLedGroups);
    for (int i = 0; i < kLedGroups; ++i)
        ledLit_[static_cast<size_t>(counters_.ledPhase + kLedGroups * i)] = true;
}

int InstructionsAnimation::visibleCdFrame() const {
    for (int i = 0; i < kCdFrames; ++i) {
        if (cdVisible_[static_cast<size_t>(i)])
            return i;
    }
    return -1;
}

} // namespace tunegrid
