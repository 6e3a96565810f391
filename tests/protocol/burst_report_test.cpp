// The preamble report, the slot labels and the hexadecimal dump.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "protocol/burst_report.h"

namespace kavrik::protocol {
namespace {

// Half the mode picks the rate (0 gives 1800, 2 gives 1200, 4 gives 600, 7 gives 300 bps).
// Channels 0, 1 and 2 read -50, 0 and +50 Hz with no offset, and Errors is 127 minus the
// agreement, so 100 gives 27.
TEST(BurstReport, PreambleReport) {
    struct Case {
        int mode, channel;
        float offset;
        int agreement;
        std::string expected;
    };
    const Case cases[] = {
        {0, 1, 0.0f, 127, "Preamble 1800 bps 1.8 sec Interleaver FREQ ERR -0.000000 Hz Errors 0"},
        {4, 0, 0.0f, 100, "Preamble 600  bps 1.8 sec Interleaver FREQ ERR -50.000000 Hz Errors 27"},
        {7, 2, 0.0f, 120, "Preamble 300  bps 4.2 sec Interleaver FREQ ERR 50.000000 Hz Errors 7"},
        // 0.01 rad per 3600-Hz sample is 5.729578 Hz; the sign of a zero error is printed.
        {2, 1, 0.01f, 110, "Preamble 1200 bps 1.8 sec Interleaver FREQ ERR -5.729578 Hz Errors 17"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FormatPreambleReport(modem::MakePreambleReport(c.mode, c.channel, c.offset, c.agreement)), c.expected);
    }
}

TEST(BurstReport, SlotLabels) {
    const std::string expected[] = {"4 1800 BPS ", "4,5 1800 BPS ", "4 1200 BPS ", "4,5 1200 BPS ",
                                    "4 600 BPS ",  "4,5 600 BPS ",  "4 300 BPS ",  "4,5 300 BPS"};
    // Odd modes take two slots, shown as 4,5. Every label ends in a space except mode 7's.
    for (int mode = 0; mode < 8; ++mode) EXPECT_EQ(FormatBurstSlot(mode, 4), expected[mode]) << mode;

    // A fresh report has no preamble text and labels slot 0 with mode 0; after a report the label
    // follows the reported mode.
    BurstReport report;
    EXPECT_EQ(report.PreambleReport(), "");
    EXPECT_EQ(report.BurstSlotLabel(), "0 1800 BPS ");
    report.ReportPreamble(modem::MakePreambleReport(7, 1, 0.0f, 127));
    report.SetBurstSlot(4);
    EXPECT_EQ(report.BurstSlotLabel(), "4,5 300 BPS");
}

// A row holds up to 15 bytes, and each missing byte pads a single space. The letters here print
// with a trailing space, while 0x2E and 0x00 each print as a lone dot, and one empty row always
// ends the dump.
TEST(BurstReport, HexDumpRows) {
    const std::string emptyRow = std::string(15, ' ') + "    \r\n";
    std::vector<std::uint8_t> fifteen;
    std::string fullRow;
    std::string fullChars;
    for (int i = 0; i < 15; ++i) {
        fifteen.push_back(static_cast<std::uint8_t>('a' + i));
        char hex[4];
        std::snprintf(hex, sizeof hex, "%.2X ", 'a' + i);
        fullRow += hex;
        fullChars += static_cast<char>('a' + i);
        fullChars += ' ';
    }
    fullRow += "    " + fullChars + "\r\n";
    std::vector<std::uint8_t> sixteen = fifteen;
    sixteen.push_back(0x00);

    struct Case {
        std::vector<std::uint8_t> bytes;
        std::string expected;
    };
    const Case cases[] = {
        {{}, emptyRow},
        {fifteen, fullRow + emptyRow},
        {sixteen, fullRow + "00 " + std::string(14, ' ') + "    .\r\n" + emptyRow},
        {{0x41, 0x2E, 0x7A}, "41 2E 7A " + std::string(12, ' ') + "    A .z \r\n" + emptyRow},
    };
    for (const Case& c : cases) EXPECT_EQ(FormatHexDump(c.bytes), c.expected);
}

// The bytes are all 0xFF, so only the newline count, one per row, is checked.
TEST(BurstReport, LargestBurstDumpsWhole) {
    const std::vector<std::uint8_t> bytes(945, 0xFF);
    const std::string dump = FormatHexDump(bytes);
    // 945 bytes are 63 full rows, then the empty row.
    EXPECT_EQ(std::count(dump.begin(), dump.end(), '\n'), 64);
}

}  // namespace
}  // namespace kavrik::protocol
