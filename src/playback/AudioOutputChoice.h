#pragma once

#include <chrono>
#include <optional>

namespace tunegrid {

// Which audio sink new pipelines get, and when the outputs are worth trying again. The sound
// server of a desktop session may come up after the programs started with it: while only the
// silent stand-in was found, the outputs are looked at again, though no more often than
// `lookAgainAfter`, since every look costs time and makes the sound libraries complain.
class AudioOutputChoice {
public:
    enum class Kind { Unknown, Automatic, Silent };
    using Clock = std::chrono::steady_clock;

    explicit AudioOutputChoice(Clock::duration lookAgainAfter) : lookAgainAfter_(lookAgainAfter) {}

    Kind kind() const { return kind_; }

    // When the outputs should be tried next: at once while nothing is known, `lookAgainAfter`
    // the last look while it found only the silent stand-in, never once a real output was found
    // (the automatic sink then makes its own choice for every pipeline).
    std::optional<Clock::time_point> nextLookAt() const {
        switch (kind_) {
        case Kind::Unknown:
            return Clock::time_point::min();
        case Kind::Silent:
            return lastLook_ + lookAgainAfter_;
        case Kind::Automatic:
            break;
        }
        return std::nullopt;
    }

    void looked(Kind found, Clock::time_point at) {
        if (found == Kind::Unknown)
            return;
        kind_ = found;
        lastLook_ = at;
    }

private:
    Clock::duration lookAgainAfter_;
    Kind kind_ = Kind::Unknown;
    Clock::time_point lastLook_{};
};

} // namespace tunegrid
