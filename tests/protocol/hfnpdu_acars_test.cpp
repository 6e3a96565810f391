// HFNPDUs and ACARS messages beyond their printed texts: what reaches the aircraft table, the
// live feed and the logs, and how short or oversized units are bounded.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "pdu_builders.h"
#include "protocol/acars.h"
#include "protocol/bdu_reaction.h"
#include "protocol/decoder.h"
#include "protocol/hfnpdu.h"
#include "recording_ports.h"

namespace kavrik::protocol {
namespace {

using pdu::Bytes;
using test::DecoderFixture;

// Wraps one HFNPDU in a single LPDU of type 0x0D inside a downlink MPDU whose third header value
// is the given aircraft id, so every test here can say which aircraft sent the unit.
Bytes DownlinkFrom(int aircraftId, const Bytes& hfnpdu) {
    return pdu::BuildDownlinkMpdu({5, 1, aircraftId, 0, 3, 0, 0}, {pdu::BuildLpdu(0x0D, hfnpdu)});
}

// Longitude 0x12345, time 1800 and station 5 are fixed, so tests can check that these exact values
// come back from the table.
pdu::PerformanceFields PerformanceOf(const std::string& flightId, std::uint32_t latitude) {
    pdu::PerformanceFields p;
    p.flightId = flightId;
    p.position = {latitude, 0x12345, 1800};
    p.stationId = 5;
    return p;
}

// Takes the first entry that is in use and has the flight id, and returns a copy; slots not in use
// are skipped even if they still hold the same id.
std::optional<AircraftEntry> Find(DecoderFixture& f, const std::string& flightId) {
    for (const AircraftEntry& e : f.decoder.Aircraft().Entries()) {
        if (e.inUse && e.flightId == flightId) return e;
    }
    return std::nullopt;
}

// No display option is set, so the burst prints nothing, yet the table, the feed and the window
// list are all updated; the entry is expected to take ICAO address 0xA1F3C from the logon confirm
// recorded earlier for aircraft id 0x2A.
TEST(Hfnpdu, PerformanceReportPutsThePositionInTheTableWhateverTheOptions) {
    DecoderFixture f;
    f.decoder.Aircraft().RecordLogonConfirm({0, 5, 0x2A, 0xA1F3C});
    EXPECT_EQ(f.Burst(DownlinkFrom(0x2A, pdu::BuildPerformanceHfnpdu(PerformanceOf("AFR123", 0x1B4E8)))), "");
    const auto e = Find(f, "AFR123");
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->latitude, 0x1B4E8u);
    EXPECT_EQ(e->longitude, 0x12345u);
    EXPECT_EQ(e->time, 1800u);
    EXPECT_EQ(e->icaoAddress, 0xA1F3Cu);
    ASSERT_EQ(f.feed.published.size(), 1u);
    EXPECT_EQ(f.feed.published[0].flightId, "AFR123");
    EXPECT_EQ(f.window.list, std::vector<std::string>{"AFR123"});
}

TEST(Hfnpdu, FrequencyReportWithoutPositionKeepsTheStoredOne) {
    DecoderFixture f;
    // The first report stores latitude 777. The frequency report with a null position must leave
    // it, and the one with position 999 replaces it.
    f.Burst(DownlinkFrom(0x2A, pdu::BuildPerformanceHfnpdu(PerformanceOf("KLM7", 777))));
    f.Burst(DownlinkFrom(0x2A, pdu::BuildFrequencyHfnpdu("KLM7", nullptr, {{5, 1, 3, 1}})));
    ASSERT_TRUE(Find(f, "KLM7").has_value());
    EXPECT_EQ(Find(f, "KLM7")->latitude, 777u);
    const pdu::Position moved{999, 1, 2};
    f.Burst(DownlinkFrom(0x2A, pdu::BuildFrequencyHfnpdu("KLM7", &moved, {})));
    EXPECT_EQ(Find(f, "KLM7")->latitude, 999u);
    // Each of the three bursts publishes the entry, including the one that carried no position.
    EXPECT_EQ(f.feed.published.size(), 3u);
}

TEST(Hfnpdu, ShortReportsAreIgnored) {
    DecoderFixture f;
    // The hfnpdu option is on, so the empty result shows that the short units are dropped, not
    // just left unprinted.
    f.decoder.Options().hfnpdu = true;
    Bytes performance = pdu::BuildPerformanceHfnpdu(PerformanceOf("AFR123", 1));
    performance.pop_back();  // 44 content bytes
    EXPECT_EQ(f.Burst(DownlinkFrom(0x2A, performance)), "");
    // A generic HFNPDU with only five content bytes is dropped in the same way.
    EXPECT_EQ(f.Burst(DownlinkFrom(0x2A, pdu::BuildHfnpdu(0xFF, 0xD5, Bytes{'A', 'B', 'C', 'D', 'E'}))), "");
    EXPECT_FALSE(Find(f, "AFR123").has_value());
    EXPECT_TRUE(f.feed.published.empty());
}

TEST(Acars, DownlinkIdentitiesReachTheTable) {
    DecoderFixture f;
    pdu::AcarsFields a;
    a.registration = "..N123A";
    a.label = "H1";
    a.messageNumber = "D01A";
    a.flightId = "UA0901";
    a.text = "POS";
    // Passing true builds the variant that carries the flight id, which is what lets the entry be
    // found under UA0901.
    f.Burst(DownlinkFrom(0x2A, pdu::BuildAcarsHfnpdu(a, true)));
    const auto e = Find(f, "UA0901");
    ASSERT_TRUE(e.has_value());
    // The registration is stored as sent, leading dots included, and the aircraft id comes from
    // the MPDU header.
    EXPECT_EQ(e->registration, "..N123A");
    EXPECT_EQ(e->aircraftId, 0x2A);
    EXPECT_TRUE(f.feed.published.empty());  // identities carry no position
}

TEST(Acars, LiveFeedAlwaysAndAirmasterLogOnlyWithItsOption) {
    DecoderFixture f;
    pdu::AcarsFields a;
    a.registration = ".N123AB";
    a.label = "_d";
    a.text = "";
    const Bytes burst = DownlinkFrom(0x2A, pdu::BuildAcarsHfnpdu(a, false));
    // Even with empty text and nothing printed, one live-data line goes out.
    EXPECT_EQ(f.Burst(burst), "");
    EXPECT_EQ(f.feed.liveData.size(), 1u);
    EXPECT_TRUE(f.log.airmaster.empty());
    f.decoder.Options().airmasterLogs = true;
    f.Burst(burst);
    ASSERT_EQ(f.feed.liveData.size(), 2u);
    ASSERT_EQ(f.log.airmaster.size(), 1u);
    // The airmaster line is the same text as the live-data line from the same burst.
    EXPECT_EQ(f.log.airmaster[0], f.feed.liveData[1]);
}

TEST(Acars, RawLineShowsEveryByteAndEndsInNul) {
    Bytes content(30, 'A');
    content[4] = 0x82;
    content[5] = 127;
    content[6] = 10;
    const CalendarTime local{};
    // The result is discarded; the call is here because decoding writes a zero over the last
    // content byte, which the line below then shows as <NUL>.
    DecodeAcarsMessage(content, LinkContext{}, local);
    const std::string line = FormatCharacterLine(content);
    // Byte 0x82 prints as <STX>, so its high bit is ignored; 127 prints as <DEL>, and 10 passes
    // through as a raw newline. Then come 22 'A's and the zeroed 30th byte.
    EXPECT_EQ(line, "AAAA<STX><DEL>\n" + std::string(22, 'A') + "<NUL>\r\n");
}

TEST(Acars, ShortMessagesReadMissingPositionsAsEmpty) {
    Bytes full = pdu::BuildAcarsHfnpdu({'2', ".N123AB", 0x15, "H1", '3', "D01A", "UA0901", "TEXT"}, true);
    // Drops the two leading bytes so that what remains is passed as ACARS content.
    full.erase(full.begin(), full.begin() + 2);
    for (std::size_t n = 1; n <= full.size(); ++n) {
        SCOPED_TRACE(n);
        for (const int direction : {0, 1}) {
            Bytes content(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(n));
            LinkContext context;
            context.direction = direction;
            const AcarsMessage m = DecodeAcarsMessage(content, context, CalendarTime{});
            EXPECT_EQ(content.back(), 0);
            EXPECT_LE(m.text.size(), kAcarsTextCapacity);
            // For every prefix length and both directions, the last byte is zeroed and the text
            // stays within capacity. An identity appears only on direction 1 with more than 14
            // bytes, so n = 14 gives none and n = 15 gives one.
            EXPECT_EQ(m.identity.has_value(), direction == 1 && n > 14);
        }
    }
}

TEST(Acars, LongTextIsCutAtTheBuffer) {
    Bytes content = {1, '2', 'N', '1', '2', '3', 'A', 'B', 'C', 0x15, 'H', '1', 'A', 2};
    content.resize(5000, 'x');
    const AcarsMessage m = DecodeAcarsMessage(content, LinkContext{}, CalendarTime{});
    // The 5000-byte message is cut to exactly the capacity rather than rejected.
    EXPECT_EQ(m.text.size(), kAcarsTextCapacity);
    // Each zero byte prints as the five characters <NUL>, so 3000 of them would need 15000
    // characters; the line stops after 1999 items plus its line end, 9997 characters.
    EXPECT_EQ(FormatCharacterLine(Bytes(3000, 0)).size(), 1999 * 5 + 2);  // whole items only
}

TEST(Reaction, DumpNeverPassesTheContent) {
    const Bytes content = {0, 1, 2, 3, 4, 5, 0xFF, 0xFF, 0xFF, 0xFF, 0x41};
    const std::string text = FormatReaction(content);
    // The length fields claim 510 while only one data byte, 0x41, follows; the dump prints that
    // byte and reads no further.
    EXPECT_NE(text.find("Reaction Length 510\r\n"), std::string::npos);
    EXPECT_NE(text.find("Data Length 510\r\n41 "), std::string::npos);
    // A two-byte content still yields every line, with zero values and a blank data line.
    EXPECT_EQ(FormatReaction(Bytes{0, 3}),
              "Vendor = Rockwell Collins\r\nReaction = Do Nothing\r\nFrame Delay 0\r\n"
              "Slot Delay 0\r\nPriority 0\r\nReaction Length 0\r\nData Length 0\r\n"
              "                   \r\n");
    EXPECT_EQ(FormatBdu({}), "");
}

TEST(SystemTableLog, CompleteTableIsLoggedOnceWhateverLogToDisk) {
    for (const bool logToDisk : {false, true}) {
        SCOPED_TRACE(logToDisk);
        DecoderFixture f;
        f.decoder.Options().logToDisk = logToDisk;
        pdu::TableStation s;
        s.id = 7;
        s.frequencies = {{11384000, 0}};
        const Bytes data = pdu::BuildSystemTableData({s});
        // A 100-byte packet holds the whole one-station table, so this single burst completes it.
        const Bytes packet = pdu::SplitSystemTable(5, data, 100).front();
        f.Burst(DownlinkFrom(0x2A, pdu::BuildSystemTableHfnpdu(packet)));
        int tables = 0;
        // The completed table (the packet header also has a sequence line).
        for (const std::string& w : f.log.written) tables += w.find("Table 1\r\nVersion 005") != std::string::npos;
        // The table is logged exactly once whether or not logToDisk is set.
        EXPECT_EQ(tables, 1);
    }
}

}  // namespace
}  // namespace kavrik::protocol
