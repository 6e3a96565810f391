/*
 * Opens the two faster-than-real-time sources. OpenRecording checks the path, reads a regular file
 * straight through RecordingReader, and puts anything else behind an InputPump whose reading end
 * the reader takes. RecordingSource then forwards calls to the reader and adds the pump's stop and
 * error. RawStreamSource reads 16-bit little-endian bytes in chunks, keeps an odd byte for the
 * next read, converts the rate when it is not the modem's, and queues samples in ready_, from
 * which NextBlock cuts blocks.
 */
#include "block_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "input_pump.h"
#include "platform/audio/block_assembler.h"
#include "platform/io/interruptible_io.h"

namespace kavrik::program {

namespace {

class RecordingSource : public BlockSource {
public:
    RecordingSource(std::unique_ptr<InputPump> pump, std::unique_ptr<platform::RecordingReader> reader)
        : pump_(std::move(pump)), reader_(std::move(reader)) {}
    ~RecordingSource() override {
        // The reader lets go of the pipe first, so that the pump's last write cannot wait.
        reader_.reset();
        pump_.reset();
    }
    bool NextBlock(PcmBlock& block) override { return reader_->NextBlock(block); }
    double DurationSeconds() const override { return reader_->DurationSeconds(); }
    double PositionSeconds() const override { return reader_->PositionSeconds(); }
    // cancelled_ is atomic because Cancel may come from any thread. Once it is set, Error reports
    // a normal end.
    void Cancel() override {
        cancelled_ = true;
        if (pump_) pump_->Stop();
    }
    // A pump error takes precedence over the reader's and is given with the path in front.
    std::string Error() const override {
        if (cancelled_) return {};
        if (pump_ && !pump_->Error().empty()) return "cannot read " + name_ + ": " + pump_->Error();
        return reader_->Error();
    }
    // Set by OpenRecording after construction. Only pump errors use it.
    std::string name_;

private:
    std::atomic<bool> cancelled_{false};
    std::unique_ptr<InputPump> pump_;
    std::unique_ptr<platform::RecordingReader> reader_;
};

// Each Refill reads at most 2 x kChunk bytes, that is up to 4096 samples, into a stack buffer.
constexpr std::size_t kChunk = 4096;

}  // namespace

std::unique_ptr<BlockSource> OpenRecording(const std::string& path, int channel, std::string& error, std::vector<int> wake) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        error = "cannot read " + path + ": " + std::strerror(errno);
        return nullptr;
    }
    // A directory passes stat, so it is refused here with EISDIR's message.
    if (S_ISDIR(st.st_mode)) {
        error = "cannot read " + path + ": " + std::strerror(EISDIR);
        return nullptr;
    }
    std::unique_ptr<BlockSource> source;
    if (S_ISREG(st.st_mode)) {
        auto reader = platform::RecordingReader::Open(path, channel, error);
        if (!reader) return nullptr;
        source = std::make_unique<RecordingSource>(nullptr, std::move(reader));
    } else {
        // Opened without waiting: a FIFO without a writer yet is waited for in the pump, where
        // a stop ends the wait. Our own open file description, so the flag touches no one else.
        const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) {
            error = "cannot read " + path + ": " + std::strerror(errno);
            return nullptr;
        }
        auto pump = std::make_unique<InputPump>(fd, std::move(wake));
        // The reader takes the pump's reading end. If the stream cannot be opened, the pump's own
        // error, when there is one, replaces the reader's.
        auto reader = platform::RecordingReader::OpenStream(pump->TakeReaderFd(), path, channel, error);
        if (!reader) {
            if (!pump->Error().empty()) error = "cannot read " + path + ": " + pump->Error();
            return nullptr;
        }
        source = std::make_unique<RecordingSource>(std::move(pump), std::move(reader));
    }
    // The cast holds because both branches made a RecordingSource.
    static_cast<RecordingSource&>(*source).name_ = path;
    return source;
}

// The cancel pipe joins the wake descriptors, so Cancel ends a wait in ReadSome like any of them.
// A converter exists only when the rate differs.
RawStreamSource::RawStreamSource(int fd, int rate, std::vector<int> wake) : fd_(fd), wake_(std::move(wake)), rate_(rate) {
    wake_.push_back(cancel_.Fd());
    if (rate != modem::kSampleRate)
        converter_ = std::make_unique<platform::RateConverter>(rate, modem::kSampleRate, platform::ConversionQuality::Fast);
}

bool RawStreamSource::Refill() {
    if (ended_) return false;
    // Consumed samples are removed from the front only here, once per refill rather than once per
    // block.
    ready_.erase(ready_.begin(), ready_.begin() + static_cast<std::ptrdiff_t>(readyAt_));
    readyAt_ = 0;
    unsigned char bytes[2 * kChunk];
    std::size_t have = 0;
    // Example: a read of 7 bytes with no carry gives 3 samples and keeps the seventh byte as
    // carry_, which becomes the first byte of the next read.
    if (hasCarry_) {
        bytes[have++] = carry_;
        hasCarry_ = false;
    }
    const std::size_t read = Read(bytes + have, sizeof bytes - have);
    have += read;
    // A zero read means the end of input, an error or a cancel. From then on Refill returns false
    // at once.
    ended_ = read == 0;
    if (have % 2 != 0) {
        carry_ = bytes[--have];
        hasCarry_ = true;
    }
    // samplesRead_ counts input samples at the input rate, which is what PositionSeconds divides
    // by rate_.
    const std::size_t got = have / 2;
    samplesRead_ += static_cast<std::int64_t>(got);
    const std::size_t before = ready_.size();
    if (!converter_) {
        for (std::size_t i = 0; i < got; ++i)
            ready_.push_back(static_cast<std::int16_t>(static_cast<std::uint16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8))));
        // Returns true while input may still come, even if this read gave no sample (a single byte
        // went to carry), so NextBlock keeps refilling.
        return got > 0 || !ended_;
    }
    floats_.resize(got);
    for (std::size_t i = 0; i < got; ++i)
        floats_[i] =
            static_cast<float>(static_cast<std::int16_t>(static_cast<std::uint16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8)))) /
            32768.0f;
    converter_->Process(floats_, ended_, [&](std::span<const float> out) {
        for (float x : out) ready_.push_back(platform::FloatToPcm16(x));
    });
    // With a converter, a read may produce no output yet. The loop goes on as long as input
    // remains.
    return ready_.size() > before || !ended_;
}

std::size_t RawStreamSource::Read(unsigned char* bytes, std::size_t size) {
    const platform::IoResult r = platform::ReadSome(fd_, bytes, size, wake_);
    // Only Failed sets error_. A cancel or a wake returns 0 and leaves error_ unchanged.
    if (r.status == platform::IoStatus::Failed) error_ = std::string("cannot read standard input: ") + std::strerror(r.error);
    return r.status == platform::IoStatus::Done ? r.bytes : 0;
}

bool RawStreamSource::NextBlock(PcmBlock& block) {
    // Refills until a full block is queued or the input ends.
    while (ready_.size() - readyAt_ < block.size() && Refill()) {}
    const std::size_t available = ready_.size() - readyAt_;
    if (available == 0) return false;
    const std::size_t n = std::min(available, block.size());
    std::copy_n(ready_.begin() + static_cast<std::ptrdiff_t>(readyAt_), n, block.begin());
    // A short last block is padded with zeros: 100 samples left give 100 samples and 80 zeros, and
    // NextBlock still returns true.
    std::fill(block.begin() + static_cast<std::ptrdiff_t>(n), block.end(), std::int16_t{0});
    readyAt_ += n;
    return true;
}

}  // namespace kavrik::program
