// Reading and writing descriptors that may block for ever (a pipe nobody reads, a FIFO whose
// writer stalls, a stopped terminal) so that a stop still gets through: every call waits in
// poll() on the descriptor and on the wake descriptors (WakePipe::Fd) together, and gives up
// when one of these is readable and the descriptor is not ready: a read or write that can go
// through at once still does after a wake-up, only a wait is given up. Works for files, pipes, FIFOs and terminals alike; the
// descriptor's own flags are left as they are (it may be shared with other processes).
//
// Any thread. The error travels in the result.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace kavrik::platform {

enum class IoStatus {
    Done,       // bytes moved: some (ReadSome) or all (WriteAll)
    End,        // ReadSome: the end of the input
    Cancelled,  // a wake descriptor is readable and the descriptor was not ready
    Failed,     // `error` holds the errno
};

struct IoResult {
    IoStatus status = IoStatus::Done;
    std::size_t bytes = 0;
    int error = 0;
};

// Reads up to `size` bytes (at least one when Done).
IoResult ReadSome(int fd, void* buffer, std::size_t size, std::span<const int> wake);

// Writes all of `data`, in pieces small enough that the kernel takes each one whole once poll
// has said there is room, so no write waits on its own. `bytes` says how much went out.
IoResult WriteAll(int fd, std::string_view data, std::span<const int> wake);

}  // namespace kavrik::platform
