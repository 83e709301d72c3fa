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
#include <source_location>
#include <thread>

namespace tunegrid {

// What a failed check tells its handler.
struct ThreadViolation {
    const char* routine; // the checking routine, as the compiler names it (class and arguments)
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
    // Called with no argument: the caller's place is the default.
    void check(std::source_location where = std::source_location::current()) const noexcept {
#ifndef NDEBUG
        if (std::this_thread::get_id() != thread_)
            violated(where);
#else
        (void)where;
#endif
    }

    // Whether the calling thread is the one it belongs to, in every build.
    bool onOwnerThread() const noexcept {
        return std::this_thread::get_id() == thread_;
    }

private:
    void violated(const std::source_location& where) const noexcept;

    std::thread::id thread_;
    const char* owner_;
};

} // namespace tunegrid
