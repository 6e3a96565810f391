// Audio that arrives faster than real time: a recording, or raw samples on standard input.
// Both deliver 180-sample blocks of 16-bit audio at 7200 samples/s, as the sound card would.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "modem/sample_block.h"
#include "platform/audio/rate_converter.h"
#include "platform/audio/recording_reader.h"

namespace kavrik::program {

using PcmBlock = std::array<std::int16_t, modem::kBlockSamples>;

class BlockSource {
public:
    virtual ~BlockSource() = default;
    // The next block; false at the end of the audio.
    virtual bool NextBlock(PcmBlock& block) = 0;
    // Length and position in seconds of the source; 0 when the length is not known.
    virtual double DurationSeconds() const { return 0.0; }
    virtual double PositionSeconds() const { return 0.0; }
    // Makes a NextBlock that waits for input return false soon; any thread.
    virtual void Cancel() {}
};

// A recording through RecordingReader. Returns null and sets `error` when it cannot be read.
std::unique_ptr<BlockSource> OpenRecording(const std::string& path, int channel, std::string& error);

// Raw signed 16-bit little-endian mono samples at `rate` read from the file descriptor `fd`
// (not owned), such as standard input.
class RawStreamSource : public BlockSource {
public:
    RawStreamSource(int fd, int rate);
    bool NextBlock(PcmBlock& block) override;
    double PositionSeconds() const override { return static_cast<double>(samplesRead_) / rate_; }
    void Cancel() override { cancelled_ = true; }

private:
    bool Refill();
    // Reads up to `size` bytes, waiting for input in short steps so that Cancel is seen;
    // 0 at the end of the input or when cancelled.
    std::size_t Read(unsigned char* bytes, std::size_t size);

    int fd_;
    std::atomic<bool> cancelled_{false};
    unsigned char carry_ = 0;  // an odd byte left from the last read
    bool hasCarry_ = false;
    int rate_;
    std::int64_t samplesRead_ = 0;
    bool ended_ = false;
    std::unique_ptr<platform::RateConverter> converter_;
    std::vector<std::int16_t> ready_;
    std::size_t readyAt_ = 0;
    std::vector<float> floats_;
};

}  // namespace kavrik::program
