/*
 * Prints a start mark, stamped in epoch microseconds, on standard error, but only when the
 * environment asks for it.
 */
#include "core/StartMarks.h"

#include <QtGlobal>

#include <chrono>
#include <cstdio>

namespace tunegrid {

void startMark(const char* what) {
    // Read on the first call only; setting the variable later in the run has no effect.
    static const bool on = qEnvironmentVariableIsSet("TUNEGRID_START_MARKS");
    if (!on)
        return;
    using namespace std::chrono;
    const auto us = duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
    std::fprintf(stderr, "start-mark %lld %s\n", static_cast<long long>(us), what);
}

} // namespace tunegrid
