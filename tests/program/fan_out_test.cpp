// The program's fan-out between the receiver and the decoder: what reaches the decoder, and the
// order in which each burst goes out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "modem/receiver.h"
#include "pdu_builders.h"
#include "protocol/decoder.h"
#include "ui/program/fan_out.h"

namespace kavrik::program {
namespace {

// Every output of the fan-out, in one trace, so that their order shows.
struct Trace : protocol::NullWindowPort, protocol::RecordPort {
    void SetStatusLine(std::string_view text) override { events.push_back("status " + std::string(text)); }
    void FrameFlushed(std::string_view) override { events.emplace_back("text"); }
    void PublishBurst(const protocol::BurstRecords& records) override {
        events.push_back("records " + std::to_string(records.units.size()));
    }
    std::vector<std::string> events;
};

struct Fixture {
    Trace trace;
    protocol::NullLogPort log;
    protocol::NullFeedPort feed;
    protocol::Decoder decoder{trace, log, feed};
    FanOut fanOut{decoder, trace};
    int blocks = 0;

    Fixture() {
        decoder.Options().spdu = true;
        decoder.Options().mpdu = true;
        fanOut.SetRecordPort(&trace);
        fanOut.SetHandlers({[this] { trace.events.emplace_back("clock"); }, [this](const modem::SampleBlock&) { ++blocks; }});
    }
};

TEST(FanOut, EachBurstsRecordsGoOutBeforeItsTextAndAValidSquitterRestartsTheClock) {
    pdu::Bytes broken = pdu::BuildSquitter({});
    broken[64] ^= 1;
    struct Case {
        const char* name;
        pdu::Bytes bytes;
        bool clockSet;
        std::vector<std::string> events;
    };
    const std::vector<Case> cases = {
        {"valid squitter", pdu::BuildSquitter({}), true, {"records 1", "text", "clock"}},
        {"squitter failing its CRC", broken, false, {"records 1", "text"}},
        {"downlink MPDU", pdu::BuildDownlinkMpdu({}, {}), false, {"records 1", "text"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        EXPECT_EQ(f.fanOut.DispatchFrame(c.bytes), c.clockSet);
        EXPECT_EQ(f.trace.events, c.events);
        EXPECT_EQ(f.decoder.Records().bytes, c.bytes);
    }
}

TEST(FanOut, TheModemsOwnOutputsReachTheWindowAndTheDecoderGetsThePreambleAndSlot) {
    Fixture f;
    modem::Receiver receiver(f.fanOut);
    const modem::SampleBlock silence{};
    for (int i = 0; i < 40; ++i) receiver.ProcessBlock(silence);
    EXPECT_EQ(f.blocks, 40);
    EXPECT_EQ(f.decoder.WindowText(), "");

    f.trace.events.clear();
    f.fanOut.ReportPreamble(4, 0, 0.0f, 100);
    f.fanOut.SetBurstSlot(3);
    f.fanOut.ShowListening();
    EXPECT_EQ(f.trace.events, (std::vector<std::string>{
                                  "status Preamble 600  bps 1.8 sec Interleaver FREQ ERR -50.000000 Hz Errors 27",
                                  "status Listening",
                              }));
    EXPECT_EQ(f.decoder.Records().mode, 4);
    EXPECT_EQ(f.decoder.Records().slot, 3);
}

}  // namespace
}  // namespace kavrik::program
