// HFNPDUs, the network-layer units inside unnumbered data LPDUs and log-on tails: the type from
// the first two bytes, and the performance and frequency reports that this file decodes.
// Parsers read only inside the content they are given.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "protocol/aircraft_table.h"

namespace kavrik::protocol {

enum class HfnpduType {
    SystemTable,         // 0xFF 0xD0
    PerformanceData,     // 0xFF 0xD1
    SystemTableRequest,  // 0xFF 0xD2
    FrequencyData,       // 0xFF 0xD5
    Reaction,            // 0xFF 0xDE
    Acars,               // 0xFF 0xFF
    Unknown,
};

inline constexpr std::size_t kHfnpduTypeBytes = 2;
inline constexpr std::size_t kShortestHfnpdu = 3;
inline constexpr std::size_t kPerformanceDataBytes = 45;
inline constexpr std::size_t kFrequencyEntryBytes = 6;
inline constexpr int kMaxFrequencyEntries = 6;

HfnpduType ClassifyHfnpdu(std::uint8_t first, std::uint8_t second);

// Counts per data rate, in the order 1800, 1200, 600, 300 bit/s.
using RateCounts = std::array<std::uint8_t, 4>;

struct PerformanceData {
    std::string flightId;         // 7-bit characters, up to 6, ends at a zero byte
    std::uint32_t latitude = 0;   // coded angle
    std::uint32_t longitude = 0;  // coded angle
    std::uint32_t time = 0;       // two-second units since 00:00 UTC
    int version = 0;
    int flightLeg = 0;
    int stationId = 0;  // 0..127
    bool utcSync = false;
    int frequency = 0;  // the station's frequency number counted from 0
    std::uint16_t previousLegLost = 0;
    std::uint16_t currentLegLost = 0;
    std::uint16_t previousLegSecondsDisabled = 0;
    std::uint16_t currentLegSecondsDisabled = 0;
    RateCounts mpdusReceivedOk{};
    RateCounts mpdusReceivedInError{};
    std::uint16_t squittersReceivedOk = 0;
    std::uint8_t squittersReceivedInError = 0;
    RateCounts mpdusTransmitted{};
    RateCounts mpdusReceivedFirstTime{};
    int reason = 0;  // reason for the last frequency change

    PerformanceReport Report() const { return {flightId, longitude, latitude, time}; }
};

struct FrequencyEntry {
    int stationId = 0;  // 0..127
    bool utcSync = false;
    std::uint32_t propagating = 0;  // 20-bit bitmap of the station's frequencies
    std::uint32_t tuned = 0;        // 20-bit bitmap
};

struct FrequencyData {
    std::string flightId;
    bool hasPosition = false;
    std::uint32_t latitude = 0;
    std::uint32_t longitude = 0;
    std::uint32_t time = 0;
    int entryCount = 0;  // 0..6
    std::array<FrequencyEntry, kMaxFrequencyEntries> entries{};

    FrequencyReport Report() const { return {flightId, hasPosition, longitude, latitude, time}; }
};

// Nothing for content shorter than the 45 bytes of a performance report.
std::optional<PerformanceData> ParsePerformanceData(std::span<const std::uint8_t> content);
// Nothing for content shorter than the 6 bytes of a flight id.
std::optional<FrequencyData> ParseFrequencyData(std::span<const std::uint8_t> content);

// "First frequency search of current leg" ... "Frequency Change On the Ground", else "Unknown coce".
std::string FrequencyChangeReason(int code);

}  // namespace kavrik::protocol
