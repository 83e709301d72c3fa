#pragma once

namespace tunegrid {

// How far the calling thread could be put in the background.
enum class BackgroundLevel {
    Idle,   // SCHED_IDLE: runs only on time no other thread of the machine wants
    Nice19, // SCHED_IDLE refused (a sandbox): the lowest nice value instead
    Normal, // neither was allowed
};

// Puts the calling thread in the background for good: the idle scheduling policy (nice 19 where
// that is refused), the idle I/O class, and backgroundCore() alone, so that every background
// thread together takes at most one core. An unprivileged thread cannot come back from the idle
// policy, so this is only for threads that exist for background work and end with it, never for
// a thread a pool may hand to other work later.
BackgroundLevel enterBackground();

// The core the background threads share: the last one the process may run on when first asked.
int backgroundCore();

} // namespace tunegrid
