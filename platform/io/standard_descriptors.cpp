#include "platform/io/standard_descriptors.h"

#include <fcntl.h>
#include <unistd.h>

namespace kavrik::platform {

namespace {

// Opens /dev/null until it lands on `fd` (the lowest free number is always taken).
bool Reserve(int fd, int flags) {
    if (::fcntl(fd, F_GETFD) != -1) return false;
    const int got = ::open("/dev/null", flags);
    if (got >= 0 && got != fd) {
        ::dup2(got, fd);
        ::close(got);
    }
    return true;
}

}  // namespace

ClosedStandardDescriptors ReserveStandardDescriptors() {
    ClosedStandardDescriptors closed;
    closed.input = Reserve(STDIN_FILENO, O_RDONLY);
    closed.output = Reserve(STDOUT_FILENO, O_RDONLY);
    closed.error = Reserve(STDERR_FILENO, O_WRONLY);
    return closed;
}

}  // namespace kavrik::platform
