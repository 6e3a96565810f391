// The sound card as the capture engine sees it: a device that is handed empty 180-sample
// buffers, fills them in the order it got them, and reports each filled one through a callback
// on its own thread.
//
// Implementations: the PortAudio device (platform/audio) and the fakes of the tests.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "modem/sample_block.h"

namespace kavrik::modem {

// One capture buffer: 180 signed 16-bit samples and its bookkeeping.
struct CaptureHeader {
    std::array<std::int16_t, kBlockSamples> data{};
    int index = 0;          // place in the ring of headers
    bool prepared = false;  // handed to the device since the last unprepare
    int bytesRecorded = 0;  // 360 once filled
};

// Why an open failed; the six named kinds carry the texts users know, Other carries the
// backend's own words in `detail`.
enum class OpenError { None, BadDeviceId, Allocated, NoDriver, NoMemory, InvalidParam, BadFormat, Other };

struct OpenResult {
    OpenError error = OpenError::None;
    std::string detail;
    bool ok() const { return error == OpenError::None; }
};

// "Unable to Open Soundcard Input ..." for a failed open.
std::string OpenFailureMessage(const OpenResult& result);

class AudioDevice {
public:
    // Called on the device's thread with each filled header, in the order they were added.
    using FilledCallback = std::function<void(CaptureHeader&)>;

    virtual ~AudioDevice() = default;
    // Opens for mono 16-bit input at 7200 samples/s.
    virtual OpenResult Open(FilledCallback onFilled) = 0;
    virtual void Prepare(CaptureHeader& header) = 0;
    virtual void Unprepare(CaptureHeader& header) = 0;
    virtual void AddBuffer(CaptureHeader& header) = 0;
    virtual void Start() = 0;
    virtual void Stop() = 0;
    // Gives back every buffer not yet filled (without reporting them as filled).
    virtual void Reset() = 0;
    virtual void Close() = 0;
    // Samples of input the device had to drop because it had no buffer to put them in.
    virtual std::int64_t SamplesLost() const = 0;
};

}  // namespace kavrik::modem
