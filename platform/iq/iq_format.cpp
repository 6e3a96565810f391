/*
 * Converts between little-endian interleaved I/Q bytes and complex floats, and maps format words
 * and file extensions to SampleFormat. SampleDecoder keeps at most one incomplete sample between
 * Decode calls and completes it from the start of the next piece, so the caller may cut the stream
 * anywhere. EncodeSamples goes the other way, producing the same byte layouts.
 */
#include "platform/iq/iq_format.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <cmath>
#include <cstring>

namespace kavrik::iq {

namespace {

std::string Lower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

// The word is assembled byte by byte, so the result is the same on hosts of either byte order.
float ReadFloat(const std::uint8_t* p) {
    const std::uint32_t bits =
        std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
    return std::bit_cast<float>(bits);
}

float ReadShort(const std::uint8_t* p) {
    const auto value = static_cast<std::int16_t>(static_cast<std::uint16_t>(p[0] | p[1] << 8));
    // 0x8000 gives -1.0, and 0x7FFF gives 32767/32768, just under +1.0.
    return static_cast<float>(value) / 32768.0f;
}

}  // namespace

std::optional<SampleFormat> ParseSampleFormat(std::string_view text) {
    const std::string lower = Lower(text);
    if (lower == "cu8") return SampleFormat::Cu8;
    if (lower == "cs16") return SampleFormat::Cs16;
    if (lower == "cf32") return SampleFormat::Cf32;
    return std::nullopt;
}

std::optional<SampleFormat> FormatFromFileName(std::string_view path) {
    const auto dot = path.rfind('.');
    // A dot followed later by a slash belongs to a folder name, so "my.dir/rec" has no format.
    if (dot == std::string_view::npos || path.find('/', dot) != std::string_view::npos) return std::nullopt;
    const std::string ext = Lower(path.substr(dot + 1));
    if (ext == "cu8" || ext == "u8") return SampleFormat::Cu8;
    if (ext == "cs16" || ext == "s16") return SampleFormat::Cs16;
    if (ext == "cf32" || ext == "f32" || ext == "cfile") return SampleFormat::Cf32;
    return std::nullopt;
}

std::string_view FormatName(SampleFormat format) {
    switch (format) {
        case SampleFormat::Cu8: return "CU8";
        case SampleFormat::Cs16: return "CS16";
        case SampleFormat::Cf32: return "CF32";
    }
    return "?";
}

std::size_t BytesPerSample(SampleFormat format) {
    switch (format) {
        case SampleFormat::Cu8: return 2;
        case SampleFormat::Cs16: return 4;
        case SampleFormat::Cf32: return 8;
    }
    // Reached only for a value outside the enum; 8 is the largest sample size.
    return 8;
}

Cf SampleDecoder::DecodeOne(const std::uint8_t* bytes) {
    switch (format_) {
        // 0 maps to -1.0 and 255 to +1.0; 127 and 128 land at about ±0.0039, since no byte value
        // is exactly zero.
        case SampleFormat::Cu8: return {(bytes[0] - 127.5f) / 127.5f, (bytes[1] - 127.5f) / 127.5f};
        case SampleFormat::Cs16: return {ReadShort(bytes), ReadShort(bytes + 2)};
        case SampleFormat::Cf32: {
            Cf v{ReadFloat(bytes), ReadFloat(bytes + 4)};
            // Only CF32 can hold NaN or infinity; the integer formats are always finite.
            if (!std::isfinite(v.re) || !std::isfinite(v.im)) {
                ++nonFinite_;
                v = {};
            }
            return v;
        }
    }
    return {};
}

void SampleDecoder::Decode(std::span<const std::uint8_t> bytes, std::vector<Cf>& out) {
    out.clear();
    const std::size_t size = BytesPerSample(format_);
    // Worked CS16 trace: 5 bytes give 1 sample and hold 1 byte back; a following 2 bytes fill only
    // 3 of 4, so out stays empty; a following 10 bytes complete that sample, decode 2 more and
    // hold 1 byte back.
    if (pendingCount_ > 0) {
        const std::size_t take = std::min(size - pendingCount_, bytes.size());
        std::memcpy(pending_ + pendingCount_, bytes.data(), take);
        pendingCount_ += take;
        bytes = bytes.subspan(take);
        if (pendingCount_ < size) return;
        out.push_back(DecodeOne(pending_));
        pendingCount_ = 0;
    }
    const std::size_t whole = bytes.size() / size;
    out.reserve(out.size() + whole);
    for (std::size_t i = 0; i < whole; ++i) out.push_back(DecodeOne(bytes.data() + i * size));
    const std::size_t rest = bytes.size() - whole * size;
    // rest is less than the sample size, which is at most 8, so it fits in pending_.
    std::memcpy(pending_, bytes.data() + whole * size, rest);
    pendingCount_ = rest;
}

void EncodeSamples(SampleFormat format, std::span<const Cf> samples, std::vector<std::uint8_t>& out) {
    out.clear();
    out.reserve(samples.size() * BytesPerSample(format));
    const auto clip = [](float x) { return std::clamp(x, -1.0f, 1.0f); };
    for (const Cf& s : samples) {
        for (const float x : {s.re, s.im}) {
            switch (format) {
                case SampleFormat::Cu8:
                    // -1.0 becomes 0, +1.0 becomes 255, and 0.0 gives 127.5, which lround rounds
                    // away from zero to 128.
                    out.push_back(static_cast<std::uint8_t>(std::lround(std::clamp(clip(x) * 127.5f + 127.5f, 0.0f, 255.0f))));
                    break;
                case SampleFormat::Cs16: {
                    // +1.0 scales to 32768, one past the int16 range, and is clamped to 32767;
                    // -1.0 gives -32768 exactly.
                    const auto v = static_cast<std::int16_t>(std::clamp(std::lround(clip(x) * 32768.0f), -32768L, 32767L));
                    const auto u = static_cast<std::uint16_t>(v);
                    out.push_back(static_cast<std::uint8_t>(u & 0xFF));
                    out.push_back(static_cast<std::uint8_t>(u >> 8));
                    break;
                }
                case SampleFormat::Cf32: {
                    // The float's bit pattern is written little endian, lowest byte first,
                    // matching ReadFloat.
                    const auto bits = std::bit_cast<std::uint32_t>(x);
                    for (int b = 0; b < 4; ++b) out.push_back(static_cast<std::uint8_t>(bits >> (8 * b)));
                    break;
                }
            }
        }
    }
}

}  // namespace kavrik::iq
