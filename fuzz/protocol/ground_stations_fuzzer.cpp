// Arbitrary text as the shipped ground-station table: parsed, and a table that parses turned
// into a system table.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "protocol/ground_stations.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string error;
    const auto table = kavrik::protocol::ParseGroundStationTable(text, error);
    if (!table) return static_cast<int>(error.empty());
    const kavrik::protocol::SystemTable system = kavrik::protocol::SystemTableOf(*table);
    return static_cast<int>(system.RecordsInUse() != static_cast<int>(table->stations.size()));
}
