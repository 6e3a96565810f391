#include "block_source.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/audio/block_assembler.h"

namespace kavrik::program {

namespace {

class RecordingSource : public BlockSource {
public:
    explicit RecordingSource(std::unique_ptr<platform::RecordingReader> reader) : reader_(std::move(reader)) {}
    bool NextBlock(PcmBlock& block) override { return reader_->NextBlock(block); }
    double DurationSeconds() const override { return reader_->DurationSeconds(); }
    double PositionSeconds() const override { return reader_->PositionSeconds(); }

private:
    std::unique_ptr<platform::RecordingReader> reader_;
};

constexpr std::size_t kChunk = 4096;

}  // namespace

std::unique_ptr<BlockSource> OpenRecording(const std::string& path, int channel, std::string& error) {
    auto reader = platform::RecordingReader::Open(path, channel, error);
    if (!reader) return nullptr;
    return std::make_unique<RecordingSource>(std::move(reader));
}

RawStreamSource::RawStreamSource(int fd, int rate) : fd_(fd), rate_(rate) {
    if (rate != modem::kSampleRate)
        converter_ = std::make_unique<platform::RateConverter>(rate, modem::kSampleRate, platform::ConversionQuality::Fast);
}

bool RawStreamSource::Refill() {
    if (ended_) return false;
    ready_.erase(ready_.begin(), ready_.begin() + static_cast<std::ptrdiff_t>(readyAt_));
    readyAt_ = 0;
    unsigned char bytes[2 * kChunk];
    std::size_t have = 0;
    if (hasCarry_) {
        bytes[have++] = carry_;
        hasCarry_ = false;
    }
    const std::size_t read = Read(bytes + have, sizeof bytes - have);
    have += read;
    ended_ = read == 0;
    if (have % 2 != 0) {
        carry_ = bytes[--have];
        hasCarry_ = true;
    }
    const std::size_t got = have / 2;
    samplesRead_ += static_cast<std::int64_t>(got);
    const std::size_t before = ready_.size();
    if (!converter_) {
        for (std::size_t i = 0; i < got; ++i)
            ready_.push_back(static_cast<std::int16_t>(static_cast<std::uint16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8))));
        return got > 0 || !ended_;
    }
    floats_.resize(got);
    for (std::size_t i = 0; i < got; ++i)
        floats_[i] = static_cast<float>(static_cast<std::int16_t>(static_cast<std::uint16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8)))) / 32768.0f;
    converter_->Process(floats_, ended_, [&](std::span<const float> out) {
        for (float x : out) ready_.push_back(platform::FloatToPcm16(x));
    });
    return ready_.size() > before || !ended_;
}

std::size_t RawStreamSource::Read(unsigned char* bytes, std::size_t size) {
    while (!cancelled_) {
        pollfd p{fd_, POLLIN, 0};
        const int ready = ::poll(&p, 1, 100);
        if (ready < 0 && errno != EINTR) return 0;
        if (ready <= 0) continue;
        const ssize_t n = ::read(fd_, bytes, size);
        if (n > 0) return static_cast<std::size_t>(n);
        if (n == 0 || (errno != EINTR && errno != EAGAIN)) return 0;
    }
    return 0;
}

bool RawStreamSource::NextBlock(PcmBlock& block) {
    while (ready_.size() - readyAt_ < block.size() && Refill()) {
    }
    const std::size_t available = ready_.size() - readyAt_;
    if (available == 0) return false;
    const std::size_t n = std::min(available, block.size());
    std::copy_n(ready_.begin() + static_cast<std::ptrdiff_t>(readyAt_), n, block.begin());
    std::fill(block.begin() + static_cast<std::ptrdiff_t>(n), block.end(), std::int16_t{0});
    readyAt_ += n;
    return true;
}

}  // namespace kavrik::program
