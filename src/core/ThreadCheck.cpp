/*
 * Holds the process-wide handler for failed thread checks and reports each failure to it, falling
 * back to qFatal when none is installed.
 */
#include "core/ThreadCheck.h"

#include <QtGlobal>

#include <atomic>

namespace tunegrid {

namespace {

// Atomic so that any thread may swap or read it; null stands for the default.
std::atomic<ThreadViolationHandler> handler{nullptr};

void endTheProgram(const ThreadViolation& v) {
    qFatal("%s was called on a thread other than %s, to which it belongs (check at %s:%u)",
           v.routine, v.owner, v.file, v.line);
}

} // namespace

ThreadViolationHandler setThreadViolationHandler(ThreadViolationHandler next) {
    // Returns the handler it replaced, so that a caller can put it back.
    return handler.exchange(next);
}

ThreadCheck::ThreadCheck(const char* owner) noexcept
    : thread_(std::this_thread::get_id()), owner_(owner) {}

void ThreadCheck::violated(const char* routine, const char* file, unsigned line) const noexcept {
    const ThreadViolation violation{routine, owner_, file, line};
    const ThreadViolationHandler installed = handler.load();
    (installed ? installed : endTheProgram)(violation);
}

} // namespace tunegrid
