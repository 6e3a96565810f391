// Audio from a descriptor that may stall for ever (a FIFO whose writer sleeps, a pipe, a
// terminal), for a reader that can only block (libsndfile). A thread of our own copies the
// bytes into a pipe with platform::ReadSome / WriteAll, and the reader reads that pipe: a stop
// ends the copy at once, and closing our end of the pipe then ends the reader's blocked read
// with an end of file. To the reader the pipe is an ordinary stream.
//
// Threads: construct, ReaderFd and the destructor on one thread; Stop and Error on any.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/io/wake_pipe.h"

namespace kavrik::program {

class InputPump {
public:
    // Copies from `source` (owned, closed at the end) until its end, an error, Stop or a wake
    // descriptor becoming readable.
    InputPump(int source, std::vector<int> wake);
    ~InputPump();  // stops and joins
    InputPump(const InputPump&) = delete;
    InputPump& operator=(const InputPump&) = delete;

    // The pipe's reading end, handed over once: the reader closes it.
    int TakeReaderFd();
    void Stop() { stop_.Fire(); }
    // Why the copy ended early ("Is a directory"); empty at a normal end or after a stop.
    std::string Error() const;

private:
    void Run();

    int source_;
    int readEnd_ = -1;
    int writeEnd_ = -1;
    std::vector<int> wake_;
    platform::WakePipe stop_;
    mutable std::mutex lock_;
    std::string error_;
    std::thread thread_;
};

}  // namespace kavrik::program
