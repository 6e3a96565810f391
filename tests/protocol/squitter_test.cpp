// Squitter decoding, the clock and station change, and the squitter texts.
#include <gtest/gtest.h>

#include <string>

#include "pdu_builders.h"
#include "protocol/decoder.h"
#include "protocol/squitter.h"
#include "recording_ports.h"

namespace kavrik::protocol {
namespace {

using test::DecoderFixture;

// Gives every squitter field a distinct value so that a swapped or dropped field makes
// DecodesEveryField fail. The ground station id and utcSync here also appear as stations[0].
pdu::SquitterFields Fields() {
    pdu::SquitterFields f;
    f.squitterVersion = 5;
    f.loadFlag = 1;
    f.iso8208 = 1;
    f.changeNote = 1;
    f.groundStationId = 7;
    f.utcSync = 1;
    f.frameIndex = 2699;
    f.frameOffset = 9;
    // An upper nibble of i%16 and a low byte of i keep the 24 codes distinct within 12 bits, with
    // 0xF17 the largest.
    for (int i = 0; i < 24; ++i) f.ackCodes[i] = 0x100 * (i % 16) + i;
    // 250+i wraps in the cast, so the slots run 250..255 and then 0..5.
    for (int i = 0; i < 12; ++i) f.slotAssignments[i] = static_cast<std::uint8_t>(250 + i);
    f.lowestPriority = 0xA3;
    f.tableVersion = 0x123;
    f.frequencies = 0xABCDE;
    f.second = {120, 0, 0x12345};
    f.third = {100, 1, 0xFEDCB};
    return f;
}

TEST(Squitter, DecodesEveryField) {
    SquitterRecord r;
    ASSERT_TRUE(DecodeSquitterFields(pdu::BuildSquitter(Fields()), r));
    EXPECT_EQ(r.valid, 1);
    EXPECT_EQ(r.squitterVersion, 5);
    EXPECT_EQ(r.loadFlag, 1);
    EXPECT_EQ(r.iso8208, 1);
    EXPECT_EQ(r.changeNote, 1);
    EXPECT_EQ(r.groundStationId, 7);
    EXPECT_EQ(r.utcSync, 1);
    EXPECT_EQ(r.frameIndex, 2699);
    EXPECT_EQ(r.frameOffset, 9);
    for (int i = 0; i < 24; ++i) EXPECT_EQ(r.ackCodes[i], 0x100 * (i % 16) + i) << i;
    for (int i = 0; i < 12; ++i) EXPECT_EQ(r.slotAssignments[i], static_cast<std::uint8_t>(250 + i));
    EXPECT_EQ(r.lowestPriority, 0xA3);
    EXPECT_EQ(r.tableVersion, 0x123);
    EXPECT_EQ(r.stations[0].id, 7);
    EXPECT_EQ(r.stations[0].utcSync, 1);
    EXPECT_EQ(r.stations[0].frequencies, 0xABCDEu);
    EXPECT_EQ(r.stations[1].id, 120);
    EXPECT_EQ(r.stations[1].utcSync, 0);
    EXPECT_EQ(r.stations[1].frequencies, 0x12345u);
    EXPECT_EQ(r.stations[2].id, 100);
    EXPECT_EQ(r.stations[2].utcSync, 1);
    EXPECT_EQ(r.stations[2].frequencies, 0xFEDCBu);
}

TEST(Squitter, FailedCrcOnlyClearsValid) {
    SquitterRecord r;
    ASSERT_TRUE(DecodeSquitterFields(pdu::BuildSquitter(Fields()), r));
    auto broken = pdu::BuildSquitter(pdu::SquitterFields{});
    // The broken squitter is built from default fields. If the failed decode overwrote anything,
    // station 7 and version 0x123 from the first decode would not survive.
    broken[10] ^= 1;
    EXPECT_FALSE(DecodeSquitterFields(broken, r));
    EXPECT_EQ(r.valid, 0);
    EXPECT_EQ(r.groundStationId, 7);
    EXPECT_EQ(r.tableVersion, 0x123);
    // Too short to hold a squitter: no read past the end.
    const auto whole = pdu::BuildSquitter(Fields());
    // A 65-byte prefix is rejected without reading beyond it.
    EXPECT_FALSE(DecodeSquitterFields(std::span(whole).first(65), r));
}

TEST(Squitter, DispatchAndSquitterReceived) {
    DecoderFixture f;
    const auto squitter = pdu::BuildSquitter(Fields());
    auto broken = squitter;
    broken[64] ^= 0xFF;
    const auto uplink = pdu::BuildUplinkMpdu(7, 1, {{0x2A, 1, {}}});
    const auto downlink = pdu::BuildDownlinkMpdu({}, {});

    // DispatchFrame returns true for a squitter whose CRC passes. MPDUs, a broken squitter and an
    // empty frame return false.
    EXPECT_TRUE(f.decoder.DispatchFrame(squitter));
    EXPECT_FALSE(f.decoder.DispatchFrame(uplink));
    EXPECT_TRUE(f.decoder.DispatchFrame(squitter));
    EXPECT_FALSE(f.decoder.DispatchFrame(downlink));
    EXPECT_TRUE(f.decoder.DecodeBurst(squitter));
    f.decoder.PrintBurst();
    EXPECT_FALSE(f.decoder.DispatchFrame(broken));
    EXPECT_FALSE(f.decoder.DispatchFrame({}));
    // Only the two dispatched squitters and the DecodeBurst/PrintBurst pair post to the window,
    // three posts in all. The broken and empty frames post nothing.
    EXPECT_EQ(f.window.posted.size(), 3u);
}

TEST(Squitter, ByteZeroChoosesTheDecoder) {
    struct Case {
        std::uint8_t byte0;
        std::string expected;  // with every option off but "MPDU" and "SPDU "
    };
    // Eight zero bytes fail the CRC in every case. Byte 0 decides which printer reports the
    // failure: the SPDU one for 0x00 and the MPDU one otherwise. Each option therefore shows the
    // failure for one form and nothing for the other.
    const Case cases[] = {{0x00, "[CRC FAIL]\r\n"}, {0x01, "[CRC FAIL]\r\n"}, {0x03, "[CRC FAIL]\r\n"}};
    for (const Case& c : cases) {
        DecoderFixture f;
        f.decoder.Options().mpdu = true;
        EXPECT_EQ(f.Burst({c.byte0, 0, 0, 0, 0, 0, 0, 0}), c.byte0 == 0 ? "" : c.expected);
        f.decoder.Options().mpdu = false;
        f.decoder.Options().spdu = true;
        EXPECT_EQ(f.Burst({c.byte0, 0, 0, 0, 0, 0, 0, 0}), c.byte0 == 0 ? c.expected : "");
    }
    // Bit 1 tells the two MPDU forms apart: 0x01 is an uplink, 0x03 a downlink.
    DecoderFixture f;
    f.decoder.Options().mpdu = true;
    const auto uplink = pdu::BuildUplinkMpdu(7, 1, {{0x2A, 1, {}}});
    const auto downlink = pdu::BuildDownlinkMpdu({}, {});
    ASSERT_EQ(uplink[0], 0x01);
    ASSERT_EQ(downlink[0], 0x03);
    // No squitter has set the clock yet, so both headers read 00:00:00.
    EXPECT_EQ(f.Burst(uplink), "\r\n[MPDU 00:00:00 GND SLOT 0 1800 BPS ]\r\n");
    EXPECT_EQ(f.Burst(downlink), "\r\n[MPDU 00:00:00 AIR BRD SLOT 0 1800 BPS ]\r\n");
}

TEST(Squitter, ClockAndSummaryLine) {
    DecoderFixture f;
    pdu::SquitterFields fields;
    fields.frameIndex = 0;
    fields.frameOffset = 12;
    // The clock is frameIndex*32 + frameOffset*32/13 seconds with integer division: 0 + 384/13 =
    // 29.
    f.decoder.DispatchFrame(pdu::BuildSquitter(fields));
    EXPECT_EQ(f.decoder.SquitterClockSeconds(), 29);
    fields.frameIndex = 2699;
    fields.frameOffset = 0;
    fields.changeNote = 3;
    f.decoder.DispatchFrame(pdu::BuildSquitter(fields));
    // Frame 2699 at offset 0 gives 2699*32 = 86368 s, shown as 23:59:28. Station 0 shows as
    // UNKNOWN.
    EXPECT_EQ(f.window.squitterLine, " 23:59:28  UNKNOWN  DB = 0  SV = 0  GS DOWN LIGHT  OFFSET 0");
    f.decoder.TickSquitterClock();
    // One tick adds a second, giving 86369.
    EXPECT_EQ(f.decoder.SquitterClockSeconds(), 86369);
    // A squitter that fails its CRC leaves the clock alone.
    auto broken = pdu::BuildSquitter(Fields());
    broken[0] ^= 0x10;
    f.decoder.DispatchFrame(broken);
    EXPECT_EQ(f.decoder.SquitterClockSeconds(), 86369);
}

TEST(Squitter, AckCodesAndSlotAssignments) {
    DecoderFixture f;
    f.decoder.DispatchFrame(pdu::BuildSquitter({}));  // station 0: the table stays
    // Records flight AFR123 for aircraft id 1, so codes and slots naming id 01 carry the flight
    // and those naming id 02 do not.
    f.decoder.Aircraft().RecordPerformance({1, 0, 1, 0}, {"AFR123", 0, 0, 0});
    const TextLookups& l = f.decoder.Lookups();
    struct Case {
        std::string text;
        std::string expected;
    };
    // An ack code holds the aircraft id in its low byte and a mask in its upper nibble, with bit n
    // printed as n+1. 0x52A gives id 2A and mask 5, printed ACK(13). 0x201 gives ACK(2). Id FF
    // shows LOGON. Slots 0, 254 and 255 have fixed texts.
    const Case cases[] = {
        {FormatAckCode(0x000, l), "ID 00  "},
        {FormatAckCode(0xFFF, l), "ID FF LOGON ACK(1234)"},
        {FormatAckCode(0x52A, l), "ID 2A  ACK(13)"},
        {FormatAckCode(0x201, l), "ID 01 AFR123 ACK(2)"},
        {FormatSlotAssignment(0, l), "Uplink or not assigned"},
        {FormatSlotAssignment(254, l), "Random Access"},
        {FormatSlotAssignment(255, l), "Reserved"},
        {FormatSlotAssignment(1, l), "AIR ID 01 AFR123"},
        {FormatSlotAssignment(2, l), "AIR ID 02 "},
    };
    for (const Case& c : cases) EXPECT_EQ(c.text, c.expected);
}

TEST(Squitter, StationOrOffsetChangeEmptiesTheAircraftTable) {
    struct Case {
        int station, offset;
        bool kept;
    };
    // Only the same station at the same offset keeps the entry. A change in either one empties the
    // table, and the label falls back to the hex id.
    const Case cases[] = {{5, 3, true}, {6, 3, false}, {5, 4, false}};
    for (const Case& c : cases) {
        DecoderFixture f;
        pdu::SquitterFields fields;
        fields.groundStationId = 5;
        fields.frameOffset = 3;
        f.decoder.DispatchFrame(pdu::BuildSquitter(fields));
        f.decoder.Aircraft().RecordPerformance({1, 5, 0x2A, 0}, {"AFR123", 0, 0, 0});
        fields.groundStationId = c.station;
        fields.frameOffset = c.offset;
        f.decoder.DispatchFrame(pdu::BuildSquitter(fields));
        EXPECT_EQ(f.window.list.size(), c.kept ? 1u : 0u);
        EXPECT_EQ(f.decoder.Lookups().AircraftLabel(0x2A), c.kept ? "AFR123" : "2A");
    }
}

}  // namespace
}  // namespace kavrik::protocol
