// Builders of HFDL units for tests and traffic generators: squitters, downlink and uplink MPDUs
// with their LPDUs, log-on LPDUs and system-table packets. Every builder computes the CRCs, so
// what it returns decodes as valid unless a test breaks it on purpose.
#pragma once

#include <array>
#include <cstdint>
#include <span>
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
    std::uint32_t frequencies = 0;   // 20-bit bitmap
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
    int lowestPriority = 0;          // the whole byte 52
    int tableVersion = 0;            // 12 bits
    std::uint32_t frequencies = 0;   // the sender's bitmap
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
Bytes BuildLogonConfirm(std::uint8_t type, std::uint32_t icao, std::uint8_t assignedId, int txw, int dr,
                        std::uint8_t drVector);
// Log-on denied (0x2F) or log-off request (0x3F).
Bytes BuildLogonDenied(std::uint8_t type, std::uint32_t icao, std::uint8_t reason);

struct DownlinkFields {
    int groundStationId = 0;
    int utcSync = 0;
    int aircraftId = 0;
    std::uint8_t slotRequest = 0;    // byte 3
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
    std::uint32_t latitude = 0;      // coded angle
    std::uint32_t longitude = 0;     // coded angle
    int squitterVersion = 0;
    struct Frequency {
        std::uint32_t hz = 0;        // written as BCD digits, 100 Hz resolution
        int masterFrameSlot = 0;
    };
    std::vector<Frequency> frequencies;
    int announcedFrequencies = -1;   // -1: the number of frequencies given
};

// The table data: the stations' 7-byte headers and 4-byte frequency entries.
Bytes BuildSystemTableData(const std::vector<TableStation>& stations);
// One packet: sequence, packet count and version, then its part of the data.
Bytes BuildSystemTablePacket(int sequence, int packets, int version, std::span<const std::uint8_t> data);
// The data cut into packets of at most chunk bytes each.
std::vector<Bytes> SplitSystemTable(int version, std::span<const std::uint8_t> data, std::size_t chunk);
// The HFNPDU that carries a packet (type 0xFF, 0xD0, then the packet).
Bytes BuildSystemTableHfnpdu(std::span<const std::uint8_t> packet);

}  // namespace kavrik::pdu
