// The text made from a burst's records: the records carry what the text showed when the burst was
// decoded (labels, clock, names, frequencies), so printing them again later, after the decoder's
// state has moved on, gives the same text, flush for flush.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pdu_builders.h"
#include "protocol/decoder.h"
#include "protocol/text_formatter.h"
#include "recording_ports.h"

namespace kavrik::protocol {
namespace {

using pdu::Bytes;
using test::DecoderFixture;
using test::RecordingLog;
using test::RecordingWindow;

constexpr int kStation = 7;
constexpr int kTableVersion = 0x123;

void AllOptionsOn(DisplayOptions& o) {
    for (const DisplayOptionName& option : kDisplayOptionNames) o.*option.flag = true;
}

Bytes Squitter(int station, int offset, int ackedAircraft, int tableVersion = kTableVersion) {
    pdu::SquitterFields f;
    f.groundStationId = station;
    f.utcSync = 1;
    f.frameIndex = 1000;
    f.frameOffset = offset;
    f.tableVersion = tableVersion;
    f.frequencies = 0x3;
    f.ackCodes[0] = 0x100 | ackedAircraft;
    f.slotAssignments = {0, 254, 255, static_cast<std::uint8_t>(ackedAircraft), 0, 0, 0, 0, 0, 0, 0, 0};
    return pdu::BuildSquitter(f);
}

Bytes DownlinkFrom(int aircraft, const std::vector<Bytes>& lpdus) {
    return pdu::BuildDownlinkMpdu({kStation, 1, aircraft, 0x85, 3, 5, 0x81}, lpdus);
}

Bytes Unnumbered(const Bytes& hfnpdu) { return pdu::BuildLpdu(0x0D, hfnpdu); }

Bytes PerformanceOf(const std::string& flight) {
    pdu::PerformanceFields p;
    p.flightId = flight;
    p.position = {0x1B4E8, 0xFE000, 21600};
    p.stationId = kStation;
    p.frequency = 1;
    return pdu::BuildPerformanceHfnpdu(p);
}

Bytes AcarsFrom(const std::string& flight, bool downlink) {
    pdu::AcarsFields a;
    a.registration = ".N123AB";
    a.label = "H1";
    a.messageNumber = "M01A";
    a.flightId = flight;
    a.text = "POS N47 W008";
    a.blockCheck = true;
    return pdu::BuildAcarsHfnpdu(a, downlink);
}

// The table of version kTableVersion with station 7's frequencies.
Bytes TablePacket() {
    pdu::TableStation s;
    s.id = kStation;
    s.utcSync = 1;
    s.frequencies = {{11384000, 0}, {8942000, 1}, {21935000, 7}};
    return pdu::SplitSystemTable(kTableVersion, pdu::BuildSystemTableData({s}), 200).front();
}

// Each burst's flushes, as the decoder made them and as its records print later.
struct Printed {
    std::vector<std::string> flushes;
    std::vector<std::string> dailyLog;
};

TEST(TextFromRecords, TheRecordsPrintTheBurstsTextAfterTheStateHasMoved) {
    DecoderFixture f;
    AllOptionsOn(f.decoder.Options());
    const std::vector<std::pair<const char*, Bytes>> bursts = {
        // Ground station 7 with its frequencies, and the table that gives them in kHz.
        {"squitter", Squitter(kStation, 2, 0x2A)},
        {"table in a burst, between two units",
         DownlinkFrom(0x2A, {Unnumbered(PerformanceOf("AFR123")), Unnumbered(pdu::BuildSystemTableHfnpdu(TablePacket())),
                             Unnumbered(pdu::BuildHfnpdu(0xFF, 0xD2, Bytes{1}))})},
        {"squitter with the table", Squitter(kStation, 2, 0x2A)},
        // The flight id learnt from the first report labels the second unit of the same burst.
        {"reports", DownlinkFrom(0x30, {Unnumbered(PerformanceOf("KLM7")), Unnumbered(PerformanceOf("KLM7")),
                                        Unnumbered(pdu::BuildFrequencyHfnpdu("KLM7", nullptr, {{kStation, 1, 0x3, 0x2}}))})},
        // The ACARS line is labelled with the flight id its own message gave.
        {"acars", DownlinkFrom(0x31, {Unnumbered(AcarsFrom("DLH400", true))})},
        // Each call's LPDUs are addressed to the call's aircraft, whatever a confirm before them
        // assigned; the second call's aircraft is labelled with its flight id.
        {"log-on",
         pdu::BuildUplinkMpdu(kStation, 1,
                              {{255, 3, {pdu::BuildLogonConfirm(0x9F, 0xA1F3C, 0x30, 4, 2, 0), Unnumbered(AcarsFrom("", false))}},
                               {0x30, 3, {Unnumbered(AcarsFrom("", false))}}})},
        {"bdu, reaction and unknown",
         DownlinkFrom(0x30, {pdu::BuildNumberedData(0x02, 1, 3, Bytes{0x25, 'A', 'B'}),
                             Unnumbered(pdu::BuildHfnpdu(0xFF, 0xDE, Bytes{0, 2, 1, 3, 4, 5, 0, 0, 1, 0, 'Z'})),
                             Unnumbered(pdu::BuildHfnpdu(0x12, 0x34, Bytes{9, 8})), pdu::BuildLpdu(0x07, Bytes{1, 2})})},
        {"squitter acking a known aircraft", Squitter(kStation, 2, 0x30)},
    };
    std::vector<BurstRecords> kept;
    std::vector<Printed> decoded;
    for (const auto& [name, bytes] : bursts) {
        const std::size_t flushes = f.window.flushed.size();
        const std::size_t logged = f.log.written.size();
        f.decoder.DispatchFrame(bytes);
        kept.push_back(f.decoder.Records());
        decoded.push_back({{f.window.flushed.begin() + static_cast<std::ptrdiff_t>(flushes), f.window.flushed.end()},
                           {f.log.written.begin() + static_cast<std::ptrdiff_t>(logged), f.log.written.end()}});
    }
    // What the text showed at the moment: the label learnt mid-burst, the kHz of the table, the
    // confirmed aircraft's flight id, the ACARS sender's new flight id.
    EXPECT_NE(decoded[3].flushes[0].find("[LPDU UNNUMBERED DATA FM AIR 30 TO GND]"), std::string::npos);
    EXPECT_NE(decoded[3].flushes[0].find("[LPDU UNNUMBERED DATA FM AIR KLM7 TO GND]"), std::string::npos);
    EXPECT_NE(decoded[3].flushes[0].find("Frequency   8942.0(KHz)"), std::string::npos) << decoded[3].flushes[0];
    EXPECT_NE(decoded[4].flushes[0].find("[LPDU UNNUMBERED DATA FM AIR 31 TO GND]"), std::string::npos);
    EXPECT_NE(decoded[4].flushes[0].find("[HFNPDU ACARS FM AIR DLH400 TO GND]"), std::string::npos);
    EXPECT_NE(decoded[5].flushes[0].find("[LPDU UNNUMBERED DATA FM GND TO AIR LOGON]"), std::string::npos);
    EXPECT_NE(decoded[5].flushes[0].find("[LPDU UNNUMBERED DATA FM GND TO AIR KLM7]"), std::string::npos);
    EXPECT_NE(decoded[7].flushes[0].find("AIR ID 30 KLM7"), std::string::npos);
    ASSERT_EQ(decoded[1].flushes.size(), 2u);
    EXPECT_EQ(decoded[1].dailyLog.size(), 1u);

    // The state moves on: another station empties the aircraft table, the clock runs, the
    // stored table no longer matches.
    f.decoder.DispatchFrame(Squitter(9, 5, 0, kTableVersion + 1));
    for (int i = 0; i < 100; ++i) f.decoder.TickSquitterClock();

    for (std::size_t i = 0; i < kept.size(); ++i) {
        SCOPED_TRACE(bursts[i].first);
        RecordingWindow window;
        RecordingLog log;
        OutputSink sink(window, log, f.decoder.Options());
        PrintBurst(kept[i], f.decoder.Options(), sink);
        EXPECT_EQ(window.flushed, decoded[i].flushes);
        EXPECT_EQ(log.written, decoded[i].dailyLog);
    }
}

TEST(TextFromRecords, ASystemTablePacketFlushesTheTextOfTheUnitsBeforeIt) {
    DecoderFixture f;
    f.decoder.Options().lpdu = true;
    f.decoder.Options().hfnpdu = true;
    f.events.DispatchFrame(
        DownlinkFrom(0x2A, {Unnumbered(PerformanceOf("AFR123")), Unnumbered(pdu::BuildSystemTableHfnpdu(TablePacket())),
                            Unnumbered(AcarsFrom("AFR123", true))}));
    ASSERT_EQ(f.window.flushed.size(), 2u);
    const std::string& before = f.window.flushed[0];
    EXPECT_EQ(before.find("[LPDU UNNUMBERED DATA FM AIR 2A TO GND]\r\n[HFNPDU PERFORMANCE]"), 0u) << before;
    EXPECT_EQ(before.substr(before.size() - 15), "Version 123\r\n\r\n");
    const std::string& after = f.window.flushed[1];
    EXPECT_EQ(after.find("[SYSTEM TABLE]\r\nNumber of Packets in Table 1\r\nVersion 123\r\n"), 0u) << after;
    EXPECT_NE(after.find("[LPDU UNNUMBERED DATA FM AIR AFR123 TO GND]\r\n[HFNPDU ACARS FM AIR AFR123 TO GND]"),
              std::string::npos);
    // Only the table reaches the daily log ("Log to Disk" off).
    ASSERT_EQ(f.log.written.size(), 1u);
    EXPECT_EQ(f.log.written[0], after.substr(0, f.log.written[0].size()));
    EXPECT_EQ(f.log.written[0].find("[HFNPDU ACARS"), std::string::npos);
    EXPECT_EQ(f.feed.liveData.size(), 1u);
}

TEST(TextFromRecords, RecordsAreKeptWithoutARecordPort) {
    DecoderFixture f;
    f.decoder.DispatchFrame(DownlinkFrom(0x2A, {Unnumbered(PerformanceOf("AFR123"))}));
    const BurstRecords& records = f.decoder.Records();
    ASSERT_EQ(records.units.size(), 2u);
    const auto* lpdu = std::get_if<LpduUnit>(&records.units[1]);
    ASSERT_NE(lpdu, nullptr);
    EXPECT_EQ(lpdu->aircraftLabel, "2A");
    ASSERT_TRUE(lpdu->hfnpdu && lpdu->hfnpdu->performance);
    EXPECT_EQ(lpdu->hfnpdu->performance->flightId, "AFR123");
    EXPECT_EQ(lpdu->hfnpdu->performanceStationName, f.decoder.Stations().StationName(kStation));
}

}  // namespace
}  // namespace kavrik::protocol
