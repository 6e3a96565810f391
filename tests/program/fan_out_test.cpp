// The program's fan-out between the receiver and the decoder: what reaches the decoder, and the
// order in which each burst goes out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "modem/exact_receiver.h"
#include "pdu_builders.h"
#include "protocol/decoder.h"
#include "ui/program/fan_out.h"

namespace kavrik::program {
namespace {

// Every output of the fan-out, in one trace, so that their order shows.
struct Trace : protocol::NullWindowPort, protocol::RecordPort, protocol::LogPort, protocol::NullFeedPort {
    // Each override appends one labelled string to events, so a test compares the full order of
    // the fan-out's outputs as one vector.
    void SetStatusLine(std::string_view text) override { events.push_back("status " + std::string(text)); }
    void FrameFlushed(std::string_view) override { events.emplace_back("text"); }
    void PublishBurst(const protocol::BurstRecords& records) override {
        events.push_back("records " + std::to_string(records.units.size()));
    }
    void WriteDailyLog(std::string_view) override { events.emplace_back("daily log"); }
    void WriteAirmasterLog(std::string_view text) override { events.push_back("Airmaster log " + std::string(text)); }
    void PublishLiveData(std::string_view text) override { events.push_back("feed " + std::string(text)); }
    std::vector<std::string> events;
};

struct Fixture {
    Trace trace;
    // The expected ACARS stamp, 04/05/2024 20:10, corresponds to the first of these two times.
    protocol::FixedWallClock clock{{2024, 5, 4, 20, 10, 0}, {2024, 5, 5, 0, 10, 0}};
    protocol::Decoder decoder{trace, trace, trace, clock};
    FanOut fanOut{decoder, trace, trace, trace};
    int blocks = 0;

    // Turns on SPDU and MPDU decoding and installs the fan-out's handlers. The first handler
    // writes "clock" into the trace, and the second counts sample blocks.
    Fixture() {
        decoder.Options().spdu = true;
        decoder.Options().mpdu = true;
        fanOut.SetRecordPort(&trace);
        fanOut.SetHandlers({[this] { trace.events.emplace_back("clock"); }, [this](const modem::SampleBlock&) { ++blocks; }});
    }
};

TEST(FanOut, EachBurstGoesOutInOrderAndAValidSquitterRestartsTheClock) {
    pdu::Bytes broken = pdu::BuildSquitter({});
    // Flipping one bit of byte 64 makes the squitter fail its CRC. It is still recorded and
    // printed, but it does not restart the clock.
    broken[64] ^= 1;
    pdu::AcarsFields a;
    a.registration = ".N123AB";
    a.label = "H1";
    a.text = "WX";
    const pdu::Bytes lpdu = pdu::BuildLpdu(0x0D, pdu::BuildAcarsHfnpdu(a, false));
    // One uplink MPDU carrying the same ACARS LPDU twice, which yields two identical messages and
    // three records for the burst.
    const pdu::Bytes acars = pdu::BuildUplinkMpdu(7, 1, {{0x2A, 2, {lpdu, lpdu}}});
    const std::string message =
        " ACARS mode: 2  Aircraft reg: .N123AB\nMessage label: H1  Block id: 0  [Uplink]\n"
        "Message content:-\nWX\n" +
        std::string(58, '-') + "[04/05/2024 20:10]\n";
    struct Case {
        const char* name;
        pdu::Bytes bytes;
        bool airmasterLogs;
        bool clockSet;
        std::vector<std::string> events;
    };
    // The order per burst is: each ACARS message's feed line, followed by its Airmaster log line
    // when that option is on; then the burst's records; then the text. Only a squitter that passes
    // its CRC adds the clock handler last. DispatchFrame returns whether the clock was set.
    const std::vector<Case> cases = {
        {"valid squitter", pdu::BuildSquitter({}), false, true, {"records 1", "text", "clock"}},
        {"squitter failing its CRC", broken, false, false, {"records 1", "text"}},
        {"downlink MPDU", pdu::BuildDownlinkMpdu({}, {}), false, false, {"records 1", "text"}},
        {"two ACARS messages", acars, false, false, {"feed " + message, "feed " + message, "records 3", "text"}},
        {"two ACARS messages with the Airmaster log",
         acars,
         true,
         false,
         {"feed " + message, "Airmaster log " + message, "feed " + message, "Airmaster log " + message, "records 3", "text"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh fixture per case, so no trace events or decoder options carry over from the
        // previous row.
        Fixture f;
        f.decoder.Options().airmasterLogs = c.airmasterLogs;
        EXPECT_EQ(f.fanOut.DispatchFrame(c.bytes), c.clockSet);
        EXPECT_EQ(f.trace.events, c.events);
    }
}

TEST(FanOut, TheModemsOwnOutputsReachTheWindowAndTheDecoderGetsThePreambleAndSlot) {
    Fixture f;
    modem::ExactReceiver receiver(f.fanOut);
    const modem::SampleBlock silence{};
    // Silence from a real receiver reaches the block handler once per block and leaves the
    // decoder's window text empty.
    for (int i = 0; i < 40; ++i) receiver.ProcessBlock(silence);
    EXPECT_EQ(f.blocks, 40);
    EXPECT_EQ(f.decoder.WindowText(), "");

    f.trace.events.clear();
    // Preamble and slot both reach the decoder's records. In the trace only the two status lines
    // appear; SetBurstSlot adds no event.
    f.fanOut.ReportPreamble(modem::MakePreambleReport(4, 0, 0.0f, 100));
    f.fanOut.SetBurstSlot(3);
    f.fanOut.ShowListening();
    EXPECT_EQ(f.trace.events, (std::vector<std::string>{
                                  "status Preamble 600  bps 1.8 sec Interleaver FREQ ERR -50.000000 Hz Errors 27",
                                  "status Listening",
                              }));
    EXPECT_EQ(f.decoder.Records().preamble.mode, 4);
    EXPECT_EQ(f.decoder.Records().slot, 3);
}

}  // namespace
}  // namespace kavrik::program
