#include "modem/frame_check.h"

#include <cstddef>

namespace kavrik::modem {

namespace {

constexpr std::size_t kSquitterProtected = 64;
constexpr std::size_t kDownlinkFixed = 6;

// Bytes [at, at+n) followed by their CRC, all inside the burst.
bool UnitChecks(std::span<const std::uint8_t> b, std::size_t at, std::size_t n) {
    if (at > b.size() || n + 2 > b.size() - at) return false;
    const unsigned stored = b[at + n] + 256u * b[at + n + 1];
    return FrameCrc(b.subspan(at, n)) == stored;
}

// LPDUs laid back to back from `at`, one per length byte (length = byte + 1, CRC included).
bool LpdusCheck(std::span<const std::uint8_t> b, std::span<const std::uint8_t> lengths, std::size_t& at) {
    for (const std::uint8_t length : lengths) {
        const std::size_t n = static_cast<std::size_t>(length) + 1;
        if (n < 3 || !UnitChecks(b, at, n - 2)) return false;
        at += n;
    }
    return true;
}

}  // namespace

std::uint16_t FrameCrc(std::span<const std::uint8_t> bytes) {
    std::uint16_t reg = 0xFFFF;
    for (const std::uint8_t byte : bytes) {
        for (int bit = 0; bit < 8; ++bit) {
            const unsigned x = ((byte >> bit) ^ reg) & 1u;
            reg = static_cast<std::uint16_t>(reg >> 1);
            if (x != 0) reg ^= 0x8408;
        }
    }
    return static_cast<std::uint16_t>(reg ^ 0xFFFF);
}

bool BurstChecks(std::span<const std::uint8_t> b) {
    if (b.empty()) return false;
    if ((b[0] & 1) == 0) return UnitChecks(b, 0, kSquitterProtected);
    if ((b[0] & 2) != 0) {
        const std::size_t count = (b[0] >> 2) & 15;
        const std::size_t header = kDownlinkFixed + count;
        if (!UnitChecks(b, 0, header)) return false;
        std::size_t at = header + 2;
        return LpdusCheck(b, b.subspan(kDownlinkFixed, count), at);
    }
    // Uplink: after two fixed bytes, per aircraft called its id, a byte with the LPDU count in
    // the high nibble, and that many length bytes.
    const int calls = ((b[0] >> 4) & 7) + 1;
    std::size_t at = 2;
    for (int k = 0; k < calls; ++k) {
        if (at + 2 > b.size()) return false;
        at += 2 + static_cast<std::size_t>(b[at + 1] >> 4);
        if (at > b.size()) return false;
    }
    const std::size_t header = at;
    if (!UnitChecks(b, 0, header)) return false;
    std::size_t lpdu = header + 2;
    std::size_t lengths = 2;
    for (int k = 0; k < calls; ++k) {
        const std::size_t count = static_cast<std::size_t>(b[lengths + 1] >> 4);
        if (!LpdusCheck(b, b.subspan(lengths + 2, count), lpdu)) return false;
        lengths += 2 + count;
    }
    return true;
}

}  // namespace kavrik::modem
