// Whole bursts against their golden texts (golden/<name>.txt, byte for byte). The texts were
// produced by this decoder and checked by hand line by line against the formats; to write them
// again after a deliberate change, run the test with KAVRIK_REGENERATE_GOLDEN=1 and review the
// difference. Regeneration also refreshes the dispatch fuzz corpus seeds (option byte + burst).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "option_byte.h"
#include "pdu_builders.h"
#include "protocol/decoder.h"
#include "recording_ports.h"

namespace kavrik::protocol {
namespace {

using pdu::Bytes;
using test::DecoderFixture;

const std::filesystem::path kGoldenDir = KAVRIK_PROTOCOL_GOLDEN_DIR;
const std::filesystem::path kCorpusDir = KAVRIK_FUZZ_CORPUS_DIR;

bool Regenerating() { return std::getenv("KAVRIK_REGENERATE_GOLDEN") != nullptr; }

std::string ReadText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteText(const std::filesystem::path& path, std::string_view text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// Compares with the golden file, or writes it when regenerating.
void ExpectGolden(const std::string& name, const std::string& text) {
    const auto path = kGoldenDir / (name + ".txt");
    if (Regenerating()) {
        WriteText(path, text);
        return;
    }
    ASSERT_TRUE(std::filesystem::exists(path)) << path;
    EXPECT_EQ(text, ReadText(path)) << name;
}

void SetOptions(DisplayOptions& o, const std::string& names) {
    std::istringstream in(names);
    for (std::string name; in >> name;) {
        if (name == "SPDU") o.spdu = true;
        else if (name == "HEX") o.hex = true;
        else if (name == "PREAM") o.pream = true;
        else if (name == "MPDU") o.mpdu = true;
        else if (name == "LPDU") o.lpdu = true;
        else if (name == "VERB") o.verb = true;
        else ADD_FAILURE() << "unknown option " << name;
    }
}

pdu::SquitterFields Squitter7() {
    pdu::SquitterFields f;
    f.squitterVersion = 1;
    f.loadFlag = 1;
    f.iso8208 = 1;
    f.changeNote = 2;
    f.groundStationId = 7;
    f.utcSync = 1;
    f.frameIndex = 1000;
    f.frameOffset = 5;
    f.ackCodes[0] = 0x52A;
    f.ackCodes[1] = 0xFFF;
    f.ackCodes[5] = 0x12B;
    f.slotAssignments = {0, 254, 255, 0x2A, 0x2B, 0, 0, 0, 0, 0, 0x2A, 254};
    f.lowestPriority = 0xF3;
    f.tableVersion = 0x123;
    f.frequencies = 0x00005;
    f.second = {1, 0, 0x80001};
    f.third = {120, 1, 0};
    return f;
}

Bytes Content(std::string_view text) { return Bytes(text.begin(), text.end()); }

Bytes Broken(Bytes lpdu) {
    lpdu.back() ^= 0xFF;
    return lpdu;
}

// A system table of version 0x123 holding station 7 with two frequencies.
void LoadTable(Decoder& d) {
    pdu::TableStation s;
    s.id = 7;
    s.utcSync = 1;
    s.latitude = 0x1B4E8;
    s.longitude = 0xFE000;
    s.squitterVersion = 1;
    s.frequencies = {{11384000, 0}, {8942000, 1}, {21935000, 7}};
    const Bytes data = pdu::BuildSystemTableData({s});
    for (const Bytes& p : pdu::SplitSystemTable(0x123, data, 100)) d.DecodeSystemTablePacket(p);
}

struct GoldenCase {
    std::string name;
    std::string options;
    int mode;
    std::function<void(DecoderFixture&)> setup;
    std::function<Bytes()> burst;
};

const std::vector<GoldenCase>& Cases() {
    static const std::vector<GoldenCase> cases = {
        {"squitter_verbose", "SPDU PREAM VERB", 2,
         [](DecoderFixture& f) {
             f.decoder.DispatchFrame(pdu::BuildSquitter(Squitter7()));
             f.decoder.Aircraft().RecordPerformance({1, 7, 0x2A, 0}, {"AFR123", 0, 0, 0});
         },
         [] { return pdu::BuildSquitter(Squitter7()); }},
        {"squitter_table_match", "SPDU", 2, [](DecoderFixture& f) { LoadTable(f.decoder); },
         [] { return pdu::BuildSquitter(Squitter7()); }},
        {"squitter_crc_fail", "SPDU PREAM", 6, nullptr, [] { return Broken(pdu::BuildSquitter(Squitter7())); }},
        {"squitter_preamble_only", "PREAM MPDU LPDU VERB", 6, nullptr, [] { return pdu::BuildSquitter(Squitter7()); }},
        {"downlink_verbose", "PREAM MPDU LPDU VERB HEX", 6, nullptr,
         [] {
             pdu::DownlinkFields h{7, 1, 0x2A, 0x85, 3, 5, 0x81};
             return pdu::PadTo(
                 pdu::BuildDownlinkMpdu(
                     h, {pdu::BuildNumberedData(0x00, 3, 15, Content("HELLO")), pdu::BuildLpdu(0x0D, Content("abc")),
                         pdu::BuildLpdu(0x1D, Content("")), pdu::BuildLogonRequest(0x8F, 0xA1F3C, Content("xyz")),
                         pdu::BuildLogonDenied(0x3F, 0xA1F3C, 9), Broken(pdu::BuildLpdu(0x0D, Content("zz")))}),
                 67);
         }},
        {"downlink_plain", "MPDU LPDU", 2, nullptr,
         [] {
             pdu::DownlinkFields h{7, 0, 0, 0x4B, 4, 0, 0};
             return pdu::BuildDownlinkMpdu(h, {pdu::BuildNumberedData(0xFE, 1, 2, Content("X"))});
         }},
        {"downlink_high_priority", "MPDU LPDU VERB", 1,
         [](DecoderFixture& f) {
             f.decoder.Aircraft().RecordPerformance({1, 11, 0x41, 0}, {"DLH400", 0, 0, 0});
         },
         [] {
             pdu::DownlinkFields h{11, 1, 0x41, 0x4B, 4, 1, 2};
             return pdu::BuildDownlinkMpdu(
                 h, {pdu::BuildLogonConfirm(0x5F, 0x3C4D5E, 0x42, 1, 2, 3), pdu::BuildLpdu(0x1D, Content("x"))});
         }},
        {"downlink_medium_low", "MPDU VERB", 7, nullptr,
         [] {
             pdu::DownlinkFields h{3, 0, 0, 0x0B, 6, 31, 255};
             return pdu::BuildDownlinkMpdu(h, {});
         }},
        {"downlink_crc_fail", "PREAM MPDU LPDU", 0, nullptr,
         [] {
             Bytes b = pdu::BuildDownlinkMpdu({}, {pdu::BuildLpdu(0x6F, {})});
             b[2] ^= 1;
             return b;
         }},
        {"uplink_verbose", "MPDU LPDU VERB", 3,
         [](DecoderFixture& f) {
             f.decoder.Aircraft().RecordPerformance({1, 7, 0x2A, 0}, {"BAW456", 0, 0, 0});
         },
         [] {
             return pdu::BuildUplinkMpdu(
                 7, 0,
                 {{0x2A, 4,
                   {pdu::BuildLogonConfirm(0x9F, 0xA1F3C, 0x2B, 9, 17, 0xC3),
                    pdu::BuildNumberedData(0x10, 0, 1, Content("BDU"))}},
                  {255, 0,
                   {pdu::BuildLogonDenied(0x2F, 0x123456, 2), pdu::BuildLogonDenied(0x2F, 0x123456, 1),
                    pdu::BuildLogonDenied(0x3F, 0x123456, 7), pdu::BuildLogonRequest(0x4F, 0xABCDEF),
                    pdu::BuildLogonConfirm(0x5F, 0xABCDEF, 0x40, 15, 31, 0xFF),
                    pdu::BuildLogonRequest(0xBF, 0x00C0DE), pdu::BuildLpdu(0x1D, Content("ack")),
                    pdu::BuildLpdu(0x6F, Content("?")), Broken(pdu::BuildLpdu(0x0D, {}))}},
                  {0, 5, {pdu::BuildLpdu(0x0D, Content("all"))}},
                  {254, 1, {}}});
         }},
        {"uplink_all_off", "", 2, nullptr,
         [] {
             return pdu::BuildUplinkMpdu(
                 7, 1, {{0x2A, 2, {pdu::BuildLogonRequest(0x8F, 0x1), pdu::BuildLpdu(0x6F, Content("q"))}}});
         }},
        {"uplink_mpdu_only", "MPDU", 4, nullptr,
         [] { return pdu::BuildUplinkMpdu(16, 1, {{0x2A, 2, {pdu::BuildLpdu(0x6F, Content("q"))}}}); }},
        {"uplink_crc_fail", "MPDU LPDU VERB", 5, nullptr,
         [] {
             Bytes b = pdu::BuildUplinkMpdu(7, 1, {{0x2A, 2, {pdu::BuildLpdu(0x6F, Content("q"))}}});
             b[1] ^= 1;
             return b;
         }},
    };
    return cases;
}

TEST(GoldenBursts, TextsMatch) {
    for (const GoldenCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        DecoderFixture f;
        f.decoder.ReportPreamble(c.mode, 1, 0.01f, 110);
        f.decoder.SetBurstSlot(3);
        if (c.setup) c.setup(f);
        f.decoder.FlushFrame();
        SetOptions(f.decoder.Options(), c.options);
        const Bytes burst = c.burst();
        ExpectGolden(c.name, f.Burst(burst));
        if (Regenerating()) {
            Bytes seed{fuzz::OptionByte(f.decoder.Options())};
            seed.insert(seed.end(), burst.begin(), burst.end());
            WriteText(kCorpusDir / "dispatch_frame" / c.name, std::string(seed.begin(), seed.end()));
        }
    }
}

TEST(GoldenBursts, AircraftDetailsLine) {
    DecoderFixture f;
    f.decoder.Aircraft().RecordLogonConfirm({0, 5, 0x2A, 0xA1F3C});
    f.decoder.Aircraft().RecordPerformance({1, 5, 0x2A, 0}, {"AFR123", 0x80000, 0x1B4E8, 43199});
    f.decoder.Aircraft().RecordPerformance({1, 5, 0x2B, 0}, {"KLM7", 100000, 0xFFFFF, 65535});
    f.decoder.Aircraft().RecordAcarsIdentity({5, 0x2B, "KLM7", "PH-BFA"});
    ExpectGolden("aircraft_details", f.decoder.ShowAircraftDetails(0) + "\r\n" + f.decoder.ShowAircraftDetails(1) + "\r\n");
    EXPECT_EQ(f.window.details, f.decoder.ShowAircraftDetails(1));
}

std::string Panes(const SquittersWindowTexts& t) {
    return "[1026]" + t.acknowledgements + "[1027]" + t.assignments + "[1028]" + t.groundStationStatus +
           "\r\n[1030]" + t.stations;
}

TEST(GoldenBursts, SquittersWindowPanes) {
    for (const bool smart : {false, true}) {
        SCOPED_TRACE(smart);
        DecoderFixture f;
        LoadTable(f.decoder);
        f.decoder.DispatchFrame(pdu::BuildSquitter(Squitter7()));
        f.decoder.Aircraft().RecordPerformance({1, 7, 0x2A, 0}, {"AFR123", 0, 0, 0});
        pdu::SquitterFields second = Squitter7();
        second.slotAssignments = {0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B};
        second.second = {16, 1, 0x3};
        second.third = {99, 1, 0x3};
        f.decoder.DispatchFrame(pdu::BuildSquitter(second));
        ASSERT_EQ(f.window.posted.size(), 2u);
        SquittersWindowState state;
        const SquittersWindowTexts first = f.decoder.UpdateSquittersWindow(f.window.posted[0], smart, state);
        const SquittersWindowTexts next = f.decoder.UpdateSquittersWindow(f.window.posted[1], smart, state);
        ExpectGolden(smart ? "squitters_window_smart" : "squitters_window_plain", Panes(first) + Panes(next));
    }
}

TEST(GoldenBursts, SystemTable) {
    DecoderFixture f;
    pdu::TableStation a;
    a.id = 7;
    a.utcSync = 1;
    a.latitude = 0x1B4E8;
    a.longitude = 0xFE000;
    a.squitterVersion = 1;
    a.frequencies = {{11384000, 0}, {8942000, 1}, {21935000, 7}};
    pdu::TableStation b;
    b.id = 17;
    b.latitude = 0x80000;
    b.longitude = 100000;
    b.squitterVersion = 7;
    b.frequencies = {{2998000, 15}};
    b.announcedFrequencies = 0;   // announces none: its entry is read as the next station
    pdu::TableStation c;
    c.id = 3;
    const Bytes data = pdu::BuildSystemTableData({a, b, c});
    f.decoder.Options().logToDisk = true;
    std::string seed;   // the packets as the system-table fuzz target reads them
    for (const Bytes& p : pdu::SplitSystemTable(0x9AB, data, 10)) {
        f.decoder.DecodeSystemTablePacket(p);
        seed += static_cast<char>(p.size());
        seed.append(p.begin(), p.end());
    }
    if (Regenerating()) WriteText(kCorpusDir / "system_table" / "golden_table", seed);
    f.decoder.FlushFrame();
    ExpectGolden("system_table", f.decoder.WindowText());
    ASSERT_FALSE(f.log.written.empty());
    // The printed table goes to the daily log; the packet headers only with "Log to Disk".
    EXPECT_EQ(f.log.written.back().substr(0, 16), "[SYSTEM TABLE]\r\n");
}

}  // namespace
}  // namespace kavrik::protocol
