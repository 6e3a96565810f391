// Burst payloads whose frame checks pass: a downlink MPDU header naming as many LPDUs as fill
// the mode's bytes, each unit closed by its CRC, random contents, and a last byte of zero so
// that the code ends in state 0. For tests and benchmarks that judge a receiver by the CRC,
// and for kavrik-synth --checked-bytes.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

#include "modem/burst_mode.h"
#include "protocol/crc.h"

namespace kavrik::synth {

template <typename Rng>
std::vector<std::uint8_t> CheckedPayload(int mode, Rng& rng) {
    const int total = modem::kBurstModes[static_cast<std::size_t>(mode & 7)].bytes;
    const int fixed = 6;
    int count = 1;
    while (count < 15 && total - 1 - (fixed + count + 2) > 256 * count) ++count;
    const int available = total - 1 - (fixed + count + 2);
    std::vector<std::uint8_t> b(static_cast<std::size_t>(total), 0);
    for (int i = 0; i < total - 1; ++i) b[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(rng());
    b[0] = static_cast<std::uint8_t>(0x03 | (count << 2));
    auto crc = [&](int at, int n) {
        const std::uint16_t c =
            protocol::ComputeFrameCrc(std::span<const std::uint8_t>(b.data() + at, static_cast<std::size_t>(n)));
        b[static_cast<std::size_t>(at + n)] = static_cast<std::uint8_t>(c & 0xFF);
        b[static_cast<std::size_t>(at + n + 1)] = static_cast<std::uint8_t>(c >> 8);
    };
    int at = fixed + count + 2;
    for (int k = 0; k < count; ++k) {
        const int length = available / count + (k < available % count ? 1 : 0);
        b[static_cast<std::size_t>(fixed + k)] = static_cast<std::uint8_t>(length - 1);
        crc(at, length - 2);
        at += length;
    }
    crc(0, fixed + count);
    b.back() = 0;
    return b;
}

}  // namespace kavrik::synth
