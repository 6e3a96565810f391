#include "platform/io/wake_pipe.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace kavrik::platform {

WakePipe::WakePipe() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
        std::perror("kavrik: cannot make a pipe");
        std::abort();
    }
    readFd_ = fds[0];
    writeFd_ = fds[1];
}

WakePipe::~WakePipe() {
    ::close(readFd_);
    ::close(writeFd_);
}

void WakePipe::Fire() const {
    // The pipe is never drained: one byte is enough, and a full pipe is just as readable.
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(writeFd_, &byte, 1);
    errno = saved;
}

bool WakePipe::Fired() const {
    pollfd p{readFd_, POLLIN, 0};
    return ::poll(&p, 1, 0) > 0;
}

}  // namespace kavrik::platform
