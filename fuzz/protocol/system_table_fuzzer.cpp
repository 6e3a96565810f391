// Arbitrary system-table packets and table files. The input is a run of packets, each a length
// byte and that many bytes; the whole input is also read as a "configs/kavrik.dat" image.
#include <cstddef>
#include <cstdint>
#include <span>

#include "protocol/decoder.h"
#include "protocol/station_data.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> input(data, size);
    kavrik::protocol::NullWindowPort window;
    kavrik::protocol::NullLogPort log;
    kavrik::protocol::NullFeedPort feed;
    kavrik::protocol::Decoder decoder(window, log, feed);
    std::size_t at = 0;
    while (at < input.size()) {
        const std::size_t length = input[at++];
        const std::size_t n = length < input.size() - at ? length : input.size() - at;
        decoder.DecodeSystemTablePacket(input.subspan(at, n));
        at += n;
    }
    kavrik::protocol::StationData& stations = decoder.Stations();
    stations.MatchTableVersion(stations.StoredTableVersion());
    std::size_t total = stations.FrequencyList(size & 127, 0xFFFFF).size();

    const kavrik::protocol::SystemTable file = kavrik::protocol::ParseSystemTable(input);
    total += kavrik::protocol::SerializeSystemTable(file).size();
    kavrik::protocol::ReceivedSystemTable shown;
    shown.table = file;
    for (int& n : shown.frequenciesRead) n = static_cast<int>(size % 25);
    total += kavrik::protocol::FormatSystemTable(shown, stations.Names()).size();
    return static_cast<int>(total == 0);
}
