// Builders of HFDL units for tests and traffic generators: squitters, downlink and uplink MPDUs
// with their LPDUs, log-on LPDUs, system-table packets and the other HFNPDUs (performance and
// frequency reports, reactions, ACARS messages). Every builder computes the CRCs, so
// what it returns decodes as valid unless a test breaks it on purpose.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kavrik::pdu {

using Bytes = std::vector<std::uint8_t>;

// The bytes followed by their CRC (low byte first).
Bytes WithCrc(Bytes bytes);
// Pads with zero bytes to the given size (a burst mode's byte count).
Bytes PadTo(Bytes bytes, std::size_t size);

struct StationFields {
    int id = 0;
    int utcSync = 0;
    std::uint32_t frequencies = 0;  // 20-bit bitmap
};

struct SquitterFields {
    int squitterVersion = 0;
    int loadFlag = 0;
    int iso8208 = 0;
    int changeNote = 0;
    int groundStationId = 0;
    int utcSync = 0;
    int frameIndex = 0;              // 12 bits
    int frameOffset = 0;             // 4 bits
    std::array<int, 24> ackCodes{};  // 12 bits each
    std::array<std::uint8_t, 12> slotAssignments{};
    int lowestPriority = 0;         // the whole byte 52
    int tableVersion = 0;           // 12 bits
    std::uint32_t frequencies = 0;  // the sender's bitmap
    StationFields second;
    StationFields third;
};

// 66 bytes: the squitter and its CRC.
Bytes BuildSquitter(const SquitterFields& fields);

// An LPDU: type byte, content, CRC.
Bytes BuildLpdu(std::uint8_t type, std::span<const std::uint8_t> content);
Bytes BuildNumberedData(int typeByte, int rn, int sequence, std::span<const std::uint8_t> bdu);
// Log-on request (0x8F), DLS request (0xBF) or resume (0x4F), with an optional HFNPDU tail.
Bytes BuildLogonRequest(std::uint8_t type, std::uint32_t icao, std::span<const std::uint8_t> tail = {});
// Log-on confirm (0x9F) or resume confirm (0x5F).
Bytes BuildLogonConfirm(std::uint8_t type, std::uint32_t icao, std::uint8_t assignedId, int txw, int dr, std::uint8_t drVector);
// Log-on denied (0x2F) or log-off request (0x3F).
Bytes BuildLogonDenied(std::uint8_t type, std::uint32_t icao, std::uint8_t reason);

struct DownlinkFields {
    int groundStationId = 0;
    int utcSync = 0;
    int aircraftId = 0;
    std::uint8_t slotRequest = 0;  // byte 3
    int maxBitRate = 0;
    int ur = 0;
    int urVector = 0;
};

// Header (with a length byte per LPDU), CRC, then the LPDUs.
Bytes BuildDownlinkMpdu(const DownlinkFields& fields, const std::vector<Bytes>& lpdus);

struct UplinkCall {
    int aircraftId = 0;
    int maxBitRate = 0;
    std::vector<Bytes> lpdus;
};

// Header with one sub-header per aircraft, CRC, then every aircraft's LPDUs in order.
Bytes BuildUplinkMpdu(int groundStationId, int utcSync, const std::vector<UplinkCall>& calls);

// One station of the system table data.
struct TableStation {
    int id = 0;
    int utcSync = 0;
    std::uint32_t latitude = 0;   // coded angle
    std::uint32_t longitude = 0;  // coded angle
    int squitterVersion = 0;
    struct Frequency {
        std::uint32_t hz = 0;  // written as BCD digits, 100 Hz resolution
        int masterFrameSlot = 0;
    };
    std::vector<Frequency> frequencies;
    int announcedFrequencies = -1;  // -1: the number of frequencies given
};

// The table data: the stations' 7-byte headers and 4-byte frequency entries.
Bytes BuildSystemTableData(const std::vector<TableStation>& stations);
// One packet: sequence, packet count and version, then its part of the data.
Bytes BuildSystemTablePacket(int sequence, int packets, int version, std::span<const std::uint8_t> data);
// The data cut into packets of at most chunk bytes each.
std::vector<Bytes> SplitSystemTable(int version, std::span<const std::uint8_t> data, std::size_t chunk);
// The HFNPDU that carries a packet (type 0xFF, 0xD0, then the packet).
Bytes BuildSystemTableHfnpdu(std::span<const std::uint8_t> packet);

// An HFNPDU: the two type bytes, then the content.
Bytes BuildHfnpdu(std::uint8_t first, std::uint8_t second, std::span<const std::uint8_t> content);

// Latitude, longitude and time as performance and frequency reports carry them (7 bytes).
struct Position {
    std::uint32_t latitude = 0;   // coded angle
    std::uint32_t longitude = 0;  // coded angle
    std::uint32_t time = 0;       // two-second units
};

struct PerformanceFields {
    std::string flightId;  // up to 6 characters, zero padded
    Position position;
    int version = 0;
    int flightLeg = 0;
    int stationId = 0;
    int utcSync = 0;
    int frequency = 0;  // counted from 0
    int previousLegLost = 0, currentLegLost = 0;
    int previousLegSecondsDisabled = 0, currentLegSecondsDisabled = 0;
    std::array<std::uint8_t, 4> mpdusReceivedOk{}, mpdusReceivedInError{};
    int squittersReceivedOk = 0, squittersReceivedInError = 0;
    std::array<std::uint8_t, 4> mpdusTransmitted{}, mpdusReceivedFirstTime{};
    int reason = 0;
};

// Type 0xFF 0xD1 with its 45 content bytes.
Bytes BuildPerformanceHfnpdu(const PerformanceFields& fields);

struct FrequencyStation {
    int id = 0;
    int utcSync = 0;
    std::uint32_t propagating = 0;  // 20-bit bitmaps
    std::uint32_t tuned = 0;
};

// Type 0xFF 0xD5: flight id, the position when given, then the stations.
Bytes BuildFrequencyHfnpdu(std::string_view flightId, const Position* position, const std::vector<FrequencyStation>& stations);

struct AcarsFields {
    char mode = '2';
    std::string registration;     // 7 characters, padded with dots on the left as sent
    char acknowledgement = 0x15;  // NAK
    std::string label;            // 2 characters
    char blockId = '0';
    std::string messageNumber;  // downlink: 4 characters
    std::string flightId;       // downlink: 6 characters
    std::string text;           // between STX and ETX
    // The block check after ETX, as sent off air: CRC-16 (reflected 0x1021, start 0) over mode
    // to ETX, low byte first, then a zero byte of padding. Without it, one 0x7F byte follows ETX.
    bool blockCheck = false;
};

// Type 0xFF 0xFF: SOH, mode, registration, acknowledgement, label, block id, then for a downlink
// STX, message number, flight id and text, for an uplink STX and text; ETX, and one more byte
// (the receiver drops the last byte of a message), or the block check and its padding.
Bytes BuildAcarsHfnpdu(const AcarsFields& fields, bool downlink);

// The ACARS block check of the given bytes (reflected CRC-16 0x1021, start value 0).
std::uint16_t AcarsBlockCheck(std::span<const std::uint8_t> bytes);

}  // namespace kavrik::pdu
