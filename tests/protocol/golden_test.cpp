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
#include "ui/squitters/squitters_panes.h"

namespace kavrik::protocol {
namespace {

using pdu::Bytes;
using test::DecoderFixture;

// Both directories come from build definitions, and regeneration writes into them.
const std::filesystem::path kGoldenDir = KAVRIK_PROTOCOL_GOLDEN_DIR;
const std::filesystem::path kCorpusDir = KAVRIK_FUZZ_CORPUS_DIR;

// Any value of KAVRIK_REGENERATE_GOLDEN, even an empty one, switches to regeneration.
bool Regenerating() { return std::getenv("KAVRIK_REGENERATE_GOLDEN") != nullptr; }

// Binary mode keeps CR LF pairs as stored, so the byte-for-byte comparison sees them.
std::string ReadText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Missing directories are created first, and an existing file is replaced.
void WriteText(const std::filesystem::path& path, std::string_view text) {
    std::filesystem::create_directories(path.parent_path());
    // The stream is a temporary, so the file is closed when the statement ends.
    std::ofstream(path, std::ios::binary) << text;
}

// Compares with the golden file, or writes it when regenerating.
void ExpectGolden(const std::string& name, const std::string& text) {
    // When regenerating nothing is compared, so the case passes with whatever text it wrote.
    const auto path = kGoldenDir / (name + ".txt");
    if (Regenerating()) {
        WriteText(path, text);
        return;
    }
    // The ASSERT returns from this helper only, and TextsMatch goes on with its next case.
    ASSERT_TRUE(std::filesystem::exists(path)) << path;
    EXPECT_EQ(text, ReadText(path)) << name;
}

// Names are separated by whitespace. An unknown name is reported as a failure while the rest still
// apply, and an empty list sets nothing.
void SetOptions(DisplayOptions& o, const std::string& names) {
    std::istringstream in(names);
    for (std::string name; in >> name;) {
        if (!SetDisplayOption(name, o)) ADD_FAILURE() << "unknown option " << name;
    }
}

// Station 7 carries table version 0x123, the version LoadTable sends, so the table_match cases
// find the station in a loaded table.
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
    // Aids 0, 254 and 255 sit among 0x2A and 0x2B. Several setups give 0x2A a flight id, so the
    // panes show a flight label as well as hex aids.
    f.slotAssignments = {0, 254, 255, 0x2A, 0x2B, 0, 0, 0, 0, 0, 0x2A, 254};
    f.lowestPriority = 0xF3;
    f.tableVersion = 0x123;
    f.frequencies = 0x00005;
    f.second = {1, 0, 0x80001};
    f.third = {120, 1, 0};
    return f;
}

// Raw text bytes with no terminating zero.
Bytes Content(std::string_view text) { return Bytes(text.begin(), text.end()); }

// Inverts every bit of the last byte; the cases use it to make a CRC fail.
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
    // Packets are decoded in the order SplitSystemTable returns them, as a table arrives piece by
    // piece.
    for (const Bytes& p : pdu::SplitSystemTable(0x123, data, 100)) d.DecodeSystemTablePacket(p);
}

// A downlink burst from aircraft 0x2A on station 7 carrying the HFNPDUs in unnumbered data LPDUs.
Bytes Downlink(const std::vector<Bytes>& hfnpdus) {
    // Each HFNPDU gets its own LPDU, in order.
    std::vector<Bytes> lpdus;
    for (const Bytes& h : hfnpdus) lpdus.push_back(pdu::BuildLpdu(0x0D, h));
    return pdu::BuildDownlinkMpdu({7, 1, 0x2A, 0x85, 3, 5, 0x81}, lpdus);
}

// An uplink burst from station 7 to aircraft 0x2A.
Bytes Uplink(const Bytes& hfnpdu) { return pdu::BuildUplinkMpdu(7, 1, {{0x2A, 2, {pdu::BuildLpdu(0x0D, hfnpdu)}}}); }

// Only the frequency and the reason differ between cases. The counters all hold different values,
// so each printed value identifies its field.
pdu::PerformanceFields Performance(int frequency, int reason) {
    pdu::PerformanceFields p;
    p.flightId = "AFR123";
    p.position = {0x1B4E8, 0xFE000, 21600};
    p.version = 1;
    p.flightLeg = 3;
    p.stationId = 7;
    p.utcSync = 1;
    p.frequency = frequency;
    p.previousLegLost = 258;
    p.currentLegLost = 2;
    p.previousLegSecondsDisabled = 600;
    p.currentLegSecondsDisabled = 0;
    p.mpdusReceivedOk = {10, 11, 12, 13};
    p.mpdusReceivedInError = {1, 2, 3, 4};
    p.squittersReceivedOk = 1000;
    p.squittersReceivedInError = 7;
    p.mpdusTransmitted = {20, 21, 22, 23};
    p.mpdusReceivedFirstTime = {30, 31, 32, 33};
    p.reason = reason;
    return p;
}

// Frequency data with the given number of content bytes: flight id, position, then stations.
Bytes FrequencyData(std::size_t contentBytes) {
    // The first code has bit 19 set, making it a negative angle, and 43199 is 23:59:58 in
    // two-second units.
    const pdu::Position position{0x80000 | 1000, 0x1B4E8, 43199};
    std::vector<pdu::FrequencyStation> stations;
    // There are seven stations: the first has id 7 and the rest have ids 2 to 7, and each
    // station's codes are shifted by its index.
    for (int i = 0; i < 7; ++i) stations.push_back({i == 0 ? 7 : i + 1, i % 2, 0x00005u << i, 0x80001u >> i});
    Bytes b = pdu::BuildFrequencyHfnpdu("KLM7", &position, stations);
    // Keeps the two leading bytes plus contentBytes. resize drops the bytes past that count, or
    // pads with zeros if the built HFNPDU is shorter.
    b.resize(2 + contentBytes);
    return b;
}

// 12 content bytes: no position, one station entry in bytes 6..11.
Bytes FrequencyDataWithoutPosition() { return pdu::BuildFrequencyHfnpdu("KLM7", nullptr, {{7, 1, 0x3, 0x2}}); }

pdu::AcarsFields UplinkAcars() {
    pdu::AcarsFields a;
    a.registration = ".N123AB";
    a.label = "H1";
    a.blockId = 'A';
    // The text mixes STX (0x02), ETX (0x03) and ETB (0x17), so the printed parts depend on where
    // each control character falls.
    a.text = "LOST\x02WX KJFK 0800Z 27010KT\x03SKIPPED\x02LINE TWO\x17";
    return a;
}

pdu::AcarsFields DownlinkAcars() {
    pdu::AcarsFields a;
    // The length argument keeps the zero byte; a bare literal would end the string at it.
    a.registration = std::string("G-E\0UXA", 7);  // a zero byte inside the registration
    a.label = "5Z";
    a.blockId = '7';
    a.messageNumber = "M01A";
    a.flightId = "BA0117";
    a.text = "/B6 LHR ETA 1432\x03HIDDEN";
    return a;
}

// An ACARS message whose bytes arrive with the top bit set (the decoder keeps 7 bits).
Bytes HighBitAcars() {
    Bytes b = pdu::BuildAcarsHfnpdu(DownlinkAcars(), true);
    // Index 2 is the first byte after the two leading bytes, and every third byte from there gets
    // bit 7 set.
    for (std::size_t i = 2; i < b.size(); i += 3) b[i] |= 0x80;
    return b;
}

Bytes Reaction(int vendor, int code) {
    // The vendor and code land in content bytes 1 and 2; the rest is fixed.
    return pdu::BuildHfnpdu(0xFF, 0xDE,
                            Bytes{0, static_cast<std::uint8_t>(vendor), static_cast<std::uint8_t>(code), 4, 5, 6, 0x10, 0x01, 2,
                                  1, 0xAA, 0xBB, 0xCC, 0xDD});
}

// A null setup is skipped. The mode feeds the preamble report and so the text's first line.
struct GoldenCase {
    std::string name;
    std::string options;
    int mode;
    std::function<void(DecoderFixture&)> setup;
    std::function<Bytes()> burst;
};

const std::vector<GoldenCase>& Cases() {
    // Built once, on first use, and shared by every test in the run.
    static const std::vector<GoldenCase> cases = {
        {"squitter_verbose", "SPDU PREAM VERB", 2,
         [](DecoderFixture& f) {
             // The setup decodes the same squitter once and names aid 0x2A AFR123, so the burst's
             // text can use both.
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
             // Station 11 and aid 0x41 match the header below, so the text can name the flight.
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
             // Flipping one bit inside the MPDU makes its CRC check fail.
             b[2] ^= 1;
             return b;
         }},
        {"uplink_verbose", "MPDU LPDU VERB", 3,
         [](DecoderFixture& f) {
             // Aid 0x2A gets BAW456, so the first aircraft called has a flight label.
             f.decoder.Aircraft().RecordPerformance({1, 7, 0x2A, 0}, {"BAW456", 0, 0, 0});
         },
         [] {
             // Four aids are called: 0x2A, 255, 0 and 254, the last with no LPDUs.
             return pdu::BuildUplinkMpdu(
                 7, 0,
                 {{0x2A,
                   4,
                   {pdu::BuildLogonConfirm(0x9F, 0xA1F3C, 0x2B, 9, 17, 0xC3),
                    pdu::BuildNumberedData(0x10, 0, 1, Content("BDU"))}},
                  {255,
                   0,
                   {pdu::BuildLogonDenied(0x2F, 0x123456, 2), pdu::BuildLogonDenied(0x2F, 0x123456, 1),
                    pdu::BuildLogonDenied(0x3F, 0x123456, 7), pdu::BuildLogonRequest(0x4F, 0xABCDEF),
                    pdu::BuildLogonConfirm(0x5F, 0xABCDEF, 0x40, 15, 31, 0xFF), pdu::BuildLogonRequest(0xBF, 0x00C0DE),
                    pdu::BuildLpdu(0x1D, Content("ack")), pdu::BuildLpdu(0x6F, Content("?")), Broken(pdu::BuildLpdu(0x0D, {}))}},
                  {0, 5, {pdu::BuildLpdu(0x0D, Content("all"))}},
                  {254, 1, {}}});
         }},
        {"uplink_all_off", "", 2, nullptr,
         [] {
             return pdu::BuildUplinkMpdu(7, 1,
                                         {{0x2A, 2, {pdu::BuildLogonRequest(0x8F, 0x1), pdu::BuildLpdu(0x6F, Content("q"))}}});
         }},
        {"uplink_mpdu_only", "MPDU", 4, nullptr,
         [] {
             return pdu::BuildUplinkMpdu(16, 1, {{0x2A, 2, {pdu::BuildLpdu(0x6F, Content("q"))}}});
         }},
        {"performance_table_match", "LPDU HFNPDU VERB", 2,
         [](DecoderFixture& f) {
             LoadTable(f.decoder);
             f.decoder.DispatchFrame(pdu::BuildSquitter(Squitter7()));
         },
         [] { return Downlink({pdu::BuildPerformanceHfnpdu(Performance(0, 9))}); }},
        {"performance_no_table", "HFNPDU VERB", 2, nullptr,
         [] { return Downlink({pdu::BuildPerformanceHfnpdu(Performance(0, 4))}); }},
        {"performance_plain", "HFNPDU", 2, nullptr, [] { return Downlink({pdu::BuildPerformanceHfnpdu(Performance(1, 0))}); }},
        {"performance_hfnpdu_off", "MPDU LPDU VERB", 2, nullptr,
         [] { return Downlink({pdu::BuildPerformanceHfnpdu(Performance(1, 0))}); }},
        {"frequency_12_13_49", "HFNPDU VERB", 6, nullptr,
         [] {
             return Downlink({FrequencyDataWithoutPosition(), FrequencyData(13), FrequencyData(49)});
         }},
        {"frequency_plain", "HFNPDU", 6, nullptr,
         [] {
             return Downlink({FrequencyDataWithoutPosition(), FrequencyData(49)});
         }},
        {"request_and_unknown", "LPDU HFNPDU", 2, nullptr,
         [] {
             // The last HFNPDU is two raw bytes that were not built by BuildHfnpdu.
             return Downlink({pdu::BuildHfnpdu(0xFF, 0xD2, Content("r")), pdu::BuildHfnpdu(0xFF, 0xD3, Content("ABC123")),
                              pdu::BuildHfnpdu(0xFF, 0xD3, {}), Content("xy")});
         }},
        {"acars_uplink", "MPDU LPDU HFNPDU", 2, nullptr,
         [] {
             Bytes b = pdu::BuildAcarsHfnpdu(UplinkAcars(), false);
             b[2 + 13] = 'Q';  // the text before the first STX is not printed
             return Uplink(b);
         }},
        {"acars_downlink", "HFNPDU", 6, nullptr, [] { return Downlink({pdu::BuildAcarsHfnpdu(DownlinkAcars(), true)}); }},
        {"acars_all_off", "", 6, nullptr, [] { return Downlink({pdu::BuildAcarsHfnpdu(DownlinkAcars(), true)}); }},
        {"acars_hex", "HFNPDU HEX", 6, nullptr, [] { return Downlink({HighBitAcars()}); }},
        {"acars_downlink_without_text", "HFNPDU", 6, nullptr,
         [] {
             Bytes b = pdu::BuildAcarsHfnpdu(DownlinkAcars(), true);
             b[2 + 13] = 'X';  // no STX: no text part, no identities
             return Downlink({b, pdu::BuildHfnpdu(0xFF, 0xFF, Content("\x01"))});
         }},
        {"bdu", "LPDU BDU", 2, nullptr,
         [] {
             return pdu::BuildDownlinkMpdu({7, 1, 0x2A, 0x85, 3, 5, 0x81},
                                           {pdu::BuildNumberedData(0x00, 3, 15, Bytes{0xB5, 'H', 'I', 0x00, 0xFF}),
                                            pdu::BuildNumberedData(0x02, 0, 1, Bytes{0x4A})});
         }},
        {"bdu_off", "LPDU", 2, nullptr,
         [] {
             return pdu::BuildDownlinkMpdu({7, 1, 0x2A, 0x85, 3, 5, 0x81},
                                           {pdu::BuildNumberedData(0x00, 3, 15, Bytes{0xB5, 'H', 'I'})});
         }},
        {"reaction", "HFNPDU", 2, nullptr, [] { return Uplink(Reaction(2, 7)); }},
        {"reaction_known_codes", "HFNPDU", 2, nullptr,
         [] {
             Bytes cut = Reaction(9, 130);
             cut.resize(2 + 11);  // the data length says 3, the content holds 1 data byte
             return pdu::BuildUplinkMpdu(7, 1, {{0x2A, 2, {pdu::BuildLpdu(0x0D, Reaction(1, 0)), pdu::BuildLpdu(0x0D, cut)}}});
         }},
        {"uplink_crc_fail", "MPDU LPDU VERB", 5, nullptr,
         [] {
             Bytes b = pdu::BuildUplinkMpdu(7, 1, {{0x2A, 2, {pdu::BuildLpdu(0x6F, Content("q"))}}});
             // Flipping a bit in byte 1 breaks the uplink's check.
             b[1] ^= 1;
             return b;
         }},
    };
    return cases;
}

TEST(GoldenBursts, TextsMatch) {
    // Each case gets a fresh fixture, so no table, clock or aircraft state carries over between
    // cases.
    for (const GoldenCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        DecoderFixture f;
        // Every case starts from the same acquisition: channel 1, a 0.01 rad offset and agreement
        // 110, which prints Errors 17. Only the mode varies.
        f.decoder.ReportPreamble(modem::MakePreambleReport(c.mode, 1, 0.01f, 110));
        f.decoder.SetBurstSlot(3);
        if (c.setup) c.setup(f);
        // Ends whatever frame text the setup produced before the case's options are set.
        f.decoder.FlushFrame();
        SetOptions(f.decoder.Options(), c.options);
        const Bytes burst = c.burst();
        std::string text = f.Burst(burst);
        // ACARS message texts go to the live feed, not into the frame text.
        for (const std::string& live : f.feed.liveData) text += "=== LiveData\n" + live;
        ExpectGolden(c.name, text);
        if (Regenerating()) {
            Bytes seed{fuzz::OptionByte(f.decoder.Options())};
            seed.insert(seed.end(), burst.begin(), burst.end());
            // Each seed file is named after its case, so regeneration overwrites the seeds it
            // wrote before.
            WriteText(kCorpusDir / "dispatch_frame" / c.name, std::string(seed.begin(), seed.end()));
        }
    }
}

TEST(GoldenBursts, AircraftDetailsLine) {
    DecoderFixture f;
    // Entry 0 takes its ICAO address from the pending confirm. Entry 1 gets a registration from
    // the ACARS identity, and its codes use the sign bit and a 65535 time.
    f.decoder.Aircraft().RecordLogonConfirm({0, 5, 0x2A, 0xA1F3C});
    f.decoder.Aircraft().RecordPerformance({1, 5, 0x2A, 0}, {"AFR123", 0x80000, 0x1B4E8, 43199});
    f.decoder.Aircraft().RecordPerformance({1, 5, 0x2B, 0}, {"KLM7", 100000, 0xFFFFF, 65535});
    f.decoder.Aircraft().RecordAcarsIdentity({5, 0x2B, "KLM7", "PH-BFA"});
    ExpectGolden("aircraft_details", f.decoder.ShowAircraftDetails(0) + "\r\n" + f.decoder.ShowAircraftDetails(1) + "\r\n");
    // The window holds the last line shown, which is the second aircraft's.
    EXPECT_EQ(f.window.details, f.decoder.ShowAircraftDetails(1));
}

// Each pane is preceded by a fixed bracketed tag, so a difference in the golden text points to its
// pane.
std::string Panes(const ui::SquittersWindowTexts& t) {
    return "[1026]" + t.acknowledgements + "[1027]" + t.assignments + "[1028]" + t.groundStationStatus + "\r\n[1030]" +
           t.stations;
}

TEST(GoldenBursts, SquittersWindowPanes) {
    for (const bool smart : {false, true}) {
        SCOPED_TRACE(smart);
        DecoderFixture f;
        LoadTable(f.decoder);
        f.decoder.DispatchFrame(pdu::BuildSquitter(Squitter7()));
        f.decoder.Aircraft().RecordPerformance({1, 7, 0x2A, 0}, {"AFR123", 0, 0, 0});
        pdu::SquitterFields second = Squitter7();
        // The second squitter gives all twelve slots to 0x2B and changes two station entries, so
        // it differs from the first in both slots and stations.
        second.slotAssignments = {0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B};
        second.second = {16, 1, 0x3};
        second.third = {99, 1, 0x3};
        f.decoder.DispatchFrame(pdu::BuildSquitter(second));
        // Each dispatched squitter posts one record to the window.
        ASSERT_EQ(f.window.posted.size(), 2u);
        // One state carries over from the first update to the second, for both the plain and the
        // smart rendering.
        ui::SquittersWindowState state;
        const ui::SquittersWindowTexts first = ui::UpdateSquittersWindow(f.window.posted[0], smart, state, f.decoder.Lookups());
        const ui::SquittersWindowTexts next = ui::UpdateSquittersWindow(f.window.posted[1], smart, state, f.decoder.Lookups());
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
    b.announcedFrequencies = 0;  // announces none: its entry is read as the next station
    pdu::TableStation c;
    c.id = 3;  // what is left of its header begins one more station, read on with zeros
    const Bytes data = pdu::BuildSystemTableData({a, b, c});
    f.decoder.Options().logToDisk = true;
    std::string seed;  // the packets as the system-table fuzz target reads them
    // Each packet is decoded and then appended to the seed after a one-byte length.
    for (const Bytes& p : pdu::SplitSystemTable(0x9AB, data, 10)) {
        f.decoder.DecodeSystemTablePacket(p);
        seed += static_cast<char>(p.size());
        seed.append(p.begin(), p.end());
    }
    if (Regenerating()) WriteText(kCorpusDir / "system_table" / "golden_table", seed);
    // Flushes before reading, so the window text includes the pending frame.
    f.decoder.FlushFrame();
    ExpectGolden("system_table", f.decoder.WindowText());
    ASSERT_FALSE(f.log.written.empty());
    // The printed table goes to the daily log; the packet headers only with "Log to Disk".
    EXPECT_EQ(f.log.written.back().substr(0, 16), "[SYSTEM TABLE]\r\n");
}

}  // namespace
}  // namespace kavrik::protocol
