#include "platform/io/interruptible_io.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>

namespace kavrik::platform {

namespace {

constexpr std::size_t kMaxWake = 4;
// A terminal's output queue is far smaller than a pipe's.
constexpr std::size_t kTerminalPiece = 256;

// Waits until `fd` is ready for `events` or a wake descriptor is readable.
IoResult Wait(int fd, short events, std::span<const int> wake) {
    std::array<pollfd, 1 + kMaxWake> p{};
    p[0] = {fd, events, 0};
    std::size_t count = 1;
    for (const int w : wake.first(std::min(wake.size(), kMaxWake)))
        if (w >= 0) p[count++] = {w, POLLIN, 0};
    for (;;) {
        const int ready = ::poll(p.data(), count, -1);
        if (ready < 0) {
            if (errno == EINTR) continue;
            return {IoStatus::Failed, 0, errno};
        }
        if ((p[0].revents & POLLNVAL) != 0) return {IoStatus::Failed, 0, EBADF};
        // Readiness, an error or a hang-up: the read or write that follows tells which. What
        // can go through at once still does after a wake-up (the last lines of a stopping
        // program); only a wait is given up.
        if (p[0].revents != 0) return {IoStatus::Done, 0, 0};
        for (std::size_t i = 1; i < count; ++i)
            if (p[i].revents != 0) return {IoStatus::Cancelled, 0, 0};
    }
}

}  // namespace

IoResult ReadSome(int fd, void* buffer, std::size_t size, std::span<const int> wake) {
    for (;;) {
        if (const IoResult w = Wait(fd, POLLIN, wake); w.status != IoStatus::Done) return w;
        const ssize_t n = ::read(fd, buffer, size);
        if (n > 0) return {IoStatus::Done, static_cast<std::size_t>(n), 0};
        if (n == 0) return {IoStatus::End, 0, 0};
        if (errno == EINTR || errno == EAGAIN) continue;
        return {IoStatus::Failed, 0, errno};
    }
}

IoResult WriteAll(int fd, std::string_view data, std::span<const int> wake) {
    const std::size_t piece = ::isatty(fd) != 0 ? kTerminalPiece : PIPE_BUF;
    std::size_t written = 0;
    while (written < data.size()) {
        if (IoResult w = Wait(fd, POLLOUT, wake); w.status != IoStatus::Done) {
            w.bytes = written;
            return w;
        }
        const ssize_t n = ::write(fd, data.data() + written, std::min(piece, data.size() - written));
        if (n > 0) {
            written += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        return {IoStatus::Failed, written, n < 0 ? errno : EIO};
    }
    return {IoStatus::Done, written, 0};
}

}  // namespace kavrik::platform
