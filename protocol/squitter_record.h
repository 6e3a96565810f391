// The decoded ground-station squitter (SPDU): one 66-byte unit sent at the start of every
// 32-second frame. A plain value; copies are handed to the window thread.
#pragma once

#include <array>
#include <cstdint>

namespace kavrik::protocol {

inline constexpr std::size_t kSquitterBytes = 66;  // 64 protected bytes and the CRC
inline constexpr int kAckCodes = 24;
inline constexpr int kSlotAssignments = 12;
inline constexpr int kSquitterStations = 3;

struct SquitterStation {
    std::int32_t id = 0;            // 0..127
    std::int32_t utcSync = 0;       // 1: locked to UTC
    std::uint32_t frequencies = 0;  // bit i set: frequency number i+1 in use (20 bits)
};

struct SquitterRecord {
    std::int32_t valid = 0;            // 1 when the last squitter passed its CRC
    std::int32_t squitterVersion = 0;  // 0..7
    std::int32_t loadFlag = 0;         // 1 "HEAVY", 0 "LIGHT"
    std::int32_t iso8208 = 0;
    std::int32_t changeNote = 0;  // 0..3
    std::int32_t utcSync = 0;
    std::int32_t groundStationId = 0;                // 0..127
    std::int32_t frameIndex = 0;                     // 32-second frame of the UTC day, 12 bits
    std::int32_t frameOffset = 0;                    // 4 bits, in steps of 32/13 s
    std::array<std::int32_t, kAckCodes> ackCodes{};  // 12 bits each
    std::array<std::uint8_t, kSlotAssignments> slotAssignments{};
    std::int32_t lowestPriority = 0;                            // the whole byte; its low 4 bits are meaningful
    std::int32_t tableVersion = 0;                              // 12 bits
    std::array<SquitterStation, kSquitterStations> stations{};  // [0] is the sender
    // The channel of the tables its decoder shares with others that heard it (0 for a decoder
    // alone): its aircraft ids are that channel's.
    std::int32_t channel = 0;
};

}  // namespace kavrik::protocol
