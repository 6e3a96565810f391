/*
 * Packs decoded bits into bytes, least significant first, so bits 1,0,1,0,0,0,0,0 give 5. It reads
 * 8×count bits.
 */
#include "modem/burst_bits.h"

#include <cstddef>

namespace kavrik::modem {

void PackBits(std::span<const std::uint8_t> bits, std::span<std::uint8_t> bytes, int count) {
    for (int i = 0; i < count; ++i) {
        unsigned byte = 0;
        for (int k = 0; k < 8; ++k) byte |= static_cast<unsigned>(bits[static_cast<std::size_t>(8 * i + k)]) << k;
        bytes[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(byte);
    }
}

}  // namespace kavrik::modem
