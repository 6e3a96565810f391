// Headerless complex samples as SDR programs write them: interleaved I and Q, little endian.
//
//   CU8   unsigned 8-bit, 127.5 is zero
//   CS16  signed 16-bit
//   CF32  IEEE float32
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "modem/complex_sample.h"

namespace kavrik::iq {

using modem::Cf;

enum class SampleFormat { Cu8, Cs16, Cf32 };

// "cu8", "cs16", "cf32" in any case; nullopt for anything else.
std::optional<SampleFormat> ParseSampleFormat(std::string_view text);
// The format a file's extension names (.cu8, .cs16, .cf32, also .u8, .s16, .f32, .cfile as CF32).
std::optional<SampleFormat> FormatFromFileName(std::string_view path);
std::string_view FormatName(SampleFormat format);
std::size_t BytesPerSample(SampleFormat format);  // of one complex sample

// Turns a byte stream into complex samples, whatever the sizes of the pieces it arrives in: a
// sample split between two pieces is completed from the next one.
class SampleDecoder {
public:
    explicit SampleDecoder(SampleFormat format) : format_(format) {}

    // Decodes `bytes` into `out` (cleared first). Values that are not finite numbers become 0
    // and are counted, so that one damaged sample cannot poison the filters for good.
    void Decode(std::span<const std::uint8_t> bytes, std::vector<Cf>& out);
    // Bytes of an incomplete sample held back; at the end of the input that sample is lost.
    std::size_t PendingBytes() const { return pendingCount_; }
    std::uint64_t NonFiniteValues() const { return nonFinite_; }
    SampleFormat Format() const { return format_; }

private:
    Cf DecodeOne(const std::uint8_t* bytes);

    SampleFormat format_;
    std::uint8_t pending_[8] = {};
    std::size_t pendingCount_ = 0;
    std::uint64_t nonFinite_ = 0;
};

// Writes samples in a format (for the synthesizer and the tests); values beyond full scale are
// clipped.
void EncodeSamples(SampleFormat format, std::span<const Cf> samples, std::vector<std::uint8_t>& out);

}  // namespace kavrik::iq
