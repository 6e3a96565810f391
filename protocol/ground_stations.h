// The ground-station table shipped with the program (protocol/data/hfdl-ground-stations.json,
// installed beside the program or in its share folder): the stations' ids, names, places and
// frequencies as the system table of its version lists them. It stands in for the system table
// until one is received over the air, so that stations have names, places on the map and
// frequencies from the start.
//
// The parser takes the file's bytes and survives any input.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/station_data.h"

namespace kavrik::protocol {

struct GroundStationInfo {
    int id = 0;  // 0..127
    std::string name;
    double latitude = 0.0;               // degrees, north positive
    double longitude = 0.0;              // degrees, east positive
    std::vector<double> frequenciesKhz;  // in the table's order
};

struct GroundStationTable {
    int version = 0;  // the system table version it copies
    std::vector<GroundStationInfo> stations;
};

// {"system_table_version": N, "stations": [{"id", "name", "lat", "lon", "frequencies_khz"}, ...]}.
// Nothing, and why in `error`, for anything else: a value out of range, a station twice, more
// stations or frequencies than a system table holds.
std::optional<GroundStationTable> ParseGroundStationTable(std::string_view text, std::string& error);

// The table as a system table of its version (positions as coded angles, frequencies in Hz).
SystemTable SystemTableOf(const GroundStationTable& table);

// The coded angle of signed degrees (the nearest code).
std::uint32_t CodedAngleOf(double degrees);

// Where the shipped file is looked for: beside the running program, in ../share/kavrik from it,
// and in the source tree the program was built from.
std::vector<std::filesystem::path> GroundStationTablePlaces();

// Reads and parses the first of the places that holds the file; nothing, and why in `error`
// (empty when no place holds it), otherwise.
std::optional<GroundStationTable> LoadGroundStationTable(const std::vector<std::filesystem::path>& places, std::string& error);

}  // namespace kavrik::protocol
