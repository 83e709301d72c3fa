#pragma once

#include "playback/SoundServerWatch.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <optional>
#include <utility>

namespace tunegrid {

// Which audio sink new pipelines get, and when the outputs are worth trying again. The sound
// server of a desktop session may come up after the programs started with it: while only the
// silent stand-in was found, the outputs are looked at again, though no more often than
// `lookAgainAfter`, since every look costs time and makes the sound libraries complain. A sound
// server seen to come or go calls for a look at once, whatever was found before.
class AudioOutputChoice {
public:
    enum class Kind { Unknown, Automatic, Silent };
    using Clock = std::chrono::steady_clock;
    using Generation = std::uint64_t;

    explicit AudioOutputChoice(Clock::duration lookAgainAfter) : lookAgainAfter_(lookAgainAfter) {}

    // A server makes its socket a moment before it answers there (it binds, then listens), and
    // the socket's appearance is what wakes the look: a look that met only the silent stand-in
    // just after a server came up is tried again soon, a few times, each wait twice the one
    // before (0.1 s, 0.2 s, ... about 13 s in all), without waiting for a click.
    static constexpr int kSettleRetries = 7;
    static constexpr Clock::duration kFirstSettleWait = std::chrono::milliseconds(100);

    Kind kind() const { return kind_; }

    // Moves on whenever the sound server came or went, or a look found another kind of output.
    // An output opened under an older generation may belong to a server that is gone, or be the
    // silent stand-in where a real output is now to be had.
    Generation generation() const { return generation_; }

    // A look must come before the next pipeline starts: nothing is known yet, or the server
    // changed since the last look began.
    bool lookDue() const { return kind_ == Kind::Unknown || lookSaw_ != serverChanges_; }

    // When the outputs should be tried next: at once while a look is due; while only the silent
    // stand-in was found, at the next retry after a server came up, else `lookAgainAfter` the
    // last look; else only once the server changes (the automatic sink makes its own choice for
    // every pipeline).
    std::optional<Clock::time_point> nextLookAt() const {
        if (lookDue())
            return Clock::time_point::min();
        if (kind_ == Kind::Silent)
            return retryAt_ ? *retryAt_ : lastLook_ + lookAgainAfter_;
        return std::nullopt;
    }

    // A look is wanted soon though nothing asked for it: a server that just came up has not
    // answered yet.
    bool retryPending() const { return kind_ == Kind::Silent && retryAt_.has_value(); }

    // The sound server's sockets as they are now; true when they differ from what was seen
    // before, which makes a look due at once. The first sight is no change: a look is due then
    // anyway.
    bool serverSeen(SocketMarks marks) {
        if (marks_ == marks)
            return false;
        const bool changed = marks_.has_value();
        marks_ = std::move(marks);
        if (changed) {
            ++serverChanges_;
            ++generation_;
        }
        // A server that is there may still be starting: one seen at the program's start too.
        const bool present = std::any_of(marks_->begin(), marks_->end(),
                                         [](const SocketMark& m) { return m.present; });
        settleLeft_ = present ? kSettleRetries : 0;
        settleWait_ = kFirstSettleWait;
        return changed;
    }

    // What a look starting now will have seen of the server; given back to `looked`, so that a
    // change of the server during the look leaves another look due.
    std::uint64_t lookStarts() const { return serverChanges_; }

    // A look that saw the server as it is now.
    void looked(Kind found, Clock::time_point at) { looked(found, at, serverChanges_); }
    void looked(Kind found, Clock::time_point at, std::uint64_t sawServer) {
        if (found == Kind::Unknown)
            return;
        if (kind_ != Kind::Unknown && found != kind_)
            ++generation_;
        kind_ = found;
        lastLook_ = at;
        lookSaw_ = sawServer;
        // Only a look that saw the server as it is now counts as a retry: one that began before
        // a change is followed by a due look anyway.
        if (found == Kind::Silent && sawServer == serverChanges_ && settleLeft_ > 0) {
            retryAt_ = at + settleWait_;
            settleWait_ *= 2;
            --settleLeft_;
        } else if (sawServer == serverChanges_) {
            retryAt_.reset();
        }
    }

private:
    Clock::duration lookAgainAfter_;
    Kind kind_ = Kind::Unknown;
    Clock::time_point lastLook_{};
    Generation generation_ = 1;
    std::uint64_t serverChanges_ = 0;
    std::uint64_t lookSaw_ = 0;
    std::optional<SocketMarks> marks_;
    int settleLeft_ = 0;
    Clock::duration settleWait_ = kFirstSettleWait;
    std::optional<Clock::time_point> retryAt_;
};

} // namespace tunegrid
