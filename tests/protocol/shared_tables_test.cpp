// Decoders of several channels sharing one set of tables: what one channel learns of the ground
// stations serves the others, while the aircraft that stations number per frequency stay apart.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "pdu_builders.h"
#include "protocol/decoder.h"
#include "protocol/shared_tables.h"
#include "recording_ports.h"

namespace kavrik::protocol {
namespace {

using test::RecordingFeed;
using test::RecordingLog;
using test::RecordingWindow;
using Bytes = std::vector<std::uint8_t>;

constexpr int kStation = 5;
constexpr int kVersion = 0x0A5;

// Two channels' decoders on one window, as the program has them.
struct TwoChannels {
    RecordingWindow window;
    RecordingLog log;
    RecordingFeed feed;
    FixedWallClock clock{{2024, 5, 4, 22, 59, 30}, {2024, 5, 5, 0, 0, 30}};
    SharedTables tables{window, feed};
    Decoder a{window, log, clock, tables, 1};
    Decoder b{window, log, clock, tables, 2};

    TwoChannels() {
        for (Decoder* d : {&a, &b}) {
            d->Options().spdu = true;
            d->Options().hfnpdu = true;
        }
    }
    // The text the burst's end flushed.
    std::string Burst(Decoder& d, const Bytes& bytes) {
        const std::size_t before = window.flushed.size();
        d.DispatchFrame(bytes);
        return window.flushed.size() > before ? window.flushed.back() : std::string();
    }
};

Bytes Squitter(int station, int tableVersion) {
    pdu::SquitterFields fields;
    fields.groundStationId = station;
    fields.frameOffset = 2;
    fields.tableVersion = tableVersion;
    fields.frequencies = 0x3;
    return pdu::BuildSquitter(fields);
}

std::vector<Bytes> TablePackets(int version, std::uint32_t firstHz, std::uint32_t secondHz) {
    pdu::TableStation s;
    s.id = kStation;
    s.frequencies = {{firstHz, 1}, {secondHz, 2}};
    return pdu::SplitSystemTable(version, pdu::BuildSystemTableData({s}), 8);
}

Bytes TableBurst(const Bytes& packet) {
    return pdu::BuildUplinkMpdu(kStation, 1, {{0, 3, {pdu::BuildLpdu(0x0D, pdu::BuildSystemTableHfnpdu(packet))}}});
}

Bytes LogonConfirm(int aid, std::uint32_t icao) {
    pdu::UplinkCall call{255, 3, {pdu::BuildLogonConfirm(0x9F, icao, static_cast<std::uint8_t>(aid), 4, 2, 0)}};
    return pdu::BuildUplinkMpdu(kStation, 1, {call});
}

Bytes Performance(int station, int aid, const std::string& flight) {
    pdu::PerformanceFields fields;
    fields.flightId = flight;
    fields.position = {100000, 0x80000 | 5, 43199};
    fields.stationId = station;
    return pdu::BuildDownlinkMpdu({station, 1, aid}, {pdu::BuildLpdu(0x0D, pdu::BuildPerformanceHfnpdu(fields))});
}

TEST(SharedTables, ATableHeardOnOneChannelServesTheOthersTextAndIsTheOneSaved) {
    TwoChannels f;
    const std::string before = f.Burst(f.b, Squitter(kStation, kVersion));
    EXPECT_NE(before.find("Active freqs (Hz)        1       2\r\n"), std::string::npos) << before;

    // Each channel gathers its own packets: interleaved, both tables complete, and the higher
    // version is the one kept.
    const auto older = TablePackets(kVersion - 1, 6712000, 10081000);
    const auto newer = TablePackets(kVersion, 8927000, 11384000);
    ASSERT_EQ(older.size(), newer.size());
    ASSERT_GT(newer.size(), 1u);
    for (std::size_t i = 0; i < newer.size(); ++i) {
        f.Burst(f.a, TableBurst(newer[i]));
        f.Burst(f.b, TableBurst(older[i]));
    }
    EXPECT_EQ(f.tables.Stations().StoredTableVersion(), kVersion);
    EXPECT_EQ(f.a.Stations().StoredTableVersion(), kVersion);

    const std::string after = f.Burst(f.b, Squitter(kStation, kVersion));
    EXPECT_NE(after.find("Active freqs (Hz)     8927 KHz    11384 KHz \r\n"), std::string::npos) << after;
    EXPECT_EQ(f.a.Lookups().FrequencyList(kStation, 0x2), "   11384 KHz ");

    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("kavrik-shared-tables-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    std::string failure;
    EXPECT_TRUE(f.b.SaveStationData(folder, &failure)) << failure;
    StationData loaded;
    EXPECT_TRUE(loaded.Load(folder).empty());
    EXPECT_EQ(loaded.StoredTableVersion(), kVersion);
    EXPECT_EQ(loaded.StoredTable().records[0].frequencies[1].hz, 11384000);
    std::filesystem::remove_all(folder);
}

TEST(SharedTables, TheSameStationAndAircraftIdOnTwoChannelsAreTwoAircraft) {
    TwoChannels f;
    f.Burst(f.a, Squitter(kStation, 0));
    f.Burst(f.b, Squitter(kStation, 0));
    f.Burst(f.a, LogonConfirm(0x2A, 0xA1F3C));
    f.Burst(f.b, LogonConfirm(0x2A, 0x4CA2B1));
    f.Burst(f.a, Performance(kStation, 0x2A, "AFR123"));
    f.Burst(f.b, Performance(kStation, 0x2A, "KLM7"));

    int inUse = 0;
    for (const AircraftEntry& e : f.tables.Aircraft().Entries()) inUse += e.inUse ? 1 : 0;
    EXPECT_EQ(inUse, 2);
    EXPECT_EQ(f.window.list, (std::vector<std::string>{"AFR123", "KLM7"}));
    EXPECT_EQ(f.a.Lookups().AircraftLabel(0x2A), "AFR123");
    EXPECT_EQ(f.b.Lookups().AircraftLabel(0x2A), "KLM7");
    EXPECT_EQ(f.tables.Aircraft().IcaoOf(kStation, 0x2A, 1), 0xA1F3Cu);
    EXPECT_EQ(f.tables.Aircraft().IcaoOf(kStation, 0x2A, 2), 0x4CA2B1u);
    // The key of a channel-0 decoder is the one a decoder of its own uses.
    EXPECT_EQ(LogonKey(kStation, 0x2A, 0), LogonKey(kStation, 0x2A));
    // The Squitters window has one decoder's lookups (the program's, channel 0): a squitter
    // says which channel heard it, and is labelled with that channel's aircraft.
    ASSERT_EQ(f.window.posted.size(), 2u);
    EXPECT_EQ(f.window.posted[1].channel, 2);
    Decoder own{f.window, f.log, f.clock, f.tables, 0};
    EXPECT_EQ(own.LookupsOf(f.window.posted[0].channel).AircraftShortLabel(0x2A), f.a.Lookups().AircraftShortLabel(0x2A));
    EXPECT_EQ(own.LookupsOf(f.window.posted[1].channel).AircraftLabel(0x2A), "KLM7");

    // A station change on one channel empties that channel's aircraft only; the list keeps
    // its positions in step with the table.
    f.Burst(f.b, Squitter(kStation + 1, 0));
    EXPECT_EQ(f.window.list, std::vector<std::string>{"AFR123"});
    EXPECT_EQ(f.a.Lookups().AircraftLabel(0x2A), "AFR123");
    EXPECT_EQ(f.b.Lookups().AircraftLabel(0x2A), "2A");
    f.Burst(f.b, Performance(kStation + 1, 0x31, "DLH400"));
    EXPECT_EQ(f.window.list, (std::vector<std::string>{"AFR123", "DLH400"}));

    // Each channel's timer ages its own aircraft; the window's Delete and details work on the
    // one list, whichever decoder they go through.
    for (int tick = 0; tick <= kAgeLimit; ++tick) f.a.AgeAircraft();
    EXPECT_EQ(f.window.list, std::vector<std::string>{"DLH400"});
    EXPECT_NE(f.a.ShowAircraftDetails(0).find("FLT DLH400"), std::string::npos);
    f.a.DeleteAircraftAt(0);
    EXPECT_TRUE(f.window.list.empty());
    EXPECT_EQ(f.b.Lookups().AircraftLabel(0x31), "31");
}

// An aircraft is logged on at one station at a time: heard on another channel, its entry (and
// its place in the list) goes with it, and the old channel's id no longer names it.
TEST(SharedTables, AFlightHeardOnAnotherChannelMovesThere) {
    TwoChannels f;
    f.Burst(f.a, Performance(kStation, 0x2A, "AFR123"));
    f.Burst(f.b, Performance(kStation + 1, 0x44, "AFR123"));
    EXPECT_EQ(f.window.list, std::vector<std::string>{"AFR123"});
    EXPECT_EQ(f.a.Lookups().AircraftLabel(0x2A), "2A");
    EXPECT_EQ(f.b.Lookups().AircraftLabel(0x44), "AFR123");
    f.Burst(f.a, Squitter(kStation + 2, 0));  // channel A's station changes: not A's any more
    EXPECT_EQ(f.window.list, std::vector<std::string>{"AFR123"});
}

}  // namespace
}  // namespace kavrik::protocol
