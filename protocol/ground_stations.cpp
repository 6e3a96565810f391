/*
 * Loads the shipped ground-station table from JSON into GroundStationTable and turns it into a
 * SystemTable. The parser checks each field's JSON type and range and rejects duplicate ids,
 * stopping at the first fault with a message in `error`. SystemTableOf then encodes positions with
 * CodedAngleOf and frequencies in 100 Hz steps. GroundStationTablePlaces lists candidate files for
 * LoadGroundStationTable, which reads only the first place that is a regular file.
 */
#include "protocol/ground_stations.h"

#include <unistd.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <set>

#include <nlohmann/json.hpp>

#include "protocol/coded_angle.h"

namespace kavrik::protocol {
namespace {

constexpr char kFileName[] = "hfdl-ground-stations.json";
// This is 1 MiB, checked against the file's size before any byte is read.
constexpr std::uintmax_t kFileLimit = 1 << 20;

// This needs a JSON integer: 12.0 is stored as a float and is refused even though its value is
// whole.
bool IsWhole(const nlohmann::json& v, int low, int high) {
    return v.is_number_integer() && v.get<std::int64_t>() >= low && v.get<std::int64_t>() <= high;
}

// This takes an integer or a float, and both bounds are inclusive.
bool IsNumberIn(const nlohmann::json& v, double low, double high) {
    if (!v.is_number()) return false;
    const double d = v.get<double>();
    return std::isfinite(d) && d >= low && d <= high;
}

}  // namespace

std::optional<GroundStationTable> ParseGroundStationTable(std::string_view text, std::string& error) {
    // With exceptions turned off, bad input yields a discarded value instead of throwing, so
    // malformed bytes end up here and not in an exception.
    const nlohmann::json root = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
    if (root.is_discarded()) {
        error = "not JSON";
        return std::nullopt;
    }
    // Each key is checked with contains before it is read, because operator[] on a const json must
    // not be given a missing key.
    if (!root.is_object() || !root.contains("system_table_version") || !IsWhole(root["system_table_version"], 0, 4095)) {
        error = "no system_table_version from 0 to 4095";
        return std::nullopt;
    }
    if (!root.contains("stations") || !root["stations"].is_array() || root["stations"].size() > kSystemTableStations) {
        error = "no list of stations (at most 128)";
        return std::nullopt;
    }
    GroundStationTable table;
    table.version = root["system_table_version"].get<int>();
    // These are the ids seen so far, used to refuse a station listed twice.
    std::set<int> ids;
    for (const nlohmann::json& s : root["stations"]) {
        // Stations are appended only after they pass, and any fault returns at once, so size() + 1
        // is the 1-based position of the station being checked.
        const std::string where = "station " + std::to_string(table.stations.size() + 1) + ": ";
        if (!s.is_object() || !s.contains("id") || !IsWhole(s["id"], 0, 127)) {
            error = where + "no id from 0 to 127";
            return std::nullopt;
        }
        GroundStationInfo info;
        info.id = s["id"].get<int>();
        // insert reports false in .second when the id is already in the set.
        if (!ids.insert(info.id).second) {
            error = where + "id " + std::to_string(info.id) + " twice";
            return std::nullopt;
        }
        if (!s.contains("name") || !s["name"].is_string() || !s.contains("lat") || !IsNumberIn(s["lat"], -90, 90) ||
            !s.contains("lon") || !IsNumberIn(s["lon"], -180, 180) || !s.contains("frequencies_khz") ||
            !s["frequencies_khz"].is_array() || s["frequencies_khz"].size() > kStationFrequencies) {
            error = where + "needs a name, lat (-90..90), lon (-180..180) and at most 20 frequencies_khz";
            return std::nullopt;
        }
        info.name = s["name"].get<std::string>();
        info.latitude = s["lat"].get<double>();
        info.longitude = s["lon"].get<double>();
        for (const nlohmann::json& f : s["frequencies_khz"]) {
            // The system table's frequencies: BCD up to 39999.9 kHz.
            if (!IsNumberIn(f, 0, 39999.9)) {
                error = where + "a frequency that is not from 0 to 39999.9 kHz";
                return std::nullopt;
            }
            // Frequencies keep the file's order, since the system table refers to them by
            // position.
            info.frequenciesKhz.push_back(f.get<double>());
        }
        table.stations.push_back(std::move(info));
    }
    return table;
}

// The absolute value is capped at 180 degrees, scaled so that 180 maps to 524287, and rounded to
// the nearest code. For example, 90 gives lround(262143.5) = 262144. A negative angle stores the
// sign bit plus the ones' complement of that magnitude, which is the form FormatAngle decodes.
// Negative zero passes the >= 0.0 test and is stored as positive.
std::uint32_t CodedAngleOf(double degrees) {
    const auto magnitude = static_cast<std::uint32_t>(std::lround(std::min(std::fabs(degrees), 180.0) / 180.0 * 524287.0)) &
                           kCodedAngleMagnitudeMask;
    if (degrees >= 0.0) return magnitude;
    return kCodedAngleSignBit | (~magnitude & kCodedAngleMagnitudeMask);
}

SystemTable SystemTableOf(const GroundStationTable& table) {
    SystemTable t;
    t.version = table.version;
    // The count is capped even though the parser already refuses longer lists, because a table
    // built in code has no such check.
    t.recordCount = static_cast<std::int32_t>(std::min<std::size_t>(table.stations.size(), kSystemTableStations));
    for (int r = 0; r < t.recordCount; ++r) {
        const GroundStationInfo& s = table.stations[static_cast<std::size_t>(r)];
        StationRecord& rec = t.records[static_cast<std::size_t>(r)];
        rec.id = s.id;
        // Every record is marked as UTC-synchronised.
        rec.utcSync = 1;
        rec.latitude = static_cast<std::int32_t>(CodedAngleOf(s.latitude));
        rec.longitude = static_cast<std::int32_t>(CodedAngleOf(s.longitude));
        rec.frequencyCount = static_cast<std::int32_t>(std::min<std::size_t>(s.frequenciesKhz.size(), kStationFrequencies));
        for (int f = 0; f < rec.frequencyCount; ++f) {
            // The system table's unit is 100 Hz.
            rec.frequencies[static_cast<std::size_t>(f)].hz =
                static_cast<std::int32_t>(std::lround(s.frequenciesKhz[static_cast<std::size_t>(f)] * 10.0) * 100);
        }
    }
    return t;
}

std::vector<std::filesystem::path> GroundStationTablePlaces() {
    std::vector<std::filesystem::path> places;
    std::error_code ec;
    // This relies on the Linux /proc link to the running program. If it cannot be read, only the
    // build-tree place, when compiled in, is offered.
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        places.push_back(exe.parent_path() / kFileName);
        places.push_back(exe.parent_path() / ".." / "share" / "kavrik" / kFileName);
    }
#ifdef KAVRIK_SOURCE_PROTOCOL_DATA_DIR
    places.push_back(std::filesystem::path(KAVRIK_SOURCE_PROTOCOL_DATA_DIR) / kFileName);
#endif
    return places;
}

std::optional<GroundStationTable> LoadGroundStationTable(const std::vector<std::filesystem::path>& places, std::string& error) {
    for (const std::filesystem::path& place : places) {
        std::error_code ec;
        // A missing path or a stat error skips to the next place instead of failing.
        if (!std::filesystem::is_regular_file(place, ec)) continue;
        const std::uintmax_t size = std::filesystem::file_size(place, ec);
        if (ec || size > kFileLimit) {
            error = place.string() + ": " + (ec ? ec.message() : "larger than 1 MB");
            return std::nullopt;
        }
        std::ifstream in(place, std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // An open failure leaves the stream failed without eof, so it is reported here. A read
        // that stopped at end of file passes.
        if (!in && !in.eof()) {
            error = place.string() + ": cannot be read";
            return std::nullopt;
        }
        // The first place that holds a regular file decides the result: a parse error there is
        // returned and later places are not tried.
        auto table = ParseGroundStationTable(text, error);
        if (!table) error = place.string() + ": " + error;
        return table;
    }
    // An empty error with nothing returned tells the caller that no place held the file, as
    // opposed to a file that failed.
    error.clear();
    return std::nullopt;
}

}  // namespace kavrik::protocol
