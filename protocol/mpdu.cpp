#include "protocol/mpdu.h"

#include <array>

#include "protocol/crc.h"
#include "protocol/text_format.h"

namespace kavrik::protocol {
namespace {

constexpr std::size_t kDownlinkFixedBytes = 6;  // bytes before the LPDU length bytes
constexpr std::size_t kCrcBytes = 2;

// Lays the slices out back to back from the first LPDU byte.
std::size_t LayOut(std::span<const std::uint8_t> lengthBytes, std::size_t at, std::size_t burstBytes,
                   std::vector<LpduSlice>& slices) {
    for (const std::uint8_t lengthByte : lengthBytes) {
        LpduSlice slice{at, static_cast<std::size_t>(lengthByte) + 1, false};
        slice.truncated = slice.offset > burstBytes || slice.length > burstBytes - slice.offset;
        slices.push_back(slice);
        at += slice.length;
    }
    return at;
}

}  // namespace

DownlinkMpdu ParseDownlinkMpdu(std::span<const std::uint8_t> b) {
    DownlinkMpdu m;
    if (b.empty()) return m;
    m.lpduCount = (b[0] >> 2) & 15;
    const std::size_t headerBytes = kDownlinkFixedBytes + static_cast<std::size_t>(m.lpduCount);
    m.valid = CheckFrameCrc(b, headerBytes);
    if (!m.valid) return m;
    m.groundStationId = b[1] & 127;
    m.utcSync = b[1] >> 7;
    m.aircraftId = b[2];
    m.slotRequest = b[3];
    m.maxBitRate = b[4] & 7;
    m.ur = b[4] >> 3;
    m.urVector = b[5];
    const std::size_t taken = std::min<std::size_t>(static_cast<std::size_t>(m.lpduCount), kMaxDownlinkLpdus);
    LayOut(b.subspan(kDownlinkFixedBytes, taken), headerBytes + kCrcBytes, b.size(), m.slices);
    return m;
}

UplinkMpdu ParseUplinkMpdu(std::span<const std::uint8_t> b) {
    UplinkMpdu m;
    if (b.size() < 2) return m;
    const int calls = ((b[0] >> 4) & 7) + 1;
    std::size_t at = 2;
    for (int k = 0; k < calls; ++k) {
        if (at + 2 > b.size()) return m;
        UplinkAircraftCall call;
        call.aircraftId = b[at];
        call.maxBitRate = (b[at + 1] >> 1) & 7;
        call.lpduCount = b[at + 1] >> 4;
        at += 2;
        if (at + static_cast<std::size_t>(call.lpduCount) > b.size()) return m;
        at += static_cast<std::size_t>(call.lpduCount);
        m.calls.push_back(std::move(call));
    }
    const std::size_t headerBytes = at;
    m.valid = CheckFrameCrc(b, headerBytes);
    if (!m.valid) {
        m.calls.clear();
        return m;
    }
    m.groundStationId = b[1] & 127;
    m.utcSync = b[1] >> 7;
    std::size_t lengths = 2;
    std::size_t lpdu = headerBytes + kCrcBytes;
    for (UplinkAircraftCall& call : m.calls) {
        lengths += 2;
        const auto count = static_cast<std::size_t>(call.lpduCount);
        lpdu = LayOut(b.subspan(lengths, count), lpdu, b.size(), call.slices);
        lengths += count;
    }
    return m;
}

std::string FormatAircraftId(int aircraftId) {
    switch (aircraftId) {
        case 0: return "BROADCAST";
        case 254: return "RESERVED";
        case 255: return "LOG-ON";
        default: return Format("%.2X", aircraftId & 255);
    }
}

std::string FormatMaxBitRate(int code) {
    static constexpr std::array<const char*, 8> kRates{"Reserved ", "300 bps ", "600 bps ", "1200 bps ", "1800 bps ", "", "", ""};
    return std::string("Max Bit rate ") + kRates[static_cast<std::size_t>(code & 7)];
}

}  // namespace kavrik::protocol
