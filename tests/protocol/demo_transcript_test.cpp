// The synthesizer's traffic mode through the receive chain and the decoder. (The bundled demo
// recording and its transcript are checked through the kavrik program, in tests/program.)
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "modem/exact_receiver.h"
#include "modem/sample_block.h"
#include "protocol/decoder.h"
#include "tools/synth/pcm.h"
#include "tools/synth/traffic.h"
#include "ui/program/fan_out.h"

namespace kavrik::protocol {
namespace {

// Collects the flushed text with each CR LF pair reduced to a lone LF; a CR standing alone is
// kept.
class FlushedText : public NullWindowPort {
public:
    void FrameFlushed(std::string_view text) override {
        for (std::size_t i = 0; i < text.size(); ++i)
            if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) transcript += text[i];
    }
    std::string transcript;
};

// Decodes audio with every option on; returns the flushed text.
std::string DecodeAudio(const std::vector<float>& audio) {
    FlushedText window;
    NullLogPort log;
    NullFeedPort feed;
    // A fixed clock keeps the decoded text the same whenever the test runs.
    const FixedWallClock clock{{2024, 5, 5, 13, 0, 0}, {2024, 5, 5, 12, 0, 0}};
    Decoder decoder(window, log, feed, clock);
    auto& o = decoder.Options();
    o.spdu = o.pream = o.mpdu = o.lpdu = o.hfnpdu = o.bdu = o.verb = true;
    // FanOut hands the receiver's events to the decoder and the ports.
    program::FanOut events(decoder, window, log, feed);
    auto receiver = std::make_unique<modem::ExactReceiver>(events);
    const std::vector<std::int16_t> pcm = synth::ToPcm16(audio);  // as the WAV file stores it
    modem::SampleBlock block;
    // Only whole blocks are fed; trailing samples short of kBlockSamples are dropped.
    for (std::size_t i = 0; i + modem::kBlockSamples <= pcm.size(); i += modem::kBlockSamples) {
        modem::ConvertBlock(std::span<const std::int16_t, modem::kBlockSamples>(pcm.data() + i, modem::kBlockSamples), block);
        receiver->ProcessBlock(block);
    }
    return window.transcript;
}

// The search restarts one past each hit, so overlapping matches count too.
int Count(const std::string& text, const std::string& what) {
    int n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// With one frame, the same seed gives the same bursts, seed 4 differs, and the audio holds
// lastFrameSeconds × 7200 samples.
TEST(TrafficMode, SeedDecidesTheSessionAndCleanTrafficDecodesWhole) {
    synth::TrafficOptions options;
    options.frames = 1;
    const auto plan = synth::PlanTraffic(options, 3);
    ASSERT_EQ(plan.size(), 1u);
    EXPECT_EQ(plan[0].bursts.size(), synth::PlanTraffic(options, 3)[0].bursts.size());
    EXPECT_EQ(plan[0].bursts[5].bytes, synth::PlanTraffic(options, 3)[0].bursts[5].bytes);
    EXPECT_NE(plan[0].bursts[5].bytes, synth::PlanTraffic(options, 4)[0].bursts[5].bytes);
    const synth::TrafficAudio traffic = synth::RenderTraffic(plan, 3);
    EXPECT_EQ(traffic.audio.size(), static_cast<std::size_t>(options.lastFrameSeconds * 7200));
    EXPECT_EQ(traffic.summary.size(), plan[0].bursts.size());
    const std::string text = DecodeAudio(traffic.audio);
    // Every planned burst is acquired once, and clean audio fails no CRC.
    EXPECT_EQ(Count(text, "Preamble "), static_cast<int>(plan[0].bursts.size()));
    EXPECT_EQ(Count(text, "CRC FAIL"), 0) << text;
    EXPECT_EQ(Count(text, "[SYSTEM TABLE]"), 3);  // two packets and the completed table
    EXPECT_EQ(Count(text, "[HFNPDU PERFORMANCE]"), 1);
    EXPECT_EQ(Count(text, "[HFNPDU ACARS FM AIR BA0117 TO GND]"), 1);
}

}  // namespace
}  // namespace kavrik::protocol
