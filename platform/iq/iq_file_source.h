// I/Q from files and standard input: headerless samples (CU8, CS16, CF32) at a rate given by the
// user, or a WAV (any file libsndfile reads) with two channels, I then Q, at its own rate.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/iq/iq_format.h"
#include "platform/iq/iq_source.h"

struct sf_private_tag;

namespace kavrik::iq {

// Headerless samples read from a descriptor.
class RawIqSource : public IqSource {
public:
    // Opens `path` ("-" for standard input). Null with `error` set when it cannot be opened.
    static std::unique_ptr<RawIqSource> Open(const std::string& path, SampleFormat format, double rate, std::string& error);
    // Reads from `fd`, owned from now on (closed at the end unless it is standard input).
    RawIqSource(int fd, std::string name, SampleFormat format, double rate);
    ~RawIqSource() override;
    RawIqSource(const RawIqSource&) = delete;
    RawIqSource& operator=(const RawIqSource&) = delete;

    double SampleRate() const override { return rate_; }
    IqRead Read(std::span<Cf> out) override;
    const std::string& Error() const override { return error_; }
    double DurationSeconds() const override { return duration_; }

private:
    void Finish();

    int fd_;
    std::string name_;
    double rate_;
    SampleDecoder decoder_;
    std::vector<std::uint8_t> bytes_;
    std::vector<Cf> decoded_;
    std::size_t decodedAt_ = 0;
    std::uint64_t samplesRead_ = 0;
    double duration_ = 0.0;  // from a regular file's size
    bool ended_ = false;
    std::string error_;
};

// A recording of two channels, I and Q.
class WavIqSource : public IqSource {
public:
    static std::unique_ptr<WavIqSource> Open(const std::string& path, std::string& error);
    // From a descriptor that reads as a stream (owned from now on, also on failure).
    static std::unique_ptr<WavIqSource> OpenStream(int fd, const std::string& name, std::string& error);
    ~WavIqSource() override;
    WavIqSource(const WavIqSource&) = delete;
    WavIqSource& operator=(const WavIqSource&) = delete;

    double SampleRate() const override { return rate_; }
    IqRead Read(std::span<Cf> out) override;
    const std::string& Error() const override { return error_; }
    double DurationSeconds() const override { return duration_; }

private:
    WavIqSource() = default;
    static std::unique_ptr<WavIqSource> Setup(sf_private_tag* file, const std::string& name, std::string& error);

    sf_private_tag* file_ = nullptr;
    std::string name_;
    double rate_ = 0.0;
    double duration_ = 0.0;  // a file's, from its header
    std::vector<float> frames_;
    std::uint64_t nonFinite_ = 0;
    bool ended_ = false;
    std::string error_;
};

// Opens a file or standard input by its kind: `format` "wav", "cu8", "cs16" or "cf32", or empty
// to go by the file's extension (.wav, .cu8, ...). Headerless samples need `rate`; a WAV has its
// own (a `rate` given for it must agree).
std::unique_ptr<IqSource> OpenIqFile(const std::string& path, const std::string& format, double rate, std::string& error);

}  // namespace kavrik::iq
