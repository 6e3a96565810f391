/*
 * Counts audio blocks and fires each timer's handler on the block its due count is reached.
 */
#include "audio_timers.h"

namespace kavrik::program {

void AudioTimers::OnBlock() {
    ++blocks_;
    if (blocks_ == ageDue_) {
        ageDue_ += kAgeingBlocks;
        if (handlers_.age) handlers_.age();
    }
    if (blocks_ == feedDue_) {
        feedDue_ += kFeedBlocks;
        if (handlers_.feed) handlers_.feed();
    }
    // blocks_ never equals the starting -1, so ticks wait for RestartClockTimer.
    if (blocks_ == clockDue_) {
        clockDue_ += kClockBlocks;
        if (handlers_.tick) handlers_.tick();
    }
}

}  // namespace kavrik::program
