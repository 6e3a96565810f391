// Any bytes as I/Q samples: the first byte picks the format (CU8, CS16, CF32 or a two-channel
// recording), the second the size of the pieces they arrive in.
#include <sys/mman.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "platform/iq/iq_file_source.h"
#include "platform/iq/iq_format.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kavrik::iq;
    if (size < 2) return 0;
    // Kinds 0 to 2 pick CU8, CS16 and CF32, and kind 3 reads a recording. Pieces are 1 to 64
    // bytes, so data[1] = 200 gives 1 + 200 % 64 = 9.
    const int kind = data[0] % 4;
    const std::size_t piece = 1 + data[1] % 64;
    std::span<const std::uint8_t> bytes(data + 2, size - 2);
    if (kind < 3) {
        const SampleFormat format = kind == 0 ? SampleFormat::Cu8 : kind == 1 ? SampleFormat::Cs16 : SampleFormat::Cf32;
        SampleDecoder decoder(format);
        std::vector<Cf> out;
        std::size_t samples = 0;
        // Pieces of any size cut samples apart, so the decoder must carry partial samples from one
        // call to the next.
        for (std::size_t at = 0; at < bytes.size(); at += piece) {
            decoder.Decode(bytes.subspan(at, std::min(piece, bytes.size() - at)), out);
            for (const Cf& s : out)
                if (!std::isfinite(s.re) || !std::isfinite(s.im) || std::abs(s.re) > 1.0f || std::abs(s.im) > 1.0f) {
                    // CU8 and CS16 must land within ±1, while CF32 floats pass through as given,
                    // so only non-finite values fail there.
                    if (format != SampleFormat::Cf32 || !std::isfinite(s.re) || !std::isfinite(s.im)) std::abort();
                }
            samples += out.size();
        }
        // Every byte is either decoded or still pending: if a sample took 4 bytes, 10 bytes would
        // give 2 samples and 2 pending.
        if (samples * BytesPerSample(format) + decoder.PendingBytes() != bytes.size()) std::abort();
        return 0;
    }
    // The stream reader takes a descriptor, so the bytes go into an in-memory file, and a setup
    // failure is not a finding.
    const int fd = memfd_create("iq", MFD_CLOEXEC);
    if (fd < 0) return 0;
    if (::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
        ::close(fd);
        return 0;
    }
    ::lseek(fd, 0, SEEK_SET);
    std::string error;
    auto source = WavIqSource::OpenStream(fd, "fuzz", error);
    if (!source) return 0;
    std::vector<Cf> buffer(piece * 16);
    // The cap bounds the run if a source never reports its end.
    for (int reads = 0; reads < 100000; ++reads) {
        const IqRead read = source->Read(buffer);
        // Only the first count entries were filled by this read.
        for (std::size_t i = 0; i < read.count; ++i)
            if (!std::isfinite(buffer[i].re) || !std::isfinite(buffer[i].im)) std::abort();
        if (read.ended) break;
    }
    return 0;
}
