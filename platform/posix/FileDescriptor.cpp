#include "platform/posix/FileDescriptor.h"

#include <unistd.h>

namespace posix {

void FileDescriptor::reset(int fd) {
    const int held = std::exchange(fd_, fd < 0 ? -1 : fd);
    // Not retried on EINTR: on Linux the descriptor is closed either way.
    if (held >= 0) ::close(held);
}

}  // namespace posix
