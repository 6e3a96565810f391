// Recordings as input: any file libsndfile reads (WAV, FLAC, ...), at any sample rate, one
// chosen channel, delivered as 180-sample blocks of 16-bit audio at 7200 samples/s, exactly as
// the sound card would deliver them. A 16-bit recording at 7200 samples/s passes unchanged;
// anything else is converted to 7200 samples/s and rounded to 16 bits.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "modem/sample_block.h"
#include "platform/audio/rate_converter.h"

struct sf_private_tag;

namespace kavrik::platform {

class RecordingReader {
public:
    // Opens `path` and reads `channel` (0 = first). On failure returns null and sets `error`
    // to a one-line reason.
    static std::unique_ptr<RecordingReader> Open(const std::string& path, int channel, std::string& error);
    // The same from an open descriptor (owned from now on, also on failure) that reads as a
    // stream; `name` names it in the error.
    static std::unique_ptr<RecordingReader> OpenStream(int fd, const std::string& name, int channel, std::string& error);
    ~RecordingReader();
    RecordingReader(const RecordingReader&) = delete;
    RecordingReader& operator=(const RecordingReader&) = delete;

    // The next block; false at the end. A last partial block is completed with silence.
    bool NextBlock(std::array<std::int16_t, modem::kBlockSamples>& block);
    // Why the audio ended before its end (a read error); empty otherwise.
    const std::string& Error() const { return error_; }

    int SourceRate() const { return rate_; }
    int Channels() const { return channels_; }
    double DurationSeconds() const { return rate_ > 0 ? static_cast<double>(frames_) / rate_ : 0.0; }
    // Seconds of the source read so far.
    double PositionSeconds() const { return rate_ > 0 ? static_cast<double>(framesRead_) / rate_ : 0.0; }

private:
    RecordingReader() = default;
    static std::unique_ptr<RecordingReader> Setup(sf_private_tag* file, const std::string& name, int channel, std::string& error);
    bool Refill();  // reads and converts more of the file into ready_; false at its end
    void NoteReadError();

    sf_private_tag* file_ = nullptr;
    int rate_ = 0;
    int channels_ = 1;
    int channel_ = 0;
    std::int64_t frames_ = 0;
    std::int64_t framesRead_ = 0;
    bool direct_ = false;  // 16-bit at 7200 samples/s: no conversion
    bool ended_ = false;
    std::string name_;
    std::string error_;
    std::unique_ptr<RateConverter> converter_;
    std::vector<std::int16_t> shorts_;
    std::vector<float> floats_;
    std::vector<float> mono_;
    std::vector<std::int16_t> ready_;  // converted samples not yet handed out
    std::size_t readyAt_ = 0;
};

}  // namespace kavrik::platform
