/*
 * Decodes HFNPDU types and the performance and frequency reports, reading little-endian fields at
 * fixed offsets. Both reports start with a six-byte flight id followed by a shared position block:
 * latitude, longitude and time, ending at byte 13. The length checks in the public parsers guard
 * every offset the helpers touch, because the helpers themselves check no bounds.
 */
#include "protocol/hfnpdu.h"

#include <array>

#include "protocol/printf_text.h"
#include "protocol/shared_texts.h"

namespace kavrik::protocol {
namespace {

constexpr std::size_t kFlightIdBytes = 6;
constexpr std::size_t kPositionEnd = 13;  // latitude, longitude and time end here

// The low byte comes first, so the bytes 0x34 0x12 give 0x1234. The caller must ensure that at + 1
// is inside the span.
std::uint32_t Le16(std::span<const std::uint8_t> c, std::size_t at) { return c[at] | static_cast<std::uint32_t>(c[at + 1]) << 8; }

std::uint32_t Le24(std::span<const std::uint8_t> c, std::size_t at) {
    return Le16(c, at) | static_cast<std::uint32_t>(c[at + 2]) << 16;
}

// Six 7-bit characters; a zero byte ends the text.
std::string FlightId(std::span<const std::uint8_t> c) {
    // The caller must supply at least six bytes. The top bit of each byte is dropped before the
    // zero test.
    std::string id;
    for (std::size_t i = 0; i < kFlightIdBytes; ++i) {
        const char ch = static_cast<char>(c[i] & 0x7F);
        if (ch == '\0') break;
        id += ch;
    }
    return id;
}

// Latitude, longitude and time at offsets 6..12.
void ReadPosition(std::span<const std::uint8_t> c, std::uint32_t& latitude, std::uint32_t& longitude, std::uint32_t& time) {
    // Latitude keeps the bits of bytes 6..8 that kCodedAngleMask selects. Longitude takes bytes
    // 8..10 shifted down four bits, so the two share byte 8. Time is read from bytes 11..12, so 13
    // bytes are needed in total.
    latitude = Le24(c, 6) & kCodedAngleMask;
    longitude = Le24(c, 8) >> 4;
    time = Le16(c, 11);
}

// The four bytes are read in the order RateCounts documents: 1800, 1200, 600, then 300 bit/s.
RateCounts ReadCounts(std::span<const std::uint8_t> c, std::size_t at) { return {c[at], c[at + 1], c[at + 2], c[at + 3]}; }

}  // namespace

HfnpduType ClassifyHfnpdu(std::uint8_t first, std::uint8_t second) {
    // Any first byte other than 0xFF makes the type Unknown, whatever the second byte is.
    if (first != 0xFF) return HfnpduType::Unknown;
    switch (second) {
        case 0xD0: return HfnpduType::SystemTable;
        case 0xD1: return HfnpduType::PerformanceData;
        case 0xD2: return HfnpduType::SystemTableRequest;
        case 0xD5: return HfnpduType::FrequencyData;
        case 0xDE: return HfnpduType::Reaction;
        case 0xFF: return HfnpduType::Acars;
        default: return HfnpduType::Unknown;
    }
}

std::optional<PerformanceData> ParsePerformanceData(std::span<const std::uint8_t> c) {
    // The 45-byte minimum covers the highest offset read, the reason byte at 44.
    if (c.size() < kPerformanceDataBytes) return std::nullopt;
    PerformanceData d;
    d.flightId = FlightId(c);
    ReadPosition(c, d.latitude, d.longitude, d.time);
    d.version = c[13];
    d.flightLeg = c[14];
    // The station id is the low seven bits, and the top bit is the UTC-sync flag.
    d.stationId = c[15] & 0x7F;
    d.utcSync = (c[15] & 0x80) != 0;
    d.frequency = c[16];
    d.previousLegLost = static_cast<std::uint16_t>(Le16(c, 17));
    d.currentLegLost = static_cast<std::uint16_t>(Le16(c, 19));
    d.previousLegSecondsDisabled = static_cast<std::uint16_t>(Le16(c, 21));
    d.currentLegSecondsDisabled = static_cast<std::uint16_t>(Le16(c, 23));
    d.mpdusReceivedOk = ReadCounts(c, 25);
    d.mpdusReceivedInError = ReadCounts(c, 29);
    d.squittersReceivedOk = static_cast<std::uint16_t>(Le16(c, 33));
    d.squittersReceivedInError = c[35];
    d.mpdusTransmitted = ReadCounts(c, 36);
    d.mpdusReceivedFirstTime = ReadCounts(c, 40);
    d.reason = c[44];
    return d;
}

std::optional<FrequencyData> ParseFrequencyData(std::span<const std::uint8_t> c) {
    // Only the flight id is required. A position is read only when all 13 bytes of it are present;
    // otherwise entries start right after the id, at byte 6.
    if (c.size() < kFlightIdBytes) return std::nullopt;
    FrequencyData d;
    d.flightId = FlightId(c);
    std::size_t position = kFlightIdBytes;
    if (c.size() >= kPositionEnd) {
        ReadPosition(c, d.latitude, d.longitude, d.time);
        d.hasPosition = true;
        position = kPositionEnd;
    }
    // Entries are read while a whole six-byte entry still fits, up to six of them. A 28-byte
    // report gives a position, two entries and three ignored bytes; a 12-byte one gives no
    // position and a single entry at bytes 6..11.
    while (d.entryCount < kMaxFrequencyEntries && position + kFrequencyEntryBytes <= c.size()) {
        FrequencyEntry& e = d.entries[static_cast<std::size_t>(d.entryCount++)];
        e.stationId = c[position] & 0x7F;
        e.utcSync = (c[position] & 0x80) != 0;
        // Both bitmaps use the same split as latitude and longitude, one byte further on.
        e.propagating = Le24(c, position + 1) & kCodedAngleMask;
        e.tuned = Le24(c, position + 3) >> 4;
        position += kFrequencyEntryBytes;
    }
    return d;
}

std::string FrequencyChangeReason(int code) {
    static constexpr std::array<const char*, 9> kReasons = {
        "First frequency search of current leg",
        "Too many NAKs",
        "Squitters no longer received",
        "HF was disabled",
        "Ground Station Frequency Change",
        "Ground Station Down Notice",
        "Poor Uplink quality",
        "No Change Since Last PD HFNPDU",
        "Frequency Change On the Ground",
    };
    // Codes 0 to 8 index the table, and anything else returns the fallback text.
    if (code < 0 || code >= static_cast<int>(kReasons.size())) return "Unknown coce";
    return kReasons[static_cast<std::size_t>(code)];
}

}  // namespace kavrik::protocol
