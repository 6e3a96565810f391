// JSON lines of a burst's records, in the format that HFDL aggregators ingest: one object per
// decoded unit ({"hfdl":{...}}: a squitter "spdu", an LPDU "lpdu" with the HFNPDU and ACARS
// message it carries, and on request an MPDU header "mpdu"). Units that failed their CRC give no line. Keys, value
// types, units and the names of enumerations follow the established format, so existing
// consumers need no change. Pure functions, any thread.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "protocol/records.h"

namespace kavrik::protocol {

// What the records do not know: the program, the time and the radio.
struct JsonBurstContext {
    std::string appVersion;
    std::int64_t seconds = 0;       // Unix time when the burst completed
    std::int64_t microseconds = 0;  // 0..999999
    std::int64_t frequencyHz = 0;   // the receiver's dial frequency; 0 when not given
    double signalDbfs = 0.0;
    double noiseDbfs = 0.0;
    std::string stationId;  // the receiving station as its aggregator knows it; on every line
    // MPDU headers have lines of their own only when asked for: aggregators expect the LPDUs.
    bool mpdus = false;
    // Ground stations' names by id, from the ground-station table; a station without one has
    // no "name".
    std::map<int, std::string> stationNames;
};

// One line (no line end) per unit that passed its CRC, in decoding order.
std::vector<std::string> FormatJsonLines(const BurstRecords& records, const JsonBurstContext& context);

// An ICAO address as six upper-case hex digits.
std::string IcaoText(std::uint32_t icao);

// The address as transponders and aggregators show it. The text shows the three bytes read
// little-endian, which is that address with its 24 bits in reverse order; the JSON lines carry
// the address itself, so that consumers can match it with what they hear elsewhere.
std::uint32_t IcaoAddressOnAir(std::uint32_t icao);

// The data rate of a burst mode (0..7) in bit/s; 0 for an unknown mode.
int BurstBitRate(int mode);

}  // namespace kavrik::protocol
