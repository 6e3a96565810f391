#include "modem/slot_clock.h"

#include <cmath>

namespace kavrik::modem {

int SlotOfTime(float slotTime) {
    const int slot = 1 + static_cast<int>(std::floor(static_cast<double>(slotTime) / kSlotLength));
    return slot < kSlotsPerFrame ? slot : kSlotsPerFrame;
}

void SlotClock::Step(bool restart) {
    // The time is kept in float but each step is taken in double, so that the clock drifts as
    // it always has over hours without a squitter.
    time_ = static_cast<float>(static_cast<double>(time_) + kBlockSeconds);
    if (time_ >= kSlotSeconds) time_ = static_cast<float>(static_cast<double>(time_) - static_cast<double>(kSlotSeconds));
    const int slot = SlotOfTime(time_);
    if (restart) {
        time_ = 0.0f;
        currentSlot_ = 0;
        published_.store(0, std::memory_order_relaxed);
    } else if (slot != currentSlot_) {
        currentSlot_ = slot % kSlotsPerFrame;
        published_.store(currentSlot_, std::memory_order_relaxed);
    }
}

}  // namespace kavrik::modem
