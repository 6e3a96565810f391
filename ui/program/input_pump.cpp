/*
 * The thread started in the constructor copies the source to the pipe in 16384-byte pieces, each
 * written whole. It stops at the source's end, at a failure or at a wake. It then closes the write
 * end, which gives the reader an end of file.
 */
#include "input_pump.h"

#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstring>

#include "platform/io/interruptible_io.h"

namespace kavrik::program {

InputPump::InputPump(int source, std::vector<int> wake) : source_(source), wake_(std::move(wake)) {
    wake_.push_back(stop_.Fd());
    int fds[2];
    // If the pipe cannot be made, both ends stay -1: Run copies nothing and closes the source, and
    // TakeReaderFd returns -1.
    if (::pipe2(fds, O_CLOEXEC) == 0) {
        readEnd_ = fds[0];
        writeEnd_ = fds[1];
    }
    thread_ = std::thread([this] { Run(); });
}

InputPump::~InputPump() {
    Stop();
    thread_.join();
    if (readEnd_ >= 0) ::close(readEnd_);
}

int InputPump::TakeReaderFd() {
    const int fd = readEnd_;
    readEnd_ = -1;
    return fd;
}

std::string InputPump::Error() const {
    std::lock_guard guard(lock_);
    return error_;
}

void InputPump::Run() {
    // A reader that has gone makes our write fail with EPIPE instead of ending the program.
    sigset_t pipeSignal;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);

    char buffer[16384];
    while (writeEnd_ >= 0) {
        const platform::IoResult in = platform::ReadSome(source_, buffer, sizeof buffer, wake_);
        if (in.status == platform::IoStatus::Failed) {
            std::lock_guard guard(lock_);
            error_ = std::strerror(in.error);
        }
        // Only a failure leaves a message; an end of file or a wake ends the copy with Error still
        // empty.
        if (in.status != platform::IoStatus::Done) break;
        if (platform::WriteAll(writeEnd_, std::string_view(buffer, in.bytes), wake_).status != platform::IoStatus::Done) break;
    }
    if (writeEnd_ >= 0) ::close(writeEnd_);
    ::close(source_);
}

}  // namespace kavrik::program
