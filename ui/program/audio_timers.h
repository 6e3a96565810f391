// The main window's timers on the audio's time, for input that is decoded faster than real
// time: every block is 25 ms, so timer 1 (ageing) fires every 2400 blocks, timer 4 (feed and
// map) every 120 and timer 5 (squitter clock) every 40 blocks after its last restart. The
// handlers run on the thread that calls OnBlock, between blocks, as they would between blocks
// in real time.
#pragma once

#include <cstdint>
#include <functional>

namespace kavrik::program {

inline constexpr std::int64_t kAgeingBlocks = 60 * 40;  // 60 s
inline constexpr std::int64_t kFeedBlocks = 3 * 40;     // 3 s
inline constexpr std::int64_t kClockBlocks = 40;        // 1 s

class AudioTimers {
public:
    struct Handlers {
        std::function<void()> age;   // timer 1
        std::function<void()> feed;  // timer 4
        std::function<void()> tick;  // timer 5
    };

    explicit AudioTimers(Handlers handlers) : handlers_(std::move(handlers)) {}

    // One block of audio has passed.
    void OnBlock();
    // Timer 5 starts over: its next tick comes one second of audio from now.
    void RestartClockTimer() { clockDue_ = blocks_ + kClockBlocks; }

private:
    Handlers handlers_;
    std::int64_t blocks_ = 0;
    std::int64_t ageDue_ = kAgeingBlocks;
    std::int64_t feedDue_ = kFeedBlocks;
    std::int64_t clockDue_ = -1;  // not running until the first squitter
};

}  // namespace kavrik::program
