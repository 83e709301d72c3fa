#pragma once

#include <QtGlobal>

#include <array>

namespace tunegrid {

// The 25 LEDs of the LED bar and the chaser that lights one interleaved group at a time.
// Group g holds LEDs g, g + 5, g + 10, g + 15 and g + 20. The phase lives in the grid state so
// that a rebuild of the window continues the chase where it stopped.
class LedChaser {
public:
    static constexpr int kLedCount = 25;
    static constexpr int kGroups = 5;

    // Every LED starts dark, the way the bar is designed.
    bool isLit(int led) const { return led >= 0 && led < kLedCount && lit_[led]; }
    int litCount() const;

    // One tick: darkens the group of `phase`, moves the phase on, lights the new group.
    void step(quint8& phase);

private:
    void setGroup(int group, bool on);
    std::array<bool, kLedCount> lit_{};
};

} // namespace tunegrid
