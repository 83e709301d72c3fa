/*
 * Closes the owned descriptor when it is replaced or closed explicitly.
 */
#include "core/UniqueFd.h"

#include <unistd.h>

namespace tunegrid {

void UniqueFd::reset(int fd) {
    // Resetting to the descriptor already held keeps it open.
    if (fd_ >= 0 && fd_ != fd)
        ::close(fd_);
    fd_ = fd;
}

int UniqueFd::close() {
    // release() runs first, so the handle is empty even when the close fails.
    return fd_ >= 0 ? ::close(release()) : 0;
}

} // namespace tunegrid
