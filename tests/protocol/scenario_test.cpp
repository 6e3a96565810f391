// Sequences of bursts through the decoder: the state that one burst leaves for the next ones
// (log-on pairing, station changes, the aircraft list, the clock, the system table).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pdu_builders.h"
#include "protocol/decoder.h"
#include "recording_ports.h"

namespace kavrik::protocol {
namespace {

using test::DecoderFixture;

// The address each log-on confirm below carries unless another is given; the tests follow it from
// the pending record into the aircraft entry.
constexpr std::uint32_t kIcao = 0xA1F3C;

// Builds a squitter. Its station and frame offset are compared with the last valid squitter's to
// decide whether the aircraft table is emptied. frameIndex and offset set the squitter clock, and
// tableVersion is what TableMatches checks against the stored system table.
std::vector<std::uint8_t> Squitter(int station, int offset, int frameIndex = 100, int tableVersion = 0) {
    pdu::SquitterFields fields;
    fields.groundStationId = station;
    fields.frameOffset = offset;
    fields.frameIndex = frameIndex;
    fields.tableVersion = tableVersion;
    return pdu::BuildSquitter(fields);
}

std::vector<std::uint8_t> LogonRequest(int station) {
    return pdu::BuildDownlinkMpdu({station, 1, 255}, {pdu::BuildLogonRequest(0x8F, kIcao)});
}

// An uplink holding one log-on confirm that gives the aircraft the id assignedId at this station.
// The decoder keeps it as a pending record until that id next reports.
std::vector<std::uint8_t> LogonConfirm(int station, int assignedId, std::uint32_t icao = kIcao) {
    pdu::UplinkCall call{255, 3, {pdu::BuildLogonConfirm(0x9F, icao, static_cast<std::uint8_t>(assignedId), 4, 2, 0)}};
    return pdu::BuildUplinkMpdu(station, 1, {call});
}

// A downlink performance report from aircraft id aid. Its flight id fills the aircraft entry and
// the window list, and time (43199 by default) becomes the entry's time.
std::vector<std::uint8_t> Performance(int station, int aid, const std::string& flight, std::uint32_t time = 43199) {
    pdu::PerformanceFields fields;
    fields.flightId = flight;
    fields.position = {100000, 0x80000 | 5, time};
    fields.stationId = station;
    return pdu::BuildDownlinkMpdu({station, 1, aid}, {pdu::BuildLpdu(0x0D, pdu::BuildPerformanceHfnpdu(fields))});
}

// A report that carries a flight id but no position. It is used to see how the header labels an
// aircraft that is already in the table.
std::vector<std::uint8_t> FrequencyWithoutPosition(int station, int aid, const std::string& flight) {
    return pdu::BuildDownlinkMpdu({station, 1, aid}, {pdu::BuildLpdu(0x0D, pdu::BuildFrequencyHfnpdu(flight, nullptr, {}))});
}

TEST(Scenario, LogonRequestConfirmThenReportsPairTheIcaoAddress) {
    DecoderFixture f;
    // Turns on LPDU printing so the burst text shows the FM AIR labels checked below.
    f.decoder.Options().lpdu = true;
    f.Burst(Squitter(5, 2));
    f.Burst(LogonRequest(5));
    // A request alone leaves both tables alone.
    EXPECT_FALSE(f.decoder.Aircraft().Pending()[0].inUse);
    EXPECT_FALSE(f.decoder.Aircraft().Entries()[0].inUse);
    // The pending key puts the station in the high byte and the assigned id in the low byte:
    // station 5 and id 0x2A give 0x052A.
    f.Burst(LogonConfirm(5, 0x2A));
    const auto pending = f.decoder.Aircraft().Pending();
    ASSERT_TRUE(pending[0].inUse);
    EXPECT_EQ(pending[0].logonKey, 0x052A);
    EXPECT_EQ(pending[0].icaoAddress, kIcao);

    // Before any report the aircraft is known by its id only.
    const std::string before = f.Burst(Performance(5, 0x2A, "AFR123"));
    EXPECT_NE(before.find("[LPDU UNNUMBERED DATA FM AIR 2A TO GND]"), std::string::npos) << before;
    auto entries = f.decoder.Aircraft().Entries();
    EXPECT_EQ(entries[0].icaoAddress, kIcao);
    EXPECT_EQ(entries[0].aircraftId, 0x2A);
    EXPECT_FALSE(f.decoder.Aircraft().Pending()[0].inUse);
    EXPECT_EQ(f.window.list, std::vector<std::string>{"AFR123"});

    // Later bursts show the flight id.
    const std::string after = f.Burst(FrequencyWithoutPosition(5, 0x2A, "AFR123"));
    EXPECT_NE(after.find("[LPDU UNNUMBERED DATA FM AIR AFR123 TO GND]"), std::string::npos) << after;
    // The second report updates entry 0 in place rather than adding entry 1, so the list still
    // holds one row.
    entries = f.decoder.Aircraft().Entries();
    EXPECT_FALSE(entries[1].inUse);
    EXPECT_EQ(entries[0].time, 43199u);
    EXPECT_EQ(f.window.list, std::vector<std::string>{"AFR123"});

    // A log-off request changes nothing.
    f.Burst(pdu::BuildDownlinkMpdu({5, 1, 0x2A}, {pdu::BuildLogonDenied(0x3F, kIcao, 6)}));
    EXPECT_TRUE(f.decoder.Aircraft().Entries()[0].inUse);
    EXPECT_EQ(f.decoder.Lookups().AircraftLabel(0x2A), "AFR123");
}

TEST(Scenario, RepeatedConfirmKeepsThePendingAge) {
    DecoderFixture f;
    f.Burst(Squitter(5, 2));
    f.Burst(LogonConfirm(5, 0x2A, 0x111111));
    // Twenty ticks age the pending record. The second confirm for the same station and id then
    // replaces its address in the same slot without resetting the age.
    for (int i = 0; i < 20; ++i) f.decoder.AgeAircraft();
    f.Burst(LogonConfirm(5, 0x2A, 0x222222));
    auto pending = f.decoder.Aircraft().Pending();
    EXPECT_EQ(pending[0].icaoAddress, 0x222222u);
    EXPECT_EQ(pending[0].age, 20);
    EXPECT_FALSE(pending[1].inUse);
    // Eleven more ticks bring the total to 31, and the pending record is dropped.
    for (int i = 0; i < 11; ++i) f.decoder.AgeAircraft();
    EXPECT_FALSE(f.decoder.Aircraft().Pending()[0].inUse);
    // The address has gone with the pending record.
    f.Burst(Performance(5, 0x2A, "AFR123"));
    EXPECT_EQ(f.decoder.Aircraft().Entries()[0].icaoAddress, 0u);
}

TEST(Scenario, StationChangeBetweenConfirmAndReportLosesThePendingAddress) {
    DecoderFixture f;
    f.Burst(Squitter(5, 2));
    // An aircraft is listed before the confirm, so the later station change has both a table entry
    // and a pending record to discard.
    f.Burst(Performance(5, 0x30, "BAW1"));
    f.Burst(LogonConfirm(5, 0x2A));
    f.Burst(Squitter(5, 2));  // same station, same offset: kept
    EXPECT_TRUE(f.decoder.Aircraft().Pending()[0].inUse);
    EXPECT_EQ(f.window.list, std::vector<std::string>{"BAW1"});
    f.Burst(Squitter(7, 2));  // another station: both tables and the list emptied
    EXPECT_FALSE(f.decoder.Aircraft().Pending()[0].inUse);
    EXPECT_FALSE(f.decoder.Aircraft().Entries()[0].inUse);
    EXPECT_TRUE(f.window.list.empty());
    // With the entry gone, the label falls back to the id in hex.
    EXPECT_EQ(f.decoder.Lookups().AircraftLabel(0x30), "30");
    f.Burst(Performance(5, 0x2A, "AFR123"));
    const auto entries = f.decoder.Aircraft().Entries();
    EXPECT_EQ(entries[0].icaoAddress, 0u);
    // After the change, a new report fills the table from entry 0 and list row 0, with no address
    // because the pending record was lost.
    EXPECT_EQ(entries[0].listIndex, 0);
    EXPECT_EQ(f.window.list, std::vector<std::string>{"AFR123"});
}

TEST(Scenario, FirstSquitterFromAnotherStationEmptiesTheTable) {
    DecoderFixture f;
    // This report comes before any squitter, so the table is compared against the initial
    // remembered station 0 and offset 0.
    f.Burst(Performance(5, 0x2A, "AFR123"));
    f.Burst(Squitter(0, 0));  // the remembered station and offset start at 0
    EXPECT_EQ(f.window.list, std::vector<std::string>{"AFR123"});
    f.Burst(Squitter(0, 1));
    EXPECT_TRUE(f.window.list.empty());
}

TEST(Scenario, FailedSquitterChangesNothingButValid) {
    DecoderFixture f;
    f.Burst(Squitter(5, 2, 10, 7));
    f.Burst(Performance(5, 0x2A, "AFR123"));
    const int clockSets = f.clockSets;
    const std::size_t posted = f.window.posted.size();
    // The bad squitter differs in every compared field (station 9, offset 4, frame 2000, version
    // 8). If the failed decode stored any of them, the checks below would catch it.
    std::vector<std::uint8_t> bad = Squitter(9, 4, 2000, 8);
    bad[64] ^= 1;
    f.Burst(bad);
    EXPECT_EQ(f.decoder.Squitter().valid, 0);
    EXPECT_EQ(f.decoder.Squitter().groundStationId, 5);
    // The clock keeps the value from the good squitter: frame 10 gives 10*32 = 320 s, and offset 2
    // gives 2*32/13 = 4 s (integer division).
    EXPECT_EQ(f.decoder.SquitterClockSeconds(), 320 + 64 / 13);
    EXPECT_EQ(f.clockSets, clockSets);
    EXPECT_EQ(f.window.posted.size(), posted);
    EXPECT_EQ(f.window.list, std::vector<std::string>{"AFR123"});
    // The next valid squitter is compared with the last valid one (station 5, offset 2).
    f.Burst(Squitter(5, 2, 11, 7));
    EXPECT_EQ(f.window.list, std::vector<std::string>{"AFR123"});
}

TEST(Scenario, ClockRunsPastMidnightUntilTheNextSquitter) {
    DecoderFixture f;
    f.decoder.Options().mpdu = true;
    EXPECT_EQ(f.decoder.SquitterClockSeconds(), 0);
    f.Burst(Squitter(5, 12, 2699));
    // Frame 2699 gives 2699*32 = 86368 s, and offset 12 gives 384/13 = 29 s, for 86397 in all.
    EXPECT_EQ(f.decoder.SquitterClockSeconds(), 86368 + 29);
    EXPECT_EQ(f.clockSets, 1);
    for (int i = 0; i < 5; ++i) f.decoder.TickSquitterClock();
    const std::string late = f.Burst(pdu::BuildDownlinkMpdu({5, 1, 0x2A}, {}));
    // Five ticks bring the clock to 86402 s. It is printed as 24:00:02, not wrapped to 00:00:02.
    EXPECT_EQ(late.rfind("\r\n[MPDU 24:00:02 AIR 2A SLOT ", 0), 0u) << late;
    // The new day's first frame sets it back; the offset differs, so the table is emptied too.
    f.Burst(Squitter(5, 0, 0));
    EXPECT_EQ(f.decoder.SquitterClockSeconds(), 0);
    EXPECT_EQ(f.clockSets, 2);
    f.decoder.TickSquitterClock();
    const std::string early = f.Burst(pdu::BuildDownlinkMpdu({5, 1, 0x2A}, {}));
    // Frame 0 and offset 0 restart the clock at 0. One tick later the MPDU header reads 00:00:01.
    EXPECT_EQ(early.rfind("\r\n[MPDU 00:00:01 AIR 2A SLOT ", 0), 0u) << early;
}

TEST(Scenario, FullTableThenAgeing) {
    DecoderFixture f;
    f.Burst(Squitter(5, 2));
    // Fills all 100 entries, using aircraft ids 1..100 and flights F0..F99.
    for (int i = 0; i < kAircraftEntries; ++i) {
        std::string flight = std::to_string(i);
        flight.insert(0, 1, 'F');
        f.Burst(Performance(5, i + 1, flight));
    }
    ASSERT_EQ(f.window.list.size(), 100u);
    const std::size_t published = f.feed.published.size();
    // With the table full, NEW1 gets no entry: the list stays at 100 rows, nothing is published,
    // and its label is just the hex id C8 (200).
    f.Burst(Performance(5, 200, "NEW1"));
    EXPECT_EQ(f.window.list.size(), 100u);
    EXPECT_EQ(f.feed.published.size(), published);
    EXPECT_EQ(f.decoder.Lookups().AircraftLabel(200), "C8");

    // Thirty ticks still keep every entry. Removal needs one more tick.
    for (int i = 0; i < 30; ++i) f.decoder.AgeAircraft();
    EXPECT_EQ(f.window.list.size(), 100u);
    f.Burst(Performance(5, 51, "F50"));  // entry 50 heard again
    f.decoder.AgeAircraft();             // the 31st tick removes the others
    EXPECT_EQ(f.window.list, std::vector<std::string>{"F50"});
    auto entries = f.decoder.Aircraft().Entries();
    EXPECT_EQ(entries[50].listIndex, 0);
    // Hearing F50 reset its age, so after the 31st tick it stands at 1 while the rest are removed.
    // It moves to list row 0.
    EXPECT_EQ(entries[50].age, 1);

    // A new aircraft takes the lowest free entry and the end of the list.
    f.Burst(Performance(5, 200, "NEW1"));
    entries = f.decoder.Aircraft().Entries();
    EXPECT_EQ(entries[0].flightId, "NEW1");
    EXPECT_EQ(entries[0].listIndex, 1);
    EXPECT_EQ(f.window.list, (std::vector<std::string>{"F50", "NEW1"}));
    // The row index passed is the list row, 1 here. The report's time 43199 is shown as 23:59:58,
    // that is 86398 s or twice the value. ICAO 000000 means no confirm has paired it.
    EXPECT_EQ(f.decoder.ShowAircraftDetails(1).find(" UTC 23:59:58  FLT NEW1 ?????? ICAO 000000 AID C8 "), 0u);

    // Deleting the first listed entry rebuilds the list in table order.
    f.decoder.DeleteAircraftAt(0);
    EXPECT_EQ(f.window.list, std::vector<std::string>{"NEW1"});
    EXPECT_EQ(f.decoder.Aircraft().Entries()[0].listIndex, 0);
    // An index below zero changes nothing.
    f.decoder.DeleteAircraftAt(-1);
    EXPECT_EQ(f.window.list, std::vector<std::string>{"NEW1"});
}

TEST(Scenario, AcarsIdentityAfterLogonReplacesTheAddress) {
    DecoderFixture f;
    f.Burst(Squitter(5, 2));
    f.Burst(Performance(5, 0x2A, "AFR123"));
    // A report with no confirm before it leaves the address at zero.
    EXPECT_EQ(f.decoder.Aircraft().Entries()[0].icaoAddress, 0u);
    f.Burst(LogonConfirm(5, 0x2A, 0x123456));  // waits for the next report from 0x2A
    f.Burst(LogonConfirm(5, 0x2B, 0x654321));
    pdu::AcarsFields acars;
    acars.registration = ".F-GSPA";
    acars.label = "H1";
    acars.messageNumber = "M01A";
    acars.flightId = "AF0123";
    acars.text = "HELLO";
    const std::size_t published = f.feed.published.size();
    // An ACARS report from 0x2B. It fills the flight id and registration and takes 0x654321 from
    // 0x2B's pending record.
    f.Burst(pdu::BuildDownlinkMpdu({5, 1, 0x2B}, {pdu::BuildLpdu(0x0D, pdu::BuildAcarsHfnpdu(acars, true))}));
    const auto entries = f.decoder.Aircraft().Entries();
    EXPECT_EQ(entries[1].flightId, "AF0123");
    EXPECT_EQ(entries[1].registration, ".F-GSPA");
    EXPECT_EQ(entries[1].icaoAddress, 0x654321u);
    EXPECT_EQ(entries[1].listIndex, 1);
    EXPECT_EQ(f.feed.published.size(), published);  // an identity publishes no aircraft
    // Only 0x2B's pending record is used. The one for 0x2A stays until 0x2A reports.
    EXPECT_TRUE(f.decoder.Aircraft().Pending()[0].inUse);
    EXPECT_FALSE(f.decoder.Aircraft().Pending()[1].inUse);
}

TEST(Scenario, SystemTableRestartedMidwayThenMatchedBySquitters) {
    DecoderFixture f;
    f.decoder.Options().hfnpdu = true;
    f.decoder.Options().verb = true;
    pdu::TableStation station;
    station.id = 5;
    station.frequencies = {{8912000, 1}, {10081000, 2}, {11384000, 3}};
    const std::vector<std::uint8_t> data = pdu::BuildSystemTableData({station});
    // The same table data split into 8-byte packets under versions 4 and 6. Sequence numbers, not
    // versions, drive accumulation.
    const auto oldPackets = pdu::SplitSystemTable(4, data, 8);
    const auto newPackets = pdu::SplitSystemTable(6, data, 8);
    ASSERT_EQ(oldPackets.size(), 3u);
    ASSERT_EQ(newPackets.size(), 3u);
    // Wraps a table packet in an LPDU inside an uplink MPDU from station 5, as the ground sends
    // it.
    const auto burst = [&](const std::vector<std::uint8_t>& packet) {
        return f.Burst(pdu::BuildUplinkMpdu(5, 1, {{0, 3, {pdu::BuildLpdu(0x0D, pdu::BuildSystemTableHfnpdu(packet))}}}));
    };
    burst(oldPackets[0]);
    burst(oldPackets[1]);
    burst(newPackets[0]);  // a new sequence 0 restarts the accumulation
    burst(oldPackets[2]);  // expected is 1: not appended
    burst(newPackets[2]);  // out of order: not appended
    // No sequence has completed in order yet, so the stored version is still 0.
    EXPECT_EQ(f.decoder.Stations().StoredTableVersion(), 0);
    burst(newPackets[1]);
    const std::size_t logged = f.log.written.size();
    const std::string done = burst(newPackets[2]);
    EXPECT_EQ(f.decoder.Stations().StoredTableVersion(), 6);
    // Completing the table writes one log entry, and the printed text lists each frequency with
    // its master frame slot.
    EXPECT_EQ(f.log.written.size(), logged + 1);
    EXPECT_NE(done.find("Frequency 10081000 Hz Master Frame Slot 2\r\n"), std::string::npos) << done;
    // Not matched until a squitter announces version 6.
    f.Burst(Squitter(5, 2, 100, 4));
    EXPECT_FALSE(f.decoder.Lookups().TableMatches());
    f.Burst(Squitter(5, 2, 100, 6));
    EXPECT_TRUE(f.decoder.Lookups().TableMatches());
    // Mask 0x2 selects the station's second frequency, 10081000 Hz, which is shown as 10081 KHz.
    EXPECT_EQ(f.decoder.Lookups().FrequencyList(5, 0x2), "   10081 KHz ");
    // After completion a packet is not appended until a new sequence 0; the same version again
    // is printed but not stored.
    EXPECT_EQ(burst(newPackets[1]).find("Ground Station ID"), std::string::npos);
    burst(newPackets[0]);
    burst(newPackets[1]);
    EXPECT_NE(burst(newPackets[2]).find("Ground Station ID 5 "), std::string::npos);
    EXPECT_EQ(f.decoder.Stations().StoredTableVersion(), 6);
}

}  // namespace
}  // namespace kavrik::protocol
