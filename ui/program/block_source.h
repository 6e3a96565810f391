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
#include "platform/io/wake_pipe.h"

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
    // Makes a NextBlock that waits for input return false at once; any thread.
    virtual void Cancel() {}
    // After NextBlock said false: why the audio ended before its end ("cannot read standard
    // input: Is a directory"); empty at a normal end or after Cancel.
    virtual std::string Error() const { return {}; }
};

// A recording through RecordingReader. Returns null and sets `error` when it cannot be read.
// A regular file is read directly; anything else that may stall (a FIFO, a pipe, a terminal,
// /dev/stdin) goes through an InputPump, so that Cancel, or any of the `wake` descriptors
// becoming readable, ends a read (or the wait for the header) however long the writer sleeps.
std::unique_ptr<BlockSource> OpenRecording(const std::string& path, int channel, std::string& error, std::vector<int> wake = {});

// Raw signed 16-bit little-endian mono samples at `rate` read from the file descriptor `fd`
// (not owned), such as standard input. Waits for input with platform::ReadSome: Cancel or a
// `wake` descriptor ends the wait at once.
class RawStreamSource : public BlockSource {
public:
    RawStreamSource(int fd, int rate, std::vector<int> wake = {});
    bool NextBlock(PcmBlock& block) override;
    double PositionSeconds() const override { return static_cast<double>(samplesRead_) / rate_; }
    void Cancel() override { cancel_.Fire(); }
    std::string Error() const override { return error_; }

private:
    bool Refill();
    // Reads up to `size` bytes; 0 at the end of the input, on an error (error_) or when cancelled.
    std::size_t Read(unsigned char* bytes, std::size_t size);

    int fd_;
    platform::WakePipe cancel_;
    std::vector<int> wake_;
    std::string error_;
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
