// Plays a recording at its own speed: the n-th 25-ms block is let through no earlier than
// n x 25 ms after the first, so the waterfall, the clocks and the timers look as they would
// live. Falling behind (a slow machine) is not made up by skipping; the pacer just stops waiting.
#pragma once

#include <chrono>
#include <cstdint>
#include <thread>

namespace kavrik::program {

class BlockPacer {
public:
    using Clock = std::chrono::steady_clock;

    // Waits, in steps short enough for `stop` to be seen, until the next block is due.
    template <class StopFlag>
    void WaitForNextBlock(const StopFlag& stop) {
        if (blocks_ == 0) start_ = Clock::now();
        const Clock::time_point due = start_ + std::chrono::microseconds(25000 * blocks_);
        ++blocks_;
        for (Clock::time_point now = Clock::now(); now < due && !stop; now = Clock::now())
            std::this_thread::sleep_for(std::min<Clock::duration>(due - now, std::chrono::milliseconds(50)));
    }

    // The same for input counted in seconds (wideband I/Q, read in pieces of any length): waits
    // until `seconds` of it have been due since the first call.
    template <class StopFlag>
    void WaitUntil(double seconds, const StopFlag& stop) {
        if (blocks_++ == 0) start_ = Clock::now();
        const Clock::time_point due =
            start_ + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
        for (Clock::time_point now = Clock::now(); now < due && !stop; now = Clock::now())
            std::this_thread::sleep_for(std::min<Clock::duration>(due - now, std::chrono::milliseconds(50)));
    }

private:
    Clock::time_point start_{};
    std::int64_t blocks_ = 0;
};

}  // namespace kavrik::program
