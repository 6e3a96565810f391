/*
 * Opens I/Q recordings and hands out complex samples in batches the caller sizes. OpenIqFile picks
 * the reader from the format word or, when that is empty, the file's extension: .wav and .flac go
 * to WavIqSource, which reads two-channel float frames through libsndfile, and everything else
 * goes to RawIqSource. RawIqSource reads raw bytes into a 64 KiB buffer, decodes them with
 * SampleDecoder and serves the decoded samples over as many Read calls as it takes. Each source
 * sets ended on end of input or on a failure, and then keeps a reason in Error(). DurationSeconds
 * stays 0 unless a regular file's size or a WAV file's header gives a length.
 */
#include "platform/iq/iq_file_source.h"

#include <fcntl.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <sstream>

namespace kavrik::iq {

namespace {

// One read() fills at most this many bytes. The decoded buffer is reserved for that many samples
// plus one, the extra one being a sample completed from bytes held back by the previous read.
constexpr std::size_t kReadBytes = 1 << 16;

std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

std::unique_ptr<RawIqSource> RawIqSource::Open(const std::string& path, SampleFormat format, double rate, std::string& error) {
    // Written as a negation so that NaN fails too, since NaN > 0 is false; infinity is caught by
    // isfinite.
    if (!(rate > 0.0) || !std::isfinite(rate)) {
        error = "headerless I/Q needs its sample rate (--rate)";
        return nullptr;
    }
    // Descriptor 0 is taken as it is; the destructor closes only descriptors above STDIN_FILENO,
    // so standard input stays open.
    if (path == "-") return std::make_unique<RawIqSource>(STDIN_FILENO, "standard input", format, rate);
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = "cannot open " + path + ": " + std::strerror(errno);
        return nullptr;
    }
    auto source = std::make_unique<RawIqSource>(fd, path, format, rate);
    // A regular file's length is its size; a FIFO or a device has none.
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode))
        source->duration_ = static_cast<double>(st.st_size / static_cast<off_t>(BytesPerSample(format))) / rate;
    return source;
}

RawIqSource::RawIqSource(int fd, std::string name, SampleFormat format, double rate)
    : fd_(fd), name_(std::move(name)), rate_(rate), decoder_(format), bytes_(kReadBytes) {
    decoded_.reserve(kReadBytes / BytesPerSample(format) + 1);
}

RawIqSource::~RawIqSource() {
    if (fd_ > STDIN_FILENO) ::close(fd_);
}

// Builds a note about damaged input: a cut-off last sample and the count of non-finite values. A
// read error already stored in error_ takes precedence, and the note is then dropped.
void RawIqSource::Finish() {
    ended_ = true;
    std::ostringstream why;
    if (decoder_.PendingBytes() > 0) {
        why << name_ << " ends inside a sample: the last " << decoder_.PendingBytes() << " of "
            << BytesPerSample(decoder_.Format()) << " bytes of a " << FormatName(decoder_.Format()) << " sample dropped after "
            << samplesRead_ << " whole samples";
    }
    if (decoder_.NonFiniteValues() > 0) {
        if (!why.str().empty()) why << "; ";
        why << name_ << " held " << decoder_.NonFiniteValues() << " samples that are not numbers (read as 0)";
    }
    if (error_.empty()) error_ = why.str();
}

// Leftovers of the last decoded batch are served first, and more bytes are read only once they are
// used up. A read whose bytes all go into the decoder's held-back piece leaves decoded_ empty, so
// the loop reads again. Ended is reported only with a count of 0.
IqRead RawIqSource::Read(std::span<Cf> out) {
    IqRead result;
    while (decodedAt_ == decoded_.size()) {
        if (ended_) {
            result.ended = true;
            return result;
        }
        const ssize_t got = ::read(fd_, bytes_.data(), bytes_.size());
        // An interrupted read is retried, so a signal arriving here does not end the source.
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            error_ = "cannot read " + name_ + ": " + std::strerror(errno);
            Finish();
            continue;
        }
        if (got == 0) {
            Finish();
            continue;
        }
        // Decode clears decoded_ before filling it, so decodedAt_ has to start again at 0.
        decoder_.Decode(std::span<const std::uint8_t>(bytes_.data(), static_cast<std::size_t>(got)), decoded_);
        decodedAt_ = 0;
    }
    // For example, a full buffer of CS16 decodes to 16,384 samples, and an out span of 4,096 takes
    // four calls to drain them.
    result.count = std::min(out.size(), decoded_.size() - decodedAt_);
    std::copy_n(decoded_.begin() + static_cast<std::ptrdiff_t>(decodedAt_), result.count, out.begin());
    decodedAt_ += result.count;
    samplesRead_ += result.count;
    return result;
}

std::unique_ptr<WavIqSource> WavIqSource::Open(const std::string& path, std::string& error) {
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (file == nullptr) {
        // With a null handle, sf_strerror reports why the last sf_open failed.
        error = "cannot read " + path + ": " + sf_strerror(nullptr);
        return nullptr;
    }
    auto source = Setup(file, path, error);
    // A stream's header may promise any length: the progress line judges it.
    if (source && info.frames > 0 && info.frames < SF_COUNT_MAX)
        source->duration_ = static_cast<double>(info.frames) / source->rate_;
    return source;
}

std::unique_ptr<WavIqSource> WavIqSource::OpenStream(int fd, const std::string& name, std::string& error) {
    SF_INFO info{};
    // SF_TRUE makes sf_close close fd. When the open fails, fd is closed here instead, so the
    // caller never closes it.
    SNDFILE* file = sf_open_fd(fd, SFM_READ, &info, SF_TRUE);
    if (file == nullptr) {
        ::close(fd);
        error = "cannot read " + name + ": " + sf_strerror(nullptr);
        return nullptr;
    }
    return Setup(file, name, error);
}

std::unique_ptr<WavIqSource> WavIqSource::Setup(SNDFILE* file, const std::string& name, std::string& error) {
    SF_INFO info{};
    // The format is asked of the open file itself, and anything other than two channels at a
    // positive rate is refused.
    sf_command(file, SFC_GET_CURRENT_SF_INFO, &info, sizeof(info));
    if (info.channels != 2 || info.samplerate <= 0) {
        std::ostringstream why;
        why << name << " has " << info.channels << " channels at " << info.samplerate
            << " samples/s: I/Q recordings have two (I and Q)";
        error = why.str();
        sf_close(file);
        return nullptr;
    }
    // The constructor is private, so make_unique cannot reach it.
    std::unique_ptr<WavIqSource> self(new WavIqSource());
    self->file_ = file;
    self->name_ = name;
    self->rate_ = info.samplerate;
    return self;
}

WavIqSource::~WavIqSource() {
    if (file_ != nullptr) sf_close(file_);
}

IqRead WavIqSource::Read(std::span<Cf> out) {
    IqRead result;
    if (ended_ || out.empty()) {
        result.ended = ended_;
        return result;
    }
    // Two floats per requested frame; the buffer grows to the largest request seen and never
    // shrinks.
    if (frames_.size() < out.size() * 2) frames_.resize(out.size() * 2);
    const sf_count_t got = sf_readf_float(file_, frames_.data(), static_cast<sf_count_t>(out.size()));
    if (got <= 0) {
        ended_ = true;
        result.ended = true;
        // A count of 0 or less ends the source; sf_error tells a failure apart from a plain end of
        // file.
        if (sf_error(file_) != SF_ERR_NO_ERROR) error_ = "cannot read " + name_ + ": " + sf_strerror(file_);
        if (nonFinite_ > 0) {
            if (!error_.empty()) error_ += "; ";
            error_ += name_ + " held " + std::to_string(nonFinite_) + " samples that are not numbers (read as 0)";
        }
        return result;
    }
    for (sf_count_t i = 0; i < got; ++i) {
        Cf v{frames_[static_cast<std::size_t>(2 * i)], frames_[static_cast<std::size_t>(2 * i + 1)]};
        if (!std::isfinite(v.re) || !std::isfinite(v.im)) {
            ++nonFinite_;
            v = {};
        }
        out[static_cast<std::size_t>(i)] = v;
    }
    result.count = static_cast<std::size_t>(got);
    return result;
}

std::unique_ptr<IqSource> OpenIqFile(const std::string& path, const std::string& format, double rate, std::string& error) {
    const std::string kind = Lower(format);
    // Any format word other than "wav" is treated as headerless, even when the file name ends in
    // .wav.
    const bool wav = kind == "wav" || (kind.empty() && (EndsWith(Lower(path), ".wav") || EndsWith(Lower(path), ".flac")));
    if (wav) {
        std::unique_ptr<WavIqSource> source =
            path == "-" ? WavIqSource::OpenStream(::dup(STDIN_FILENO), "standard input", error) : WavIqSource::Open(path, error);
        // A given rate must be within 0.5 samples/s of the file's: 48,000.4 is accepted for a
        // 48,000 file, 48,001 is refused.
        if (source && rate > 0.0 && std::abs(rate - source->SampleRate()) > 0.5) {
            std::ostringstream why;
            why << path << " runs at " << source->SampleRate() << " samples/s, not the " << rate << " given";
            error = why.str();
            return nullptr;
        }
        return source;
    }
    std::optional<SampleFormat> sampleFormat = kind.empty() ? FormatFromFileName(path) : ParseSampleFormat(kind);
    if (!sampleFormat) {
        error = kind.empty()
                    ? "cannot tell the sample format of " + path + " from its name: give --iq-format cu8, cs16, cf32 or wav"
                    : "unknown sample format \"" + format + "\": cu8, cs16, cf32 or wav";
        return nullptr;
    }
    return RawIqSource::Open(path, *sampleFormat, rate, error);
}

}  // namespace kavrik::iq
