/*
 * Finds where MPDU headers and their LPDUs lie in a burst and decodes the header fields. The
 * LayOut functions fill a fixed-size MpduLayout without allocating: they check the header's CRC
 * and then place each announced LPDU back to back after it. The Parse functions run them and copy
 * the fields and slices into the vector-based records. The format functions give the display text
 * of aircraft ids and rate codes.
 */
#include "protocol/mpdu.h"

#include <algorithm>
#include <array>

#include "protocol/crc.h"
#include "protocol/text_format.h"

namespace kavrik::protocol {
namespace {

constexpr std::size_t kDownlinkFixedBytes = 6;  // bytes before the LPDU length bytes
constexpr std::size_t kCrcBytes = 2;

// Lays the slices out back to back from the first LPDU byte.
std::size_t LayOut(std::span<const std::uint8_t> lengthBytes, std::size_t at, std::size_t burstBytes, MpduLayout& layout) {
    for (const std::uint8_t lengthByte : lengthBytes) {
        LpduSlice slice{at, static_cast<std::size_t>(lengthByte) + 1, false};
        slice.truncated = slice.offset > burstBytes || slice.length > burstBytes - slice.offset;
        layout.slices[static_cast<std::size_t>(layout.sliceCount++)] = slice;
        at += slice.length;
    }
    return at;
}

}  // namespace

MpduLayout LayOutDownlinkMpdu(std::span<const std::uint8_t> b) {
    MpduLayout l;
    if (b.empty()) return l;
    // Bits 2..5 of the first byte announce the LPDU count. For example, 0x0C gives a count of 3,
    // so the header is 9 bytes, its CRC sits at 9..10 and the first LPDU starts at 11.
    const auto count = static_cast<std::size_t>((b[0] >> 2) & 15);
    l.headerBytes = kDownlinkFixedBytes + count;
    l.calls = 1;
    l.complete = b.size() >= l.headerBytes + kCrcBytes;
    l.valid = CheckFrameCrc(b, l.headerBytes);
    if (!l.valid) return l;
    LayOut(b.subspan(kDownlinkFixedBytes, count), l.headerBytes + kCrcBytes, b.size(), l);
    // firstSlice[0] stays 0, so the single call's slices run from 0 to sliceCount.
    l.firstSlice[1] = l.sliceCount;
    return l;
}

MpduLayout LayOutUplinkMpdu(std::span<const std::uint8_t> b) {
    MpduLayout l;
    if (b.size() < 2) return l;
    // After two fixed bytes, per aircraft called its id, a byte with its LPDU count in the high
    // nibble, and that many length bytes.
    const int calls = ((b[0] >> 4) & 7) + 1;
    std::size_t at = 2;
    for (int k = 0; k < calls; ++k) {
        // A sub-header cut off by the end of the burst stops the loop here with complete false.
        // calls then counts only the sub-headers that lie wholly inside the burst.
        if (at + 2 > b.size()) return l;
        const auto count = static_cast<std::size_t>(b[at + 1] >> 4);
        l.callOffsets[static_cast<std::size_t>(k)] = at;
        at += 2;
        if (at + count > b.size()) return l;
        at += count;
        ++l.calls;
    }
    l.complete = true;
    l.headerBytes = at;
    l.valid = CheckFrameCrc(b, l.headerBytes);
    if (!l.valid) return l;
    std::size_t lpdu = l.headerBytes + kCrcBytes;
    // The sub-headers are walked again only after the CRC checks, so the length bytes read here
    // are the checked ones. lpdu carries on from one aircraft's slices to the next.
    for (int k = 0; k < l.calls; ++k) {
        const std::size_t call = l.callOffsets[static_cast<std::size_t>(k)];
        l.firstSlice[static_cast<std::size_t>(k)] = l.sliceCount;
        lpdu = LayOut(b.subspan(call + 2, static_cast<std::size_t>(b[call + 1] >> 4)), lpdu, b.size(), l);
    }
    l.firstSlice[static_cast<std::size_t>(l.calls)] = l.sliceCount;
    return l;
}

DownlinkMpdu ParseDownlinkMpdu(std::span<const std::uint8_t> b) {
    DownlinkMpdu m;
    if (b.empty()) return m;
    // This is set from the first byte even when the CRC fails.
    m.lpduCount = (b[0] >> 2) & 15;
    const MpduLayout layout = LayOutDownlinkMpdu(b);
    m.valid = layout.valid;
    if (!m.valid) return m;
    m.groundStationId = b[1] & 127;
    m.utcSync = b[1] >> 7;
    m.aircraftId = b[2];
    m.slotRequest = b[3];
    m.maxBitRate = b[4] & 7;
    m.ur = b[4] >> 3;
    m.urVector = b[5];
    // Slices beyond kMaxDownlinkLpdus are dropped, even though the layout holds them.
    const int taken = std::min(layout.sliceCount, kMaxDownlinkLpdus);
    m.slices.assign(layout.slices.begin(), layout.slices.begin() + taken);
    return m;
}

UplinkMpdu ParseUplinkMpdu(std::span<const std::uint8_t> b) {
    UplinkMpdu m;
    const MpduLayout layout = LayOutUplinkMpdu(b);
    // The aircraft whose sub-headers the burst holds are kept even when a later one is cut off.
    for (int k = 0; k < layout.calls; ++k) {
        const std::size_t at = layout.callOffsets[static_cast<std::size_t>(k)];
        UplinkAircraftCall call;
        call.aircraftId = b[at];
        call.maxBitRate = (b[at + 1] >> 1) & 7;
        call.lpduCount = b[at + 1] >> 4;
        m.calls.push_back(std::move(call));
    }
    // For an incomplete header, calls hold whatever sub-headers were readable and valid stays
    // false. A complete header that fails its CRC keeps no calls.
    if (!layout.complete) return m;
    m.valid = layout.valid;
    if (!m.valid) {
        m.calls.clear();
        return m;
    }
    m.groundStationId = b[1] & 127;
    m.utcSync = b[1] >> 7;
    for (std::size_t k = 0; k < m.calls.size(); ++k) {
        // These are the per-call bounds that LayOutUplinkMpdu filled in for every call.
        const auto first = layout.slices.begin() + layout.firstSlice[k];
        m.calls[k].slices.assign(first, layout.slices.begin() + layout.firstSlice[k + 1]);
    }
    return m;
}

std::string FormatAircraftId(int aircraftId) {
    switch (aircraftId) {
        case 0: return "BROADCAST";
        case 254: return "RESERVED";
        case 255: return "LOG-ON";
        // Other ids are shown as two upper-case hex digits, e.g. 18 gives "12".
        default: return Format("%.2X", aircraftId & 255);
    }
}

std::string FormatMaxBitRate(int code) {
    // Codes 5..7 add nothing after the prefix. code & 7 keeps the index inside the table.
    static constexpr std::array<const char*, 8> kRates{"Reserved ", "300 bps ", "600 bps ", "1200 bps ", "1800 bps ", "", "", ""};
    return std::string("Max Bit rate ") + kRates[static_cast<std::size_t>(code & 7)];
}

}  // namespace kavrik::protocol
