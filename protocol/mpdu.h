// MPDU headers: the downlink form (sent by an aircraft) and the uplink form (sent by a ground
// station to up to 8 aircraft), with the positions of the LPDUs they carry. Parsing never
// reads past the burst: a header that would reach beyond it counts as failing its CRC, and an
// LPDU that would reach beyond it is marked truncated.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace kavrik::protocol {

inline constexpr int kMaxDownlinkLpdus = 8;  // more announced LPDUs are not decoded
inline constexpr int kMaxUplinkCalls = 8;
inline constexpr int kMaxAnnouncedLpdus = 15;  // a 4-bit count per header or per aircraft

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

// Where an MPDU header lies and every LPDU it announces, found without allocating: the shape the
// parsers below decode and the frame judge walks.
struct MpduLayout {
    bool complete = false;        // the header lies inside the burst (CRC aside)
    bool valid = false;           // and its CRC checks; only then are the slices laid out
    std::size_t headerBytes = 0;  // without its CRC
    int calls = 0;                // uplink: aircraft whose sub-header lies inside the burst; downlink: 1
    std::array<std::size_t, kMaxUplinkCalls> callOffsets{};  // uplink: each aircraft's two sub-header bytes
    std::array<int, kMaxUplinkCalls + 1> firstSlice{};       // call k's slices: firstSlice[k] .. firstSlice[k + 1]
    int sliceCount = 0;
    std::array<LpduSlice, kMaxUplinkCalls * kMaxAnnouncedLpdus> slices{};
};

MpduLayout LayOutDownlinkMpdu(std::span<const std::uint8_t> bytes);
MpduLayout LayOutUplinkMpdu(std::span<const std::uint8_t> bytes);

DownlinkMpdu ParseDownlinkMpdu(std::span<const std::uint8_t> bytes);
UplinkMpdu ParseUplinkMpdu(std::span<const std::uint8_t> bytes);

// "BROADCAST", "RESERVED", "LOG-ON" or the id in hex.
std::string FormatAircraftId(int aircraftId);
// "Max Bit rate " and the rate's text.
std::string FormatMaxBitRate(int code);

}  // namespace kavrik::protocol
