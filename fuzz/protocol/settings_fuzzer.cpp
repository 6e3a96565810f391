// Arbitrary text as "configs/kavrik.ini" and as "configs/kavrik.txt".
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "protocol/station_data.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    // The same text is read both as settings and as a station-name table.
    const kavrik::protocol::Settings settings = kavrik::protocol::ParseSettings(text);
    const kavrik::protocol::StationNameTable names = kavrik::protocol::ParseStationNames(text);
    std::size_t total = settings.airmasterLogPath.size() + settings.ddeServiceName.size();
    for (const auto& name : names) total += name.size();
    // A non-zero result flags output that outgrows the input: 100 bytes allow at most 400
    // characters.
    return static_cast<int>(total > 2 * size + 200);
}
