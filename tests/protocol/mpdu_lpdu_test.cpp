// MPDU header geometry and texts; LPDU types, fields and reasons; bounds.
#include <gtest/gtest.h>

#include <string>

#include "pdu_builders.h"
#include "protocol/crc.h"
#include "protocol/lpdu.h"
#include "protocol/mpdu.h"
#include "recording_ports.h"

namespace kavrik::protocol {
namespace {

using pdu::Bytes;
using test::DecoderFixture;

// Payload of a known size, so LPDU lengths and offsets can be computed from n.
Bytes Filler(std::size_t n) { return Bytes(n, 0x55); }

TEST(Mpdu, DownlinkGeometry) {
    // L = 0: CRC in bytes 6 and 7, no LPDU.
    const DownlinkMpdu empty = ParseDownlinkMpdu(pdu::BuildDownlinkMpdu({}, {}));
    EXPECT_TRUE(empty.valid);
    EXPECT_TRUE(empty.slices.empty());
    // L = 2 with length bytes 9 and 19: LPDUs at 10..19 and 20..39.
    const Bytes b = pdu::BuildDownlinkMpdu({}, {pdu::BuildLpdu(0x0D, Filler(7)), pdu::BuildLpdu(0x0D, Filler(17))});
    // Each length byte is the LPDU size minus one: type, 7 filler bytes and 2 CRC bytes make 10,
    // stored as 9.
    EXPECT_EQ(b[6], 9);
    EXPECT_EQ(b[7], 19);
    const DownlinkMpdu two = ParseDownlinkMpdu(b);
    ASSERT_TRUE(two.valid);
    ASSERT_EQ(two.slices.size(), 2u);
    // 6 fixed bytes, 2 length bytes and 2 CRC bytes put the first LPDU at offset 10, and the
    // second follows at 10 + 10 = 20.
    EXPECT_EQ(two.slices[0].offset, 10u);
    EXPECT_EQ(two.slices[0].length, 10u);
    EXPECT_EQ(two.slices[1].offset, 20u);
    EXPECT_EQ(two.slices[1].length, 20u);
}

TEST(Mpdu, DownlinkTakesAtMostEightLpdus) {
    std::vector<Bytes> lpdus(10, pdu::BuildLpdu(0x6F, {}));
    const DownlinkMpdu m = ParseDownlinkMpdu(pdu::BuildDownlinkMpdu({}, lpdus));
    // The count keeps the announced 10, but only 8 slices are cut, and the burst prints just 8
    // lines.
    EXPECT_EQ(m.lpduCount, 10);
    EXPECT_EQ(m.slices.size(), 8u);
    DecoderFixture f;
    std::string expected;
    for (int i = 0; i < 8; ++i) expected += "[LPDU UNKNOWN REQUEST]\r\n";
    EXPECT_EQ(f.Burst(pdu::BuildDownlinkMpdu({}, lpdus)), expected);
}

TEST(Mpdu, UplinkGeometry) {
    const Bytes b = pdu::BuildUplinkMpdu(7, 0, {{0x2A, 1, {pdu::BuildLpdu(0x0D, Filler(2))}}});
    EXPECT_EQ(b[0], 0x01);
    const UplinkMpdu m = ParseUplinkMpdu(b);
    ASSERT_TRUE(m.valid);
    ASSERT_EQ(m.calls.size(), 1u);
    ASSERT_EQ(m.calls[0].slices.size(), 1u);
    // Length 5 is type, 2 filler bytes and 2 CRC bytes.
    EXPECT_EQ(m.calls[0].slices[0].offset, 7u);  // header 5 bytes, CRC in 5 and 6
    EXPECT_EQ(m.calls[0].slices[0].length, 5u);
    // The header CRC covers the first 5 bytes.
    EXPECT_TRUE(CheckFrameCrc(b, 5));
}

TEST(Mpdu, HeadersReachingPastTheBurstFailTheirCrc) {
    // Eight aircraft announced, but the burst ends inside the sub-headers.
    EXPECT_FALSE(ParseUplinkMpdu(Bytes{0x71, 0x07, 0x2A, 0xF0, 0x01}).valid);
    // A lone byte, a header with no room for its CRC, and an empty burst are all invalid instead
    // of being read past their end.
    EXPECT_FALSE(ParseUplinkMpdu(Bytes{0x01}).valid);
    EXPECT_FALSE(ParseDownlinkMpdu(Bytes{0x3F, 0, 0, 0, 0, 0, 0}).valid);
    EXPECT_FALSE(ParseDownlinkMpdu(Bytes{}).valid);
}

TEST(Mpdu, LpduReachingPastTheBurstPrintsCrcFail) {
    Bytes b = pdu::BuildDownlinkMpdu({}, {pdu::BuildLpdu(0x6F, {}), pdu::BuildLpdu(0x6F, Filler(200))});
    // Trimming one byte leaves the second LPDU, 203 bytes long, reaching past the burst. The first
    // LPDU still prints and the second gets a CRC FAIL line.
    b.resize(b.size() - 1);
    DecoderFixture f;
    f.decoder.Options().lpdu = true;
    EXPECT_EQ(f.Burst(b), "[LPDU UNKNOWN REQUEST]\r\nLPDU [CRC FAIL]\r\n");
}

TEST(Mpdu, LpdusShorterThanThreeBytesAreDropped) {
    // Length bytes 0 and 1 give LPDUs of 1 and 2 bytes: no room for type and CRC.
    Bytes header = pdu::WithCrc({0x0B, 0, 0, 0, 0, 0, 0, 1});
    header.insert(header.end(), {0x6F, 0x6F, 0x00});
    DecoderFixture f;
    f.decoder.Options().lpdu = true;
    // Nothing prints even with the lpdu option on.
    EXPECT_EQ(f.Burst(header), "");
    // The 2-byte LPDU also reaching past the end of the burst is dropped all the same.
    header.pop_back();
    EXPECT_EQ(f.Burst(header), "");
}

TEST(Mpdu, SlotRequestAndBitRateTexts) {
    struct Case {
        std::uint8_t slotRequest;
        int rate;
        std::string lines;
    };
    // Each case pairs a slot-request byte and a rate code with the exact lines expected after the
    // aircraft id.
    const Case cases[] = {
        {0x85, 1, "NF Slots requested = 5\r\nMax Bit rate 300 bps U(R) = 0 UR(R)vect = 0\r\n"},
        {0x4B, 0, "High priority slots requested = 4\r\nMax Bit rate Reserved U(R) = 0 UR(R)vect = 0\r\n"},
        {0x0B, 6, "Slots Requested medium = 1 Low = 3\r\nMax Bit rate U(R) = 0 UR(R)vect = 0\r\n"},
    };
    for (const Case& c : cases) {
        DecoderFixture f;
        f.decoder.Options().mpdu = true;
        f.decoder.Options().verb = true;
        const std::string text = f.Burst(pdu::BuildDownlinkMpdu({0, 0, 0, c.slotRequest, c.rate, 0, 0}, {}));
        // Aircraft id 0 prints as BROADCAST. Rate code 6 adds no rate word, hence the doubled
        // space in the third case.
        EXPECT_EQ(text.substr(text.find("Aircraft ID ")), "Aircraft ID BROADCAST\r\n" + c.lines);
        EXPECT_NE(text.find("AIR BRD SLOT"), std::string::npos);
    }
    const std::string ids[] = {FormatAircraftId(0), FormatAircraftId(254), FormatAircraftId(255), FormatAircraftId(0x0A)};
    EXPECT_EQ(ids[0], "BROADCAST");
    EXPECT_EQ(ids[1], "RESERVED");
    EXPECT_EQ(ids[2], "LOG-ON");
    EXPECT_EQ(ids[3], "0A");
    // Codes 5 to 7 give no rate word at all.
    const std::string rates[] = {"Reserved ", "300 bps ", "600 bps ", "1200 bps ", "1800 bps ", "", "", ""};
    for (int code = 0; code < 8; ++code) EXPECT_EQ(FormatMaxBitRate(code), "Max Bit rate " + rates[code]);
}

TEST(Lpdu, TypesAndFields) {
    struct Case {
        std::uint8_t type;
        LpduType expected;
    };
    const Case cases[] = {
        {0x00, LpduType::NumberedData},    {0xFE, LpduType::NumberedData},
        {0x0D, LpduType::UnnumberedData},  {0x1D, LpduType::UnnumberedAckedData},
        {0x2F, LpduType::LogonDenied},     {0x3F, LpduType::LogoffRequest},
        {0x4F, LpduType::LogonResume},     {0x5F, LpduType::LogonResumeConfirm},
        {0x8F, LpduType::LogonRequest},    {0x9F, LpduType::LogonConfirm},
        {0xBF, LpduType::LogonDlsRequest}, {0x6F, LpduType::Unknown},
        {0x01, LpduType::Unknown},         {0xFF, LpduType::Unknown},
    };
    // The type is printed on failure so that the failing case can be identified.
    for (const Case& c : cases) EXPECT_EQ(ClassifyLpdu(c.type), c.expected) << int(c.type);

    const Lpdu numbered = ParseLpdu(pdu::BuildLpdu(0x00, Bytes{0xF6, 1, 2}));
    ASSERT_TRUE(numbered.valid);
    // The test expects the first payload byte 0xF6 to give rn 3 and sequence 15, and that byte not
    // to count as payload.
    EXPECT_EQ(numbered.rn, 3);
    EXPECT_EQ(numbered.sequence, 15);
    EXPECT_EQ(numbered.payload.size(), 2u);

    const Lpdu confirm = ParseLpdu(pdu::BuildLogonConfirm(0x9F, 0xA1F3C, 0x2A, 9, 17, 0xC3));
    ASSERT_TRUE(confirm.valid);
    EXPECT_EQ(confirm.icaoAddress, 0xA1F3Cu);
    EXPECT_EQ(confirm.assignedId, 0x2A);
    EXPECT_EQ(confirm.txw, 9);
    EXPECT_EQ(confirm.dr, 17);
    EXPECT_EQ(confirm.drVector, 0xC3);

    EXPECT_TRUE(ParseLpdu(pdu::BuildLogonRequest(0x8F, 1)).payload.empty());
    // A logon request with one extra byte carries it as payload.
    EXPECT_EQ(ParseLpdu(pdu::BuildLogonRequest(0x8F, 1, Bytes{9})).payload.size(), 1u);
    // Too short for the type's fields: treated as a failed unit.
    EXPECT_FALSE(ParseLpdu(pdu::BuildLpdu(0x9F, Bytes{1, 2, 3})).valid);
    EXPECT_FALSE(ParseLpdu(pdu::BuildLpdu(0x00, {})).valid);
    // Two bytes cannot hold a type and a CRC, whereas type plus CRC alone is a valid unknown unit.
    EXPECT_FALSE(ParseLpdu(Bytes{0x6F, 0x00}).valid);
    EXPECT_TRUE(ParseLpdu(pdu::BuildLpdu(0x6F, {})).valid);
}

TEST(Lpdu, ReasonTexts) {
    const std::string denied[] = {"ILLEGAL REASON CODE ", "NO AID AVAILABLE ", "RLS MODE NOT SUPPORTED ", "OTHER REASON ",
                                  "ILLEGAL REASON CODE "};
    // Code 0 and any code past the table both give the illegal-code text. Every text keeps its
    // trailing space.
    for (int code = 0; code < 5; ++code) EXPECT_EQ(LogonDeniedReason(code), denied[code]);
    EXPECT_EQ(LogonDeniedReason(255), "ILLEGAL REASON CODE ");
    const std::string logoff[] = {"ILLEGAL REASON CODE ",
                                  "SYSTEM DISRUPTION TRANSMITTING OUT OF SLOT ",
                                  "TRANSMITTING IN WRONG SLOT ",
                                  "RLS PROTOCOL ERROR ",
                                  "INVALID AID BEING USED ",
                                  "RLS MODE NOT SUPPORTED ",
                                  "OTHER REASON ",
                                  "TEMPORARY TRANSCEIVER SHUTDOWN ",
                                  "ILLEGAL REASON CODE "};
    for (int code = 0; code < 9; ++code) EXPECT_EQ(LogoffReason(code), logoff[code]);
    EXPECT_EQ(LogoffReason(255), "ILLEGAL REASON CODE ");
}

TEST(Lpdu, UnknownRequestPrintedWithEveryOptionOff) {
    DecoderFixture f;
    // With every option off, the unknown request still prints while the unnumbered data prints
    // nothing.
    EXPECT_EQ(f.Burst(pdu::BuildDownlinkMpdu({}, {pdu::BuildLpdu(0x6F, {}), pdu::BuildLpdu(0x0D, {})})),
              "[LPDU UNKNOWN REQUEST]\r\n");
}

// In an uplink MPDU each LPDU starts again from its aircraft call's id (see the golden uplink).
TEST(Lpdu, LogonConfirmChangesTheAircraftIdForLaterLpdus) {
    DecoderFixture f;
    f.decoder.Options().lpdu = true;
    // Aircraft id 0x2A already belongs to AFR123, while the burst itself comes from 0x11.
    f.decoder.Aircraft().RecordPerformance({1, 5, 0x2A, 0}, {"AFR123", 0, 0, 0});
    const std::string text = f.Burst(
        pdu::BuildDownlinkMpdu({5, 0, 0x11}, {pdu::BuildLogonConfirm(0x9F, 0xA1F3C, 0x2A, 0, 0, 0), pdu::BuildLpdu(0x0D, {})}));
    // The second LPDU is attributed to AFR123 because the confirm before it assigned 0x2A.
    EXPECT_NE(text.find("[LPDU UNNUMBERED DATA FM AIR AFR123 TO GND]\r\n"), std::string::npos) << text;
    const auto pending = f.decoder.Aircraft().Pending();
    EXPECT_TRUE(pending[0].inUse);
    // The expected key 0x052A combines 0x05 and 0x2A, the burst's first header value and the
    // assigned id.
    EXPECT_EQ(pending[0].logonKey, 0x052A);
    EXPECT_EQ(pending[0].icaoAddress, 0xA1F3Cu);
}

}  // namespace
}  // namespace kavrik::protocol
