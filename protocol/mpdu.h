// MPDU headers: the downlink form (sent by an aircraft) and the uplink form (sent by a ground
// station to up to 8 aircraft), with the positions of the LPDUs they carry. Parsing never
// reads past the burst: a header that would reach beyond it counts as failing its CRC, and an
// LPDU that would reach beyond it is marked truncated.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace kavrik::protocol {

inline constexpr int kMaxDownlinkLpdus = 8;  // more announced LPDUs are not decoded

// Where an LPDU lies in the burst: its offset and length (CRC included, 1..256).
struct LpduSlice {
    std::size_t offset = 0;
    std::size_t length = 0;
    bool truncated = false;  // it would end beyond the burst; nothing of it is read
};

struct DownlinkMpdu {
    bool valid = false;
    int lpduCount = 0;  // L, as announced
    int groundStationId = 0;
    int utcSync = 0;
    int aircraftId = 0;
    std::uint8_t slotRequest = 0;  // byte 3
    int maxBitRate = 0;            // code 0..7
    int ur = 0;                    // U(R)
    int urVector = 0;              // UR(R) vector
    std::vector<LpduSlice> slices;
};

struct UplinkAircraftCall {
    int aircraftId = 0;
    int maxBitRate = 0;
    int lpduCount = 0;  // K
    std::vector<LpduSlice> slices;
};

struct UplinkMpdu {
    bool valid = false;
    int groundStationId = 0;
    int utcSync = 0;
    std::vector<UplinkAircraftCall> calls;  // 1..8 when valid
};

DownlinkMpdu ParseDownlinkMpdu(std::span<const std::uint8_t> bytes);
UplinkMpdu ParseUplinkMpdu(std::span<const std::uint8_t> bytes);

// "BROADCAST", "RESERVED", "LOG-ON" or the id in hex.
std::string FormatAircraftId(int aircraftId);
// "Max Bit rate " and the rate's text.
std::string FormatMaxBitRate(int code);

}  // namespace kavrik::protocol
