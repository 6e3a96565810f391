// The receiver's clock of the 32-second frame of 13 slots: one step per block of
// kBlockSamples at kSampleRate (25 ms), back to the frame's start when a valid squitter ends.
// It tells the slot a burst began in and publishes the slot for the spectrum display.
// Threads: Step and the readers of the time belong to the capture thread; Published may be read
// from any thread.
#pragma once

#include <atomic>

#include "modem/sample_block.h"

namespace kavrik::modem {

inline constexpr float kSlotSeconds = 32.0f;
inline constexpr double kSlotLength = 2.461538;  // one of the 13 slots of a 32-second frame
inline constexpr int kSlotsPerFrame = 13;
inline constexpr double kBlockSeconds = static_cast<double>(kBlockSamples) / kSampleRate;

// The slot (1..13) of a time in the 32-second frame. The last float times below 32 s lie a
// hair beyond 13 slot lengths; they still belong to slot 13.
int SlotOfTime(float slotTime);

class SlotClock {
public:
    // One block has passed; with `restart` the frame starts again (and slot 0 is published).
    // Otherwise a new slot is published as it begins, slot 13 as 0.
    void Step(bool restart);

    float Time() const { return time_; }  // seconds into the frame, in single precision
    int Slot() const { return SlotOfTime(time_); }
    // The slot last published (0..12); any thread.
    int Published() const { return published_.load(std::memory_order_relaxed); }

private:
    float time_ = 0.0f;
    int currentSlot_ = 0;  // last published slot, 0..12
    std::atomic<int> published_{0};
};

}  // namespace kavrik::modem
