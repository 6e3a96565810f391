/*
 * Fills capture buffers, taken in turn from the pending queue, with incoming samples and hands
 * each full buffer to the callback. FloatToPcm16 rounds float audio into the same 16-bit form.
 */
#include "platform/audio/block_assembler.h"

#include <cmath>

namespace kavrik::platform {

BlockAssembler::BlockAssembler(int capacity) : pending_(modem::QueueCreate(capacity)) {}

void BlockAssembler::Push(std::span<const std::int16_t> samples) {
    for (const std::int16_t s : samples) {
        if (current_ == nullptr) {
            current_ = static_cast<modem::CaptureHeader*>(modem::QueueGet(pending_.get()));
            fill_ = 0;
            if (current_ == nullptr) {
                // Each sample that finds no free buffer counts as one lost, and the queue is tried
                // again for the next sample.
                lost_.fetch_add(1, std::memory_order_relaxed);
                continue;
            }
        }
        current_->data[static_cast<std::size_t>(fill_++)] = s;
        if (fill_ == modem::kBlockSamples) {
            // At two bytes per sample, a full block records 360 bytes.
            current_->bytesRecorded = 2 * modem::kBlockSamples;
            modem::CaptureHeader& filled = *current_;
            // current_ is cleared before the callback, so the next sample takes a fresh buffer
            // even if the callback returns this one through AddBuffer.
            current_ = nullptr;
            if (onFilled_) onFilled_(filled);
        }
    }
}

void BlockAssembler::Reset() {
    // Drains the queue of buffers still waiting, without reporting them.
    while (modem::QueueGet(pending_.get()) != nullptr) {}
    current_ = nullptr;
    fill_ = 0;
}

std::int16_t FloatToPcm16(float x) {
    if (std::isnan(x)) return 0;
    // nearbyint follows the current rounding mode, ties to even by default; 1.0 scales to 32768
    // and is clipped to 32767 below.
    const float scaled = std::nearbyint(x * 32768.0f);
    if (scaled < -32768.0f) return -32768;
    if (scaled > 32767.0f) return 32767;
    return static_cast<std::int16_t>(scaled);
}

}  // namespace kavrik::platform
