// The JSON formatter on small records: units that failed their CRC give no line, the kinds the
// reference files do not hold have their keys, and the ACARS reader takes every prefix of a
// message without reading past it.
#include "protocol/json_formatter.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "protocol/acars.h"
#include "tools/pdubuild/pdu_builders.h"

namespace kavrik::protocol {
namespace {

using Json = nlohmann::json;

// Every line is parsed, so a line that is not valid JSON throws inside Json::parse and fails the
// test; the frequency set here shows up as "freq".
std::vector<Json> Lines(const BurstRecords& records) {
    JsonBurstContext context;
    context.appVersion = "test";
    context.frequencyHz = 8927000;
    std::vector<Json> lines;
    for (const std::string& line : FormatJsonLines(records, context)) lines.push_back(Json::parse(line));
    return lines;
}

// Each unit keeps its default fields and sets no crcOk, and the test expects no line from any of
// them.
TEST(JsonFormat, UnitsThatFailedTheirCrcGiveNoLine) {
    BurstRecords records;
    records.preamble.mode = 6;
    records.units.emplace_back(SpduUnit{});
    records.units.emplace_back(MpduUnit{});
    records.units.emplace_back(LpduUnit{});
    EXPECT_TRUE(Lines(records).empty());
}

TEST(JsonFormat, LogonDeniedAndUnknownHfnpdu) {
    BurstRecords records;
    records.preamble.mode = 5;
    LpduUnit denied;
    denied.crcOk = true;
    denied.source = Party{false, 7, 0};
    denied.destination = Party{true, 255, 0};
    denied.type = LpduType::LogonDenied;
    // The type byte reaches the JSON as a number: 0x2F is id 47.
    denied.typeByte = 0x2F;
    denied.reason = 1;
    records.units.emplace_back(denied);
    LpduUnit data;
    data.crcOk = true;
    data.source = Party{true, 33, 0xABCDEF};
    data.destination = Party{false, 7, 0};
    data.type = LpduType::UnnumberedData;
    data.typeByte = 0x0D;
    data.hfnpdu.emplace();
    data.hfnpdu->ok = true;
    // An HFNPDU whose type byte is 0xD9 and which has nothing decoded is reported as id 217 with
    // the name "unknown".
    data.hfnpdu->typeByte = 0xD9;
    records.units.emplace_back(data);

    const std::vector<Json> lines = Lines(records);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0]["hfdl"]["bit_rate"], 600);
    EXPECT_EQ(lines[0]["hfdl"]["slot"], "D");
    EXPECT_EQ(lines[0]["hfdl"]["freq"], 8927000);
    EXPECT_EQ(lines[0]["hfdl"]["lpdu"]["type"], (Json{{"id", 47}, {"name", "Logon denied"}}));
    EXPECT_EQ(lines[0]["hfdl"]["lpdu"]["reason"]["code"], 1);
    // The address with its 24 bits in the order the link sends them (0xABCDEF reversed).
    EXPECT_EQ(lines[1]["hfdl"]["lpdu"]["src"]["ac_info"]["icao"], "F7B3D5");
    EXPECT_EQ(lines[1]["hfdl"]["lpdu"]["hfnpdu"]["type"], (Json{{"id", 217}, {"name", "unknown"}}));
}

TEST(JsonFormat, AcarsWithItsBlockCheckAndEveryPrefixOfIt) {
    pdu::AcarsFields f{'2', ".N123AB", 0x15, "H1", '3', "D01A", "UA0901", "HELLO", true};
    const std::vector<std::uint8_t> hfnpdu = pdu::BuildAcarsHfnpdu(f, true);
    // The first two bytes of the built HFNPDU are skipped, so ReadAcarsUnit gets only the message.
    const std::span<const std::uint8_t> content = std::span(hfnpdu).subspan(2);
    const AcarsUnit whole = ReadAcarsUnit(content, true);
    EXPECT_TRUE(whole.blockCheckOk);
    EXPECT_EQ(whole.registration, ".N123AB");
    EXPECT_EQ(whole.label, "H1");
    EXPECT_EQ(whole.messageNumber, "D01A");
    EXPECT_EQ(whole.flightId, "UA0901");
    EXPECT_EQ(whole.text, "HELLO");

    HfnpduUnit unit;
    unit.ok = true;
    unit.type = HfnpduType::Acars;
    unit.typeByte = 0xFF;
    unit.acars = whole;
    LpduUnit lpdu;
    lpdu.crcOk = true;
    lpdu.type = LpduType::UnnumberedData;
    lpdu.typeByte = 0x0D;
    lpdu.hfnpdu = unit;
    BurstRecords records;
    records.preamble.mode = 2;
    records.units.emplace_back(lpdu);
    const Json acars = Lines(records).at(0)["hfdl"]["lpdu"]["hfnpdu"]["acars"];
    EXPECT_EQ(acars["err"], false);
    EXPECT_EQ(acars["flight"], "UA0901");
    // The four-character message number "D01A" is split into its first three characters and the
    // last one.
    EXPECT_EQ(acars["msg_num"], "D01");
    EXPECT_EQ(acars["msg_num_seq"], "A");
    EXPECT_EQ(acars["msg_text"], "HELLO");

    // Cut anywhere, the message is read inside what is there and its check fails.
    for (std::size_t n = 0; n < content.size() - 1; ++n) {
        SCOPED_TRACE(n);
        const std::vector<std::uint8_t> cut(content.begin(), content.begin() + static_cast<std::ptrdiff_t>(n));
        const AcarsUnit a = ReadAcarsUnit(cut, true);
        EXPECT_EQ(a.blockCheckOk, false);
        EXPECT_LE(a.text.size(), 5u);
    }
    // A changed byte fails the check.
    std::vector<std::uint8_t> changed(content.begin(), content.end());
    // Flips the low bit of byte 20, so the message must be longer than 20 bytes.
    changed[20] ^= 1;
    EXPECT_FALSE(ReadAcarsUnit(changed, true).blockCheckOk);
}

// The texts and flags consumers match on: the squitter's ISO 8208 bit and change notes, the
// performance report's cause, the label "_" DEL, ground-station names; the station id on every
// line and MPDU headers only when asked for.
TEST(JsonFormat, FieldsConsumersMatchOn) {
    BurstRecords records;
    records.preamble.mode = 6;
    for (int note = 0; note < 4; ++note) {
        SpduUnit squitter;
        squitter.crcOk = true;
        squitter.fields.changeNote = note;
        // Only id 3 has a name in the context, so only the first squitter's source carries "name".
        squitter.fields.groundStationId = note == 0 ? 3 : 9;
        // The ISO bit is set only for note 1 and the load flag only for note 2, so the "iso" check
        // tells the two bits apart.
        squitter.fields.iso8208 = note == 1 ? 1 : 0;
        squitter.fields.loadFlag = note == 2 ? 1 : 0;
        records.units.emplace_back(squitter);
    }
    MpduUnit header;
    header.crcOk = true;
    records.units.emplace_back(header);
    LpduUnit report;
    report.crcOk = true;
    report.type = LpduType::UnnumberedData;
    report.hfnpdu.emplace();
    report.hfnpdu->ok = true;
    report.hfnpdu->performance.emplace();
    report.hfnpdu->performance->reason = 1;
    report.hfnpdu->performanceFrequency.push_back(FrequencyRef{5, 0.0, 6});
    report.hfnpdu->acars.emplace();
    report.hfnpdu->acars->complete = true;
    // A label of "_" and DEL, which the JSON is expected to show as "_d".
    report.hfnpdu->acars->label = "_\x7F";
    records.units.emplace_back(report);

    // A fresh context with the station id, which every line must carry.
    JsonBurstContext context;
    context.stationId = "XX-TEST";
    context.stationNames = {{3, "Reykjavik, Iceland"}};
    std::vector<Json> lines;
    for (const std::string& line : FormatJsonLines(records, context)) lines.push_back(Json::parse(line));
    // Four squitter lines and the report; the MPDU header is left out unless asked for.
    ASSERT_EQ(lines.size(), 5u) << "no MPDU line unless asked for";
    const char* const notes[] = {"None", "Channel down", "Upcoming frequency change", "Ground station down"};
    for (int note = 0; note < 4; ++note) {
        const Json& spdu = lines[static_cast<std::size_t>(note)]["hfdl"]["spdu"];
        EXPECT_EQ(spdu["change_note"], notes[note]);
        EXPECT_EQ(spdu["iso"], note == 1) << "the ISO 8208 bit, not the load flag";
    }
    EXPECT_EQ(lines[0]["hfdl"]["spdu"]["src"], (Json{{"type", "Ground station"}, {"id", 3}, {"name", "Reykjavik, Iceland"}}));
    EXPECT_EQ(lines[1]["hfdl"]["spdu"]["src"], (Json{{"type", "Ground station"}, {"id", 9}}));
    const Json& hfnpdu = lines[4]["hfdl"]["lpdu"]["hfnpdu"];
    EXPECT_EQ(hfnpdu["last_freq_change_cause"]["descr"], "Too many NACKs");
    EXPECT_EQ(hfnpdu["acars"]["label"], "_d");
    // The message is marked complete but carries no passed block check, so crc_ok is false while
    // err stays false.
    EXPECT_EQ(hfnpdu["acars"]["crc_ok"], false);
    EXPECT_EQ(hfnpdu["acars"]["err"], false);
    for (const Json& line : lines) EXPECT_EQ(line["hfdl"]["station"], "XX-TEST");

    context.mpdus = true;
    const std::vector<std::string> withHeaders = FormatJsonLines(records, context);
    ASSERT_EQ(withHeaders.size(), 6u);
    // With mpdus set the header gets a line at index 4, between the squitters and the report, in
    // the order of the records.
    EXPECT_TRUE(Json::parse(withHeaders[4])["hfdl"].contains("mpdu"));
}

}  // namespace
}  // namespace kavrik::protocol
