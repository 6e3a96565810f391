// Capture: keeps the sound card supplied with buffers and runs every filled block through the
// receive chain on a capture thread of its own.
//
// 100 buffers form a ring; 50 are with the device at any time. The device's callback only puts
// a filled buffer on the block queue; the capture thread takes it, hands the device one fresh
// buffer (the one 50 places ahead in the ring), converts the samples and calls the block
// consumer. If the capture thread falls more than 50 blocks (1.25 s) behind, the device runs
// out of buffers and drops that audio; SamplesLost counts it.
//
// CaptureStart and CaptureStop are called from one controlling thread, once each. A device that
// fails to open is reported through `warn` and leaves the capture thread idling, so everything
// else keeps working without audio.
#pragma once

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "modem/audio_device.h"
#include "modem/pointer_queue.h"
#include "modem/sample_block.h"

namespace kavrik::modem {

inline constexpr int kCaptureBuffers = 100;
inline constexpr int kBuffersWithDevice = 50;

class Capture {
public:
    using BlockConsumer = std::function<void(const SampleBlock&)>;
    using Warning = std::function<void(const std::string&)>;

    Capture(AudioDevice& device, BlockConsumer consumer, Warning warn);
    ~Capture();
    Capture(const Capture&) = delete;
    Capture& operator=(const Capture&) = delete;

    // Creates the buffers and the block queue, opens and starts the device (reporting a failed
    // open through `warn`) and starts the capture thread. Returns whether the device opened.
    bool CaptureStart();

    // Stops the device, ends and joins the capture thread, then frees buffers and queue.
    void CaptureStop();

    // Blocks handed to the consumer so far.
    std::int64_t BlocksProcessed() const { return processed_.load(std::memory_order_relaxed); }
    // Whole blocks of audio the device dropped because no buffer was free.
    std::int64_t BlocksLost() const;

private:
    void OnFilled(CaptureHeader& header);  // the device's thread
    void QueueNextHeader();                // capture thread (and start-up)
    void Run();                            // the capture thread

    AudioDevice& device_;
    BlockConsumer consumer_;
    Warning warn_;
    std::unique_ptr<std::array<CaptureHeader, kCaptureBuffers>> headers_;
    int ringCursor_ = 0;
    PointerQueueHandle blockQueue_;
    bool deviceOpen_ = false;
    std::atomic<bool> captureStopping_{false};
    std::atomic<bool> captureQuit_{false};
    std::atomic<std::int64_t> processed_{0};
    std::thread thread_;
};

}  // namespace kavrik::modem
