// Decoded records: what one burst held, unit by unit, apart from any text. The decoder fills a
// BurstRecords for every burst while it decodes (and updates its state in the same pass); the
// text (text_formatter.h) and the JSON lines (json_format.h) are made from the records
// afterwards. Each record carries everything an output needs, including the CRC verdict of its
// unit and what the decoder's tables and clock said at the moment the unit was decoded: names
// and labels as the text shows them, frequencies of the system table, ICAO addresses of
// logged-on aircraft. A later unit of the same burst may see a table the earlier one changed.
//
// Plain values, no pointers: byte ranges index the burst's own copy, so a BurstRecords may be
// kept or handed to another thread.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "modem/preamble_report.h"
#include "protocol/hfnpdu.h"
#include "protocol/lpdu.h"
#include "protocol/squitter_record.h"
#include "protocol/station_data.h"

namespace kavrik::protocol {

// Bytes of BurstRecords::bytes.
struct ByteRange {
    std::size_t offset = 0;
    std::size_t length = 0;
};

// A frequency of a ground station by its number counted from 0, with its value in kHz when the
// system table in use is the one the squitters announce (0 otherwise). `value` is what the text
// shows: the frequency in Hz when that table holds the station, else the number counted from 1.
struct FrequencyRef {
    int id = 0;
    double khz = 0.0;
    std::int64_t value = 0;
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
    std::string name;
};

struct SpduUnit {
    bool crcOk = false;
    SquitterRecord fields;                    // as decoded; meaningful only with crcOk
    std::vector<SpduStationRecord> stations;  // only with crcOk
    std::string stationName;                  // the sender's; only with crcOk
    bool tableMatches = false;                // the stored system table is the announced one
    // The short labels of the aircraft in the ACK codes and the slot assignments; only with crcOk.
    std::array<std::string, kAckCodes> ackLabels;
    std::array<std::string, kSlotAssignments> assignmentLabels;
};

struct MpduDestination {
    Party party;
    int lpduCount = 0;
    int maxBitRate = 0;  // code 0..7
};

struct MpduUnit {
    bool crcOk = false;
    bool downlink = false;
    Party source;
    Party destination;                          // downlink
    std::vector<MpduDestination> destinations;  // uplink
    // The header fields the text shows; only with crcOk.
    int lpduCount = 0;  // downlink, as announced
    int utcSync = 0;
    std::uint8_t slotRequest = 0;  // downlink
    int maxBitRate = 0;            // downlink, code 0..7
    int ur = 0;                    // downlink
    int urVector = 0;              // downlink
    std::string stationName;
    std::string aircraftLabel;  // downlink: the sender's
};

struct FrequencyDataStation {
    int id = 0;
    std::vector<FrequencyRef> listening;  // tuned
    std::vector<FrequencyRef> heard;      // propagating
    std::string name;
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
    bool ok = false;        // long enough for its type's fields
    bool tooShort = false;  // shorter than a type and one byte: nothing of it was read
    HfnpduType type = HfnpduType::Unknown;
    std::uint8_t typeByte = 0;
    ByteRange content;          // after the two type bytes (ACARS: as changed in place)
    bool tableMatches = false;  // for the frequencies of the reports
    std::optional<PerformanceData> performance;
    std::vector<FrequencyRef> performanceFrequency;  // one entry: the frequency in use
    std::string performanceStationName;
    std::optional<FrequencyData> frequencyData;
    std::vector<FrequencyDataStation> frequencyStations;
    std::optional<SystemTablePart> systemTable;
    std::optional<ReceivedSystemTable> completedTable;    // the table the packet completed
    std::optional<StationNameTable> completedTableNames;  // the names the table's text shows
    std::optional<AcarsUnit> acars;
    std::string acarsAircraftLabel;  // after the message's identities reached the aircraft table
    std::string acarsMessage;        // the message as the live feed and the Airmaster log get it
};

// The BDU of a numbered data LPDU.
struct BduUnit {
    ByteRange bytes;
};

struct LpduUnit {
    bool crcOk = false;
    bool downlink = false;
    Party source;
    Party destination;
    LpduType type = LpduType::Unknown;
    std::uint8_t typeByte = 0;
    std::uint32_t icao = 0;          // log-on types
    int assignedId = 0;              // confirms
    int reason = 0;                  // denied, log-off
    std::vector<std::uint8_t> data;  // numbered data and unknown types: the LPDU without its CRC
    // The header fields the text shows besides those above.
    int rn = 0;
    int sequence = 0;
    int txw = 0;
    int dr = 0;
    int drVector = 0;
    std::string aircraftLabel;  // the link's aircraft when the header was decoded
    std::optional<BduUnit> bdu;
    std::optional<HfnpduUnit> hfnpdu;
};

using UnitRecord = std::variant<SpduUnit, MpduUnit, LpduUnit>;

// The burst as the modem handed it over, and its units in decoding order.
struct BurstRecords {
    modem::PreambleReport preamble{.mode = -1};  // the modem's report; mode -1 when none came
    int slot = 0;                                // 1..13
    std::string preambleReport;                  // the modem's report of this burst's preamble
    std::string slotLabel;                       // MPDU bursts
    std::string clockText;                       // the squitter clock once the burst's squitter (if any) set it
    std::vector<std::uint8_t> bytes;             // as decoded: ACARS units masked to 7 bits in place
    std::vector<UnitRecord> units;
};

}  // namespace kavrik::protocol
