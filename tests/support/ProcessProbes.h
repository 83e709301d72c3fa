#pragma once

#include <QtGlobal>

// What this process holds, for the soaks that check it comes back to where it was.
namespace probes {

// Open file descriptors.
int openDescriptors();
// Resident memory in KiB (VmRSS), or -1 when it cannot be read.
qint64 residentKiB();
// Bytes handed out by malloc and not freed yet, in KiB, over all its arenas: unlike the resident
// figure, no pages the allocator keeps after a free, so growth here is memory still held.
qint64 heapInUseKiB();
// Prints how many descriptors are open on each kind of file (socket, pipe, a path...).
void listDescriptors();

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kSanitized = true; // freed memory is held back on purpose: RSS tells nothing
#else
inline constexpr bool kSanitized = false;
#endif

} // namespace probes
