// The decoder as the modem's hand-over drives it, and its state shared with the window thread.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "pdu_builders.h"
#include "protocol/decoder.h"
#include "protocol/text_format.h"
#include "recording_ports.h"
#include "ui/squitters/squitters_panes.h"

namespace kavrik::protocol {
namespace {

using test::DecoderFixture;

TEST(Decoder, PreambleReportReachesStatusLineAndText) {
    DecoderFixture f;
    f.decoder.Options().pream = true;
    // Before any acquisition the preamble line is empty.
    EXPECT_EQ(f.Burst(pdu::BuildDownlinkMpdu({}, {})), "\r\n");
    // Reporting a preamble sets the status line at once, and each later burst's text begins with
    // that same line.
    f.decoder.ReportPreamble(modem::MakePreambleReport(4, 0, 0.0f, 100));
    EXPECT_EQ(f.window.statusLine, "Preamble 600  bps 1.8 sec Interleaver FREQ ERR -50.000000 Hz Errors 27");
    EXPECT_EQ(f.Burst(pdu::BuildDownlinkMpdu({}, {})), f.window.statusLine + "\r\n");
}

TEST(Decoder, DecodersShareNothing) {
    DecoderFixture a;
    DecoderFixture b;
    pdu::SquitterFields fields;
    fields.frameIndex = 100;
    a.decoder.DispatchFrame(pdu::BuildSquitter(fields));
    a.decoder.Options().spdu = true;
    // A squitter with frame index 100 sets a's clock to 3200 s (100 × 32), while b's clock and
    // options stay untouched.
    EXPECT_EQ(a.decoder.SquitterClockSeconds(), 3200);
    EXPECT_EQ(b.decoder.SquitterClockSeconds(), 0);
    EXPECT_FALSE(b.decoder.Options().spdu);
}

// With every option off nothing is printed, so nothing is flushed. With HEX on, the single flush
// carries the dump and leaves the frame text empty.
TEST(Decoder, EachBurstEndsInOneFlushWithItsHexDumpLast) {
    DecoderFixture f;
    const pdu::Bytes burst = pdu::BuildDownlinkMpdu({}, {});
    f.decoder.DispatchFrame(burst);
    EXPECT_TRUE(f.window.flushed.empty()) << "a burst that prints nothing flushes nothing";
    f.decoder.Options().hex = true;
    f.decoder.DispatchFrame(burst);
    ASSERT_EQ(f.window.flushed.size(), 1u);
    EXPECT_EQ(f.window.flushed[0], FormatHexDump(burst));
    EXPECT_EQ(f.decoder.FrameText(), "");
}

// The window thread's operations against a capture thread that keeps decoding; run under the
// sanitizers in CI.
TEST(Decoder, WindowThreadOperationsRunAlongsideDecoding) {
    DecoderFixture f;
    f.decoder.Options().spdu = true;
    f.decoder.Options().lpdu = true;
    std::atomic<bool> done{false};
    std::thread window([&] {
        ui::SquittersWindowState state;
        while (!done) {
            f.decoder.AgeAircraft();
            f.decoder.ShowAircraftDetails(0);
            f.decoder.DeleteAircraftAt(1);
            f.decoder.TickSquitterClock();
            ui::UpdateSquittersWindow(SquitterRecord{}, true, state, f.decoder.Lookups());
            if (f.decoder.WindowText().size() > 50000) f.decoder.ClearWindowText();
        }
    });
    for (int i = 0; i < 300; ++i) {
        // Aids cycle through 1 to 50 while flight ids cycle through F0 to F69, so an aid keeps
        // coming back under a different flight id.
        f.decoder.Aircraft().RecordPerformance({1, 0, static_cast<std::uint8_t>(1 + i % 50), 0},
                                               {Format("F%d", i % 70), 1, 2, 3});
        // Each round also decodes a squitter and a downlink carrying a logon confirm, which change
        // the clock and the aircraft table that the window thread reads.
        f.Burst(pdu::BuildSquitter({}));
        f.Burst(pdu::BuildDownlinkMpdu({0, 0, 1}, {pdu::BuildLogonConfirm(0x9F, 7, 2, 0, 0, 0)}));
    }
    done = true;
    window.join();
    // The window text stays bounded by the older text kept plus at most one frame's capacity.
    EXPECT_LE(f.decoder.WindowText().size(), OutputSink::kOlderWindowTextKept + OutputSink::kFrameTextCapacity);
}

}  // namespace
}  // namespace kavrik::protocol
