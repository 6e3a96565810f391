/*
 * Computes the reflected CRC of frames and the block check of ACARS messages; CheckFrameCrc
 * compares a frame's stored sum with ComputeFrameCrc over the bytes in front of it.
 */
#include "protocol/crc.h"

namespace kavrik::protocol {

std::uint16_t ComputeFrameCrc(std::span<const std::uint8_t> bytes) {
    std::uint16_t reg = 0xFFFF;
    for (const std::uint8_t byte : bytes) {
        for (int bit = 0; bit < 8; ++bit) {
            // Bits go in least significant first, and the feedback bit is the data bit XORed with
            // the register's low bit.
            const unsigned x = ((byte >> bit) ^ reg) & 1u;
            reg = static_cast<std::uint16_t>(reg >> 1);
            if (x != 0) reg ^= 0x8408;
        }
    }
    return static_cast<std::uint16_t>(reg ^ 0xFFFF);
}

bool CheckFrameCrc(std::span<const std::uint8_t> bytes, std::size_t n) {
    // The test n > size - 2 runs only once size >= 2 holds, so the subtraction cannot wrap and
    // bytes[n + 1] is in range.
    if (bytes.size() < 2 || n > bytes.size() - 2) return false;
    const unsigned stored = bytes[n] + 256u * bytes[n + 1];
#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
    // Fuzz builds take every CRC as good so that mutated inputs reach the layers behind it.
    (void)stored;
    return true;
#else
    return ComputeFrameCrc(bytes.first(n)) == stored;
#endif
}

std::uint16_t ComputeAcarsBlockCheck(std::span<const std::uint8_t> bytes) {
    std::uint16_t crc = 0;
    for (const std::uint8_t b : bytes) {
        // The whole byte enters the low bits at once and then eight shifts follow; the preset of 0
        // and the absence of a final inversion set it apart from ComputeFrameCrc.
        crc ^= b;
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc & 1u) != 0 ? static_cast<std::uint16_t>((crc >> 1) ^ 0x8408u) : static_cast<std::uint16_t>(crc >> 1);
        }
    }
    return crc;
}

}  // namespace kavrik::protocol
