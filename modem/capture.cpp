/*
 * Builds the open-failure texts and runs Capture's lifecycle. CaptureStart allocates the header
 * ring and block queue, opens the device with a callback that only queues filled buffers, primes
 * it with 50 headers, and starts the thread. Run polls the queue every millisecond, gives the
 * device the next ring header, then converts each block and hands it on. CaptureStop stops the
 * device before joining the thread, and only then frees the buffers and the queue.
 */
#include "modem/capture.h"

#include <chrono>

namespace kavrik::modem {

std::string OpenFailureMessage(const OpenResult& result) {
    const std::string prefix = "Unable to Open Soundcard Input";
    switch (result.error) {
        case OpenError::None: return {};
        case OpenError::BadDeviceId: return prefix + " BADDEVICEID";
        case OpenError::Allocated: return prefix + " ALLOCATED";
        case OpenError::NoDriver: return prefix + " NODRIVER";
        case OpenError::NoMemory: return prefix + " NOMEM";
        case OpenError::InvalidParam: return prefix + " INVALID PARAM";
        case OpenError::BadFormat: return prefix + " BADFORMAT";
        case OpenError::Other: break;
    }
    // Other gets the backend's detail after a colon; an empty detail leaves the bare prefix.
    return result.detail.empty() ? prefix : prefix + ": " + result.detail;
}

Capture::Capture(AudioDevice& device, BlockConsumer consumer, Warning warn)
    : device_(device), consumer_(std::move(consumer)), warn_(std::move(warn)) {}

Capture::~Capture() { CaptureStop(); }

bool Capture::CaptureStart() {
    headers_ = std::make_unique<std::array<CaptureHeader, kCaptureBuffers>>();
    for (int i = 0; i < kCaptureBuffers; ++i) (*headers_)[static_cast<std::size_t>(i)].index = i;
    ringCursor_ = 0;
    blockQueue_.reset(QueueCreate(kCaptureBuffers));

    captureStopping_ = false;
    const OpenResult opened = device_.Open([this](CaptureHeader& header) { OnFilled(header); });
    if (opened.ok()) {
        deviceOpen_ = true;
        // Reset gives back anything the device still holds, so the 50 headers added next are the
        // only ones with it.
        device_.Reset();
        for (int i = 0; i < kBuffersWithDevice; ++i) QueueNextHeader();
        device_.Start();
    } else if (warn_) {
        warn_(OpenFailureMessage(opened));
    }
    // The thread starts even when the open failed; with nothing ever queued, it only polls.
    captureQuit_ = false;
    thread_ = std::thread([this] { Run(); });
    return opened.ok();
}

void Capture::CaptureStop() {
    // Without headers nothing is running, so a second call, or the destructor's call after an
    // explicit stop, returns here.
    if (!headers_) return;
    captureStopping_ = true;
    if (deviceOpen_) {
        device_.Stop();
        device_.Reset();
        device_.Close();
        deviceOpen_ = false;
    }
    // The capture thread must be out of its loop before its buffers and queue go away.
    captureQuit_ = true;
    if (thread_.joinable()) thread_.join();
    for (auto& header : *headers_)
        if (header.prepared) device_.Unprepare(header);
    headers_.reset();
    blockQueue_.reset();
}

// Integer division drops any partial block.
std::int64_t Capture::BlocksLost() const { return device_.SamplesLost() / kBlockSamples; }

void Capture::OnFilled(CaptureHeader& header) {
    if (!captureStopping_.load(std::memory_order_acquire)) QueuePut(blockQueue_.get(), header.data.data());
}

void Capture::QueueNextHeader() {
    CaptureHeader& header = (*headers_)[static_cast<std::size_t>(ringCursor_)];
    // With 50 headers out, the header re-added is 50 places after the oldest one the device holds.
    ringCursor_ = (ringCursor_ + 1) % kCaptureBuffers;
    if (header.prepared) device_.Unprepare(header);
    device_.Prepare(header);
    device_.AddBuffer(header);
}

void Capture::Run() {
    SampleBlock block;
    while (!captureQuit_.load(std::memory_order_acquire)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (captureStopping_.load(std::memory_order_acquire)) continue;
        auto* samples = static_cast<const std::int16_t*>(QueueGet(blockQueue_.get()));
        if (samples == nullptr) continue;
        // The device gets a buffer back before conversion. The samples being read stay untouched
        // because their header is not re-added for another 50 blocks.
        QueueNextHeader();
        ConvertBlock(std::span<const std::int16_t, kBlockSamples>(samples, kBlockSamples), block);
        consumer_(block);
        processed_.fetch_add(1, std::memory_order_relaxed);
    }
}

}  // namespace kavrik::modem
