#include "ui/common/LedChaser.h"

#include <algorithm>

namespace tunegrid {

int LedChaser::litCount() const {
    return int(std::count(lit_.begin(), lit_.end(), true));
}

void LedChaser::setGroup(int group, bool on) {
    for (int b = 0; b < kGroups; ++b) {
        const int led = group + kGroups * b;
        if (led >= 0 && led < kLedCount)
            lit_[led] = on;
    }
}

void LedChaser::step(quint8& phase) {
    // A phase outside 0..4 (never produced here) would light nothing; bring it back in range.
    setGroup(phase % kGroups, false);
    phase = quint8((phase % kGroups + 1) % kGroups);
    setGroup(phase, true);
}

} // namespace tunegrid
