#pragma once

// Checks that a routine runs on the thread it belongs to (docs/threads.md says which that is).
//
//   class Settings {
//       ...
//       ThreadCheck owner_{"the GUI thread"}; // the thread that makes the settings
//   };
//   void Settings::SaveSettings(...) const {
//       owner_.check(); // names SaveSettings when it fails
//       ...
//   }
//
// In a debug build (NDEBUG not defined) a check on another thread calls the violation handler,
// which by default ends the program with qFatal and a message naming the routine, the thread it
// belongs to and the place of the check. In a release build check() does nothing and costs
// nothing; the object is laid out the same in both.
#include <thread>
#include <version>
#if defined(__cpp_lib_source_location)
#include <source_location>
// With its class and arguments.
#define TUNEGRID_CALLING_ROUTINE std::source_location::current().function_name()
#else
// The bare name: clang before 15 with GCC's library has no std::source_location.
#define TUNEGRID_CALLING_ROUTINE __builtin_FUNCTION()
#endif

namespace tunegrid {

// What a failed check tells its handler.
struct ThreadViolation {
    const char* routine; // the checking routine, as the compiler names it (with GCC, its class
                         // and arguments too)
    const char* owner;   // the thread it belongs to, as its ThreadCheck was named
    const char* file;    // where the check is
    unsigned line;
};

// Called on the offending thread; a handler that returns lets the routine go on.
using ThreadViolationHandler = void (*)(const ThreadViolation&);

// Puts `handler` in place for every check of the process (tests install one that records what
// it is told); null brings back the default, qFatal. Returns the handler it replaced (null for
// the default). Any thread.
ThreadViolationHandler setThreadViolationHandler(ThreadViolationHandler handler);

// Belongs to the thread that makes it; a copy belongs to the same thread as its original.
class ThreadCheck {
public:
    // `owner` names that thread in the message of a failed check ("the GUI thread"); it must
    // outlive the object (a string literal).
    explicit ThreadCheck(const char* owner = "the thread that made it") noexcept;

    // Reports a call from any other thread, in a debug build; nothing at all in a release build.
    // Called with no arguments: they default to the calling routine and its place.
    void check(const char* routine = TUNEGRID_CALLING_ROUTINE, const char* file = __builtin_FILE(),
               unsigned line = __builtin_LINE()) const noexcept {
#ifndef NDEBUG
        if (std::this_thread::get_id() != thread_)
            violated(routine, file, line);
#else
        (void)routine;
        (void)file;
        (void)line;
#endif
    }

    // Whether the calling thread is the one it belongs to, in every build.
    bool onOwnerThread() const noexcept {
        return std::this_thread::get_id() == thread_;
    }

private:
    void violated(const char* routine, const char* file, unsigned line) const noexcept;

    std::thread::id thread_;
    const char* owner_;
};

} // namespace tunegrid

#undef TUNEGRID_CALLING_ROUTINE
