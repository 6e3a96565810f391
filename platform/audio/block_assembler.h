// Cuts a stream of 16-bit samples into the capture buffers the device was given: each buffer
// is filled in turn and reported when it holds 180 samples. Samples that arrive while no
// buffer is at hand are dropped and counted.
//
// AddBuffer may be called from any thread; Push, Reset and the callback belong to the device's
// thread (Reset also to a controlling thread once the device is stopped).
#pragma once

#include <atomic>
#include <cstdint>
#include <span>

#include "modem/audio_device.h"
#include "modem/pointer_queue.h"

namespace kavrik::platform {

class BlockAssembler {
public:
    explicit BlockAssembler(int capacity = 100);

    void SetCallback(modem::AudioDevice::FilledCallback onFilled) { onFilled_ = std::move(onFilled); }
    void AddBuffer(modem::CaptureHeader& header) { modem::QueuePut(pending_.get(), &header); }
    void Push(std::span<const std::int16_t> samples);
    // Forgets the buffers not yet filled, and the part of one that was being filled.
    void Reset();
    std::int64_t SamplesLost() const { return lost_.load(std::memory_order_relaxed); }

private:
    modem::PointerQueueHandle pending_;
    modem::AudioDevice::FilledCallback onFilled_;
    modem::CaptureHeader* current_ = nullptr;
    int fill_ = 0;
    std::atomic<std::int64_t> lost_{0};
};

// Float audio in [-1, 1] to 16-bit samples as a sound card would deliver them (rounded,
// clipped at full scale).
std::int16_t FloatToPcm16(float x);

}  // namespace kavrik::platform
