// Every entry of the decoder's fixed text tables, spelled out as the decoder must print it
// (blanks, line ends and the odd spelling included), so that no single entry can drift.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "protocol/acars.h"
#include "protocol/bdu_reaction.h"
#include "protocol/burst_report.h"
#include "protocol/hfnpdu.h"
#include "protocol/station_data.h"

namespace kavrik::protocol {
namespace {

// Compares FormatCharacterLine over all 128 seven-bit values in one string, so a single wrong or
// missing name shifts the text and fails the comparison.
TEST(TextTables, ControlCharacterNamesOfTheRawAcarsLine) {
    // 0..31 by name (10 and 13 as themselves), 32 a blank, 33..126 as themselves, 127 by name.
    const char* const names[32] = {"<NUL>", "<SOH>", "<STX>", "<ETX>", "<EOT>", "<ENQ>", "<ACK>", "<BEL>",
                                   "<BS>",  "<HT>",  "\n",    "<VT>",  "<FF>",  "\r",    "<SO>",  "<SI>",
                                   "<DLE>", "<DC1>", "<DC2>", "<DC3>", "<DC4>", "<NAK>", "<SYN>", "<ETB>",
                                   "<CAN>", "<EM>",  "<SUB>", "<ESC>", "<FS>",  "<GS>",  "<RS>",  "<US>"};
    std::string expected;
    // The array index is the byte value, so entries 10 and 13 stay a raw line feed and carriage
    // return rather than tags.
    for (const char* name : names) expected += name;
    // Appends the printable bytes 32..126 as themselves; the loop stops before 127, which gets its
    // own name next.
    for (int c = 32; c < 127; ++c) expected += static_cast<char>(c);
    expected += "<DEL>";

    std::vector<std::uint8_t> bytes;
    // Builds the input as bytes 0..127 in order, the same order in which the expected text was
    // built.
    for (int b = 0; b < 128; ++b) bytes.push_back(static_cast<std::uint8_t>(b));
    // The formatter ends the line with CR LF, so the expectation appends it.
    EXPECT_EQ(FormatCharacterLine(bytes), expected + "\r\n");
    // The upper half is masked to 7 bits first.
    for (std::uint8_t& b : bytes) b = static_cast<std::uint8_t>(b | 0x80);
    // Every byte now lies in 128..255, yet the expected text is unchanged: for example, 0x8D must
    // print as the carriage return that 0x0D gives.
    EXPECT_EQ(FormatCharacterLine(bytes), expected + "\r\n");
}

TEST(TextTables, ReasonsForTheLastFrequencyChange) {
    const char* const reasons[] = {"First frequency search of current leg",
                                   "Too many NAKs",
                                   "Squitters no longer received",
                                   "HF was disabled",
                                   "Ground Station Frequency Change",
                                   "Ground Station Down Notice",
                                   "Poor Uplink quality",
                                   "No Change Since Last PD HFNPDU",
                                   "Frequency Change On the Ground"};
    // Codes 0..8 map one to one onto the array index.
    for (int code = 0; code < 9; ++code) EXPECT_EQ(FrequencyChangeReason(code), reasons[code]) << code;
    // Codes just past the table (9, 10) and far past it (128, 255) all give the same fallback
    // text, spelled exactly as the function returns it.
    for (int code : {9, 10, 128, 255}) EXPECT_EQ(FrequencyChangeReason(code), "Unknown coce") << code;
}

TEST(TextTables, ReactionVendorsAndReactions) {
    // Each vendor text carries its own CR LF, unlike the frequency-change reasons above.
    const char* const vendors[] = {"Vendor Not Specified\r\n", "Allied Signal\r\n", "ARINC\r\n", "Rockwell Collins\r\n"};
    for (int code = 0; code < 4; ++code) EXPECT_EQ(ReactionVendor(code), vendors[code]) << code;
    // Out-of-range codes, both near and far, give Invalid with a line end.
    for (int code : {4, 5, 128, 255}) EXPECT_EQ(ReactionVendor(code), "Invalid\r\n") << code;

    // Pairs of code and text are used because the named reactions are not contiguous: 0..5, then
    // 128..130.
    const struct {
        int code;
        const char* text;
    } reactions[] = {
        {0, "Do Nothing\r\n"},
        {1, "Purge Queue\r\n"},
        {2, "Execute Queue\r\n"},
        {3, "Echo Downlink Packet Request\r\n"},
        {4, "Default Downlink Packet Request\r\n"},
        {5, "Report Downlink Packet Request\r\n"},
        {128, "Echo Downlink\r\n"},
        {129, "Default Downlink\r\n"},
        {130, "Report Downlink\r\n"},
        // Any other code: two upper-case hex digits and no line end.
        {6, "06"},
        {7, "07"},
        {127, "7F"},
        {131, "83"},
        {255, "FF"},
    };
    // The fallback path pads to two digits, so 6 gives "06" and 131 gives "83".
    for (const auto& r : reactions) EXPECT_EQ(ReactionText(r.code), r.text) << r.code;
}

TEST(TextTables, DefaultGroundStationNames) {
    // Index 0 and index 10 both read UNKNOWN; the other ids carry a place name.
    const StationNameTable expected = {"UNKNOWN",
                                       "SAN FRANCISCO - CALIFORNIA",
                                       "MOLOKAI - HAWAII",
                                       "REYKJAVIK - ICELAND",
                                       "RIVERHEAD - NEW YORK",
                                       "AUCKLAND - NEW ZEALAND",
                                       "HAT YAI - THAILAND",
                                       "SHANNON - IRELAND",
                                       "JOHANNESBURG - SOUTH AFRICA",
                                       "BARROW - ALASKA",
                                       "UNKNOWN",
                                       "ANNAPOLIS - MARYLAND",
                                       "ANCHORAGE - ALASKA",
                                       "SANTA CRUZ - BOLIVIA",
                                       "KRASNOYARSK - RUSSIA",
                                       "AL MUHARRAQ - BAHRAIN",
                                       "AGANA - GUAM"};
    // Compares the whole table at once, so both the order and the count of entries must match.
    EXPECT_EQ(DefaultStationNames(), expected);
    const StationData data;
    // A default-constructed StationData must answer each named id with the default name.
    for (int id = 0; id < kNamedStations; ++id) EXPECT_EQ(data.StationName(id), expected[static_cast<std::size_t>(id)]);
}

TEST(TextTables, ModeTextsOfThePreambleReport) {
    // Two blanks after 600 and 300.
    const char* const modes[] = {"1800 bps 1.8 sec Interleaver", "1800 bps 4.2 sec Interleaver", "1200 bps 1.8 sec Interleaver",
                                 "1200 bps 4.2 sec Interleaver", "600  bps 1.8 sec Interleaver", "600  bps 4.2 sec Interleaver",
                                 "300  bps 1.8 sec Interleaver", "300  bps 4.2 sec Interleaver"};
    // The mode number indexes the text table: even modes are 1.8 sec and odd modes 4.2 sec, and
    // each pair steps the rate down through 1800, 1200, 600 and 300 bps.
    for (int mode = 0; mode < 8; ++mode) {
        // Only the mode varies, and the other arguments are held fixed, so the FREQ ERR and Errors
        // text is the same for all eight modes.
        EXPECT_EQ(FormatPreambleReport(modem::MakePreambleReport(mode, 0, 0.0f, 127)),
                  std::string("Preamble ") + modes[mode] + " FREQ ERR -50.000000 Hz Errors 0")
            << mode;
    }
}

}  // namespace
}  // namespace kavrik::protocol
