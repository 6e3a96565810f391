// Decoded records: what one burst held, unit by unit, apart from any text. The decoder fills a
// BurstRecords while it decodes (and updates its state in the same pass); outputs other than the
// text (JSON lines) walk the records afterwards. Each record carries everything an output needs,
// including the CRC verdict of its unit and what the decoder's tables said at that moment
// (frequencies of the system table, ICAO addresses of logged-on aircraft).
//
// Plain values, no pointers into the burst: a BurstRecords may be kept or handed to another
// thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "protocol/hfnpdu.h"
#include "protocol/lpdu.h"
#include "protocol/squitter_record.h"
#include "protocol/station_data.h"

namespace kavrik::protocol {

// A frequency of a ground station by its number counted from 0, with its value in kHz when the
// system table in use is the one the squitters announce (0 otherwise).
struct FrequencyRef {
    int id = 0;
    double khz = 0.0;
};

// One end of a link: a ground station or an aircraft (with its ICAO address once logged on).
struct Party {
    bool aircraft = false;
    int id = 0;
    std::uint32_t icao = 0;  // 0: not known
};

struct SpduStationRecord {
    int id = 0;
    bool utcSync = false;
    std::vector<FrequencyRef> freqs;
};

struct SpduUnit {
    bool crcOk = false;
    SquitterRecord fields;                    // as decoded; meaningful only with crcOk
    std::vector<SpduStationRecord> stations;  // only with crcOk
};

struct MpduDestination {
    Party party;
    int lpduCount = 0;
};

struct MpduUnit {
    bool crcOk = false;
    bool downlink = false;
    Party source;
    Party destination;                          // downlink
    std::vector<MpduDestination> destinations;  // uplink
};

struct FrequencyDataStation {
    int id = 0;
    std::vector<FrequencyRef> listening;  // tuned
    std::vector<FrequencyRef> heard;      // propagating
};

struct SystemTablePart {
    int version = 0;
    int sequence = 0;  // counted from 0
    int packets = 0;
};

struct AcarsUnit {
    bool blockCheckOk = false;  // the CRC-16 after ETX
    bool downlink = false;
    char mode = 0;
    std::string registration;
    char acknowledgement = 0;
    std::string label;
    char blockId = 0;
    std::string messageNumber;  // downlink
    std::string flightId;       // downlink
    std::string text;
};

struct HfnpduUnit {
    bool ok = false;  // long enough for its type's fields
    HfnpduType type = HfnpduType::Unknown;
    std::uint8_t typeByte = 0;
    std::optional<PerformanceData> performance;
    std::vector<FrequencyRef> performanceFrequency;  // one entry: the frequency in use
    std::optional<FrequencyData> frequencyData;
    std::vector<FrequencyDataStation> frequencyStations;
    std::optional<SystemTablePart> systemTable;
    std::optional<ReceivedSystemTable> completedTable;  // the table the packet completed
    std::optional<AcarsUnit> acars;
};

struct LpduUnit {
    bool crcOk = false;
    Party source;
    Party destination;
    LpduType type = LpduType::Unknown;
    std::uint8_t typeByte = 0;
    std::uint32_t icao = 0;          // log-on types
    int assignedId = 0;              // confirms
    int reason = 0;                  // denied, log-off
    std::vector<std::uint8_t> data;  // numbered data and unknown types: the LPDU without its CRC
    std::optional<HfnpduUnit> hfnpdu;
};

using UnitRecord = std::variant<SpduUnit, MpduUnit, LpduUnit>;

// The burst as the modem handed it over, and its units in decoding order.
struct BurstRecords {
    int mode = -1;                // 0..7, -1 when not reported
    int slot = 0;                 // 1..13
    float offsetEstimate = 0.0f;  // radians per 3600-Hz sample
    std::vector<UnitRecord> units;
};

}  // namespace kavrik::protocol
