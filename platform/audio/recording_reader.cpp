/*
 * Reads a recording through libsndfile and hands out one channel in fixed blocks. Open and
 * OpenStream differ only in how the file is opened, and both end in Setup, which checks the format
 * and sizes the buffers once. NextBlock pulls through Refill, which reads one chunk and either
 * copies 16-bit samples as they are or converts float ones into ready_. ready_ is the queue that
 * NextBlock drains from readyAt_.
 */
#include "platform/audio/recording_reader.h"

#include <sndfile.h>

#include <algorithm>
#include <stdexcept>

#include "platform/audio/block_assembler.h"

namespace kavrik::platform {

namespace {
constexpr std::size_t kChunkFrames = 4096;
}

std::unique_ptr<RecordingReader> RecordingReader::Open(const std::string& path, int channel, std::string& error) {
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (file == nullptr) {
        error = "cannot read " + path + ": " + sf_strerror(nullptr);
        return nullptr;
    }
    return Setup(file, path, channel, error);
}

std::unique_ptr<RecordingReader> RecordingReader::OpenStream(int fd, const std::string& name, int channel, std::string& error) {
    SF_INFO info{};
    SNDFILE* file = sf_open_fd(fd, SFM_READ, &info, SF_TRUE);
    if (file == nullptr) {
        error = "cannot read " + name + ": " + sf_strerror(nullptr);
        return nullptr;
    }
    return Setup(file, name, channel, error);
}

std::unique_ptr<RecordingReader> RecordingReader::Setup(SNDFILE* file, const std::string& path, int channel, std::string& error) {
    SF_INFO info{};
    sf_command(file, SFC_GET_CURRENT_SF_INFO, &info, sizeof info);
    std::unique_ptr<RecordingReader> reader(new RecordingReader);
    reader->name_ = path;
    // The file belongs to the reader from here on, so every failure below closes it when the
    // reader is dropped.
    reader->file_ = file;
    reader->rate_ = info.samplerate;
    reader->channels_ = info.channels;
    reader->frames_ = info.frames;
    if (info.channels < 1 || info.samplerate < 1) {
        error = path + ": no audio in the file";
        return nullptr;
    }
    if (channel < 0 || channel >= info.channels) {
        // The message counts channels from 1, so asking for index 2 of a stereo file reports
        // channel 3.
        error = path + ": has " + std::to_string(info.channels) + " channel(s), channel " + std::to_string(channel + 1) +
                " asked for";
        return nullptr;
    }
    reader->channel_ = channel;
    // Direct reading needs both the rate and the 16-bit subformat to match; a float file at 7200
    // samples/s still goes through the converter.
    reader->direct_ = info.samplerate == modem::kSampleRate && (info.format & SF_FORMAT_SUBMASK) == SF_FORMAT_PCM_16;
    if (!reader->direct_) {
        // The medium converter keeps the band up to 3.2 kHz, which holds the whole HFDL signal,
        // at a third of the best converter's cost.
        try {
            reader->converter_ = std::make_unique<RateConverter>(info.samplerate, modem::kSampleRate, ConversionQuality::Fast);
        } catch (const std::exception& e) {
            error = path + ": " + e.what();
            return nullptr;
        }
    }
    reader->shorts_.resize(kChunkFrames * static_cast<std::size_t>(info.channels));
    reader->floats_.resize(kChunkFrames * static_cast<std::size_t>(info.channels));
    reader->mono_.resize(kChunkFrames);
    return reader;
}

void RecordingReader::NoteReadError() {
    if (sf_error(file_) != SF_ERR_NO_ERROR) error_ = "cannot read " + name_ + ": " + sf_strerror(file_);
}

RecordingReader::~RecordingReader() {
    if (file_ != nullptr) sf_close(file_);
}

bool RecordingReader::Refill() {
    if (ended_) return false;
    // Samples already handed out are dropped before anything is appended, so ready_ holds only
    // what is still owed.
    ready_.erase(ready_.begin(), ready_.begin() + static_cast<std::ptrdiff_t>(readyAt_));
    readyAt_ = 0;
    const auto stride = static_cast<std::size_t>(channels_);
    const auto pick = static_cast<std::size_t>(channel_);
    if (direct_) {
        const sf_count_t got = sf_readf_short(file_, shorts_.data(), static_cast<sf_count_t>(kChunkFrames));
        // Picks the chosen channel from each interleaved frame: with 2 channels and channel 1,
        // these are samples 1, 3, 5 and so on.
        for (sf_count_t i = 0; i < got; ++i) ready_.push_back(shorts_[static_cast<std::size_t>(i) * stride + pick]);
        framesRead_ += got;
        ended_ = got < static_cast<sf_count_t>(kChunkFrames);
        if (ended_) NoteReadError();
        return got > 0;
    }
    const sf_count_t got = sf_readf_float(file_, floats_.data(), static_cast<sf_count_t>(kChunkFrames));
    for (sf_count_t i = 0; i < got; ++i)
        mono_[static_cast<std::size_t>(i)] = floats_[static_cast<std::size_t>(i) * stride + pick];
    framesRead_ += got;
    ended_ = got < static_cast<sf_count_t>(kChunkFrames);
    if (ended_) NoteReadError();
    const std::size_t before = ready_.size();
    // ended_ is passed as last, so the chunk that reaches the end of the file also flushes the
    // samples the filter still holds.
    converter_->Process(std::span<const float>(mono_.data(), static_cast<std::size_t>(got)), ended_,
                        [&](std::span<const float> out) {
                            for (float x : out) ready_.push_back(FloatToPcm16(x));
                        });
    // A chunk that yields no output yet is not the end while the file goes on, so NextBlock keeps
    // refilling.
    return ready_.size() > before || !ended_;
}

bool RecordingReader::NextBlock(std::array<std::int16_t, modem::kBlockSamples>& block) {
    // Refills until a whole block is queued or the file is spent. With 100 samples left, those 100
    // are copied and the remaining 80 of the 180 are zeroed.
    while (ready_.size() - readyAt_ < block.size() && Refill()) {}
    const std::size_t available = ready_.size() - readyAt_;
    if (available == 0) return false;
    const std::size_t n = std::min(available, block.size());
    std::copy_n(ready_.begin() + static_cast<std::ptrdiff_t>(readyAt_), n, block.begin());
    std::fill(block.begin() + static_cast<std::ptrdiff_t>(n), block.end(), std::int16_t{0});
    readyAt_ += n;
    return true;
}

}  // namespace kavrik::platform
