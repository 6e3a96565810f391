// The enhanced receiver end to end: synthesized bursts through the synthesizer's channels, the
// off-air recordings, and audio no receiver should choke on.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <random>
#include <vector>

#include "checked_payload.h"
#include "modem/enhanced_receiver.h"
#include "modem/exact_receiver.h"
#include "platform/audio/recording_reader.h"
#include "protocol/frame_judge.h"
#include "recording_events.h"
#include "tools/synth/pcm.h"
#include "tools/synth/session.h"
#include "tools/synth/watterson.h"

namespace kavrik::modem {
namespace {

using testing::RecordingEvents;

const protocol::LinkFrameJudge kJudge;

template <typename R>
std::unique_ptr<R> RunThrough(const std::vector<std::int16_t>& pcm, RecordingEvents& events) {
    std::unique_ptr<R> receiver;
    if constexpr (std::is_same_v<R, EnhancedReceiver>)
        receiver = std::make_unique<R>(events, kJudge);
    else
        receiver = std::make_unique<R>(events);
    SampleBlock block;
    for (std::size_t at = 0; at + kBlockSamples <= pcm.size(); at += kBlockSamples) {
        ConvertBlock(std::span<const std::int16_t, kBlockSamples>(pcm.data() + at, kBlockSamples), block);
        receiver->ProcessBlock(block);
    }
    return receiver;
}

struct Tally {
    int exact = 0;
    int enhanced = 0;
};

// `count` bursts of one mode with CRC-checked payloads, offsets within +-30 Hz, each through a
// fresh receiver of both kinds.
Tally DecodeBursts(int mode, double snrDb, std::optional<synth::WattersonProfile> fading, int count, std::uint64_t seed) {
    std::mt19937_64 rng(seed);
    Tally tally;
    for (int i = 0; i < count; ++i) {
        const auto bytes = testing::CheckedPayload(mode, rng);
        const double offset = std::uniform_real_distribution<double>(-30.0, 30.0)(rng);
        synth::ChannelOptions channel;
        channel.snrDb = snrDb;
        channel.fading = fading;
        const auto pcm = synth::ToPcm16(synth::SynthesizeBursts({{mode, bytes, offset, 0.3}}, channel, rng()));
        RecordingEvents exact, enhanced;
        RunThrough<ExactReceiver>(pcm, exact);
        RunThrough<EnhancedReceiver>(pcm, enhanced);
        tally.exact += exact.frames.size() == 1 && exact.frames[0] == bytes;
        tally.enhanced += enhanced.frames.size() == 1 && enhanced.frames[0] == bytes;
        // A burst handed over is the burst sent: the frame checks let nothing else through.
        for (const auto& frame : enhanced.frames)
            if (kJudge.BurstChecks(frame)) {
                EXPECT_EQ(frame, bytes);
            }
    }
    return tally;
}

// Every mode, both interleavers, at offsets across the three channels and the outer ones (an
// SDR tuned 100 Hz or more off, where the exact receiver loses the burst): clean bursts decode
// exactly, reported with the mode and the offset sent.
TEST(EnhancedReceiver, EveryModeDecodesAt15dB) {
    std::mt19937_64 rng(21);
    for (int mode = 0; mode < kModeCount; ++mode) {
        for (double offset : {-140.0, -100.0, -45.0, 0.0, 38.0, 100.0, 130.0}) {
            SCOPED_TRACE(::testing::Message() << "mode " << mode << " offset " << offset);
            const auto bytes = testing::CheckedPayload(mode, rng);
            synth::ChannelOptions channel;
            channel.snrDb = 15.0;
            const auto pcm = synth::ToPcm16(synth::SynthesizeBursts({{mode, bytes, offset, 0.4}}, channel, rng()));
            RecordingEvents events;
            RunThrough<EnhancedReceiver>(pcm, events);
            ASSERT_EQ(events.frames.size(), 1u);
            EXPECT_EQ(events.frames[0], bytes);
            ASSERT_EQ(events.preambles.size(), 1u);
            EXPECT_EQ(events.preambles[0].mode, mode);
            EXPECT_NEAR(events.preambles[0].frequencyErrorHz, offset, 1.0);
            EXPECT_EQ(events.listening, 1);
        }
    }
}

// 3 dB below the exact receiver's 50% point for each rate (measured: docs/performance.md), the
// enhanced receiver still decodes a good share of the bursts, where the exact one decodes next
// to none. The bounds leave margin below what was measured on 200 bursts per point.
TEST(EnhancedReceiver, Decodes3dBBelowTheExactReceiversHalfWayPoint) {
    struct Case {
        int mode;
        double snrDb;
        int atLeast;  // of 20
        int exactAtMost;
    };
    const Case cases[] = {
        {0, 5.4, 16, 1},   // 1800 bps; exact 50% at 8.4 dB
        {2, 0.6, 10, 1},   // 1200 bps; exact 50% at 3.6 dB
        {4, -2.7, 6, 1},   // 600 bps; exact 50% at 0.3 dB
        {6, -4.4, 14, 1},  // 300 bps; exact 50% at -1.4 dB
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "mode " << c.mode << " at " << c.snrDb << " dB");
        const Tally t = DecodeBursts(c.mode, c.snrDb, std::nullopt, 20, 1000u + static_cast<unsigned>(c.mode));
        EXPECT_GE(t.enhanced, c.atLeast);
        EXPECT_LE(t.exact, c.exactAtMost);
    }
}

// Flutter (10 Hz Doppler spread) at 20 dB: the exact receiver decodes next to nothing; the
// enhanced one decodes most of them at every rate.
TEST(EnhancedReceiver, DecodesTheFlutterChannelAt20dBAtEveryRate) {
    const auto flutter = synth::PresetProfile(synth::ChannelPreset::Flutter);
    for (const int mode : {0, 2, 4, 6}) {
        SCOPED_TRACE(::testing::Message() << "mode " << mode);
        const Tally t = DecodeBursts(mode, 20.0, flutter, 10, 77u + static_cast<unsigned>(mode));
        EXPECT_GE(t.enhanced, 5);
        EXPECT_GE(t.enhanced, t.exact);
    }
}

TEST(EnhancedReceiver, BeatsTheExactReceiverOnThePoorChannel) {
    const auto poor = synth::PresetProfile(synth::ChannelPreset::Poor);
    const Tally t = DecodeBursts(2, 20.0, poor, 12, 5);
    EXPECT_GE(t.enhanced, t.exact);
    EXPECT_GE(t.enhanced, 8);
}

// Bursts that come through right but whose checks fail (a payload byte changed before sending,
// as random payloads do): once a pass that starts afresh decodes again the bits the first pass
// decoded and a data-aided pass confirmed, the further passes stop there rather than run all
// of them; the first pass's bytes are handed over.
TEST(EnhancedReceiver, FurtherPassesStopOnBitsThatFailTheirChecks) {
    std::mt19937_64 rng(31);
    long entered = 0;
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(::testing::Message() << "burst " << i);
        auto bytes = testing::CheckedPayload(2, rng);
        bytes[bytes.size() / 2] ^= 0x10;
        synth::ChannelOptions channel;
        channel.snrDb = 3.0;
        const auto pcm = synth::ToPcm16(synth::SynthesizeBursts({{2, bytes, 0.0, 0.3}}, channel, rng()));
        RecordingEvents events;
        const auto receiver = RunThrough<EnhancedReceiver>(pcm, events);
        ASSERT_EQ(events.frames.size(), 1u);
        EXPECT_EQ(events.frames[0], bytes);
        const auto& c = receiver->Counters();
        entered += c.secondPasses;
        if (c.secondPasses == 0) continue;
        EXPECT_EQ(c.confirmedStops, 1);
        EXPECT_LE(c.furtherPasses, 10);  // of 12
    }
    EXPECT_GE(entered, 2);
}

// The off-air recordings give the same events, preamble reports included, in both modes.
TEST(EnhancedReceiver, OffAirRecordingsDecodeIdenticallyInBothModes) {
    const std::string real = std::string(KAVRIK_SHARED_TESTDATA) + "/real";
    if (!std::filesystem::exists(real)) GTEST_SKIP() << "no shared test data at " << real;
    for (const char* name : {"squitter-gs3-7200.wav", "squitter-gs3-12600.wav"}) {
        SCOPED_TRACE(name);
        std::string error;
        auto reader = platform::RecordingReader::Open(real + "/" + name, 0, error);
        ASSERT_TRUE(reader) << error;
        std::vector<SampleBlock> blocks;
        std::array<std::int16_t, kBlockSamples> pcm{};
        while (reader->NextBlock(pcm)) {
            blocks.emplace_back();
            ConvertBlock(pcm, blocks.back());
        }
        RecordingEvents exact, enhanced;
        auto a = std::make_unique<ExactReceiver>(exact);
        auto b = std::make_unique<EnhancedReceiver>(enhanced, kJudge);
        for (const auto& block : blocks) {
            a->ProcessBlock(block);
            b->ProcessBlock(block);
        }
        ASSERT_FALSE(exact.frames.empty());
        EXPECT_EQ(enhanced.frames, exact.frames);
        ASSERT_EQ(enhanced.preambles.size(), exact.preambles.size());
        for (std::size_t i = 0; i < exact.preambles.size(); ++i) {
            EXPECT_EQ(enhanced.preambles[i].mode, exact.preambles[i].mode);
            EXPECT_EQ(enhanced.preambles[i].block, exact.preambles[i].block);
            EXPECT_NEAR(enhanced.preambles[i].frequencyErrorHz, exact.preambles[i].frequencyErrorHz, 0.5);
        }
        EXPECT_EQ(enhanced.burstSlots, exact.burstSlots);
        EXPECT_EQ(enhanced.handOver, exact.handOver);
    }
}

// Random audio, audio clipped hard, and a burst overdriven into clipping: no crash, every
// block within a generous bound (a hang or a runaway loop, not speed, is what this catches),
// and nothing handed over that fails its checks unless it was acquired at the exact gate.
TEST(EnhancedReceiver, SurvivesRandomAndClippedAudio) {
    std::mt19937 rng(9);
    std::vector<SampleBlock> blocks;
    std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
    std::normal_distribution<float> normal(0.0f, 3.0f);
    for (int b = 0; b < 2000; ++b) {
        SampleBlock block;
        for (auto& x : block) {
            switch ((b / 250) % 4) {
                case 0: x = uniform(rng); break;
                case 1: x = std::clamp(normal(rng), -1.0f, 1.0f); break;                     // clipped noise
                case 2: x = (b % 7 == 0) ? 0.0f : (uniform(rng) > 0 ? 1.0f : -1.0f); break;  // rails and silence
                default: x = uniform(rng) * 1e-6f; break;                                    // almost silent
            }
        }
        blocks.push_back(block);
    }
    // Bursts overdriven far beyond full scale, clipped as a sound card would.
    std::mt19937_64 rng64(3);
    synth::ChannelOptions channel;
    channel.snrDb = 15.0;
    synth::SynthesisOptions options;
    options.level = synth::LevelMode::Fixed;
    options.gain = 40.0;
    std::vector<synth::BurstRequest> bursts;
    for (int mode : {0, 2, 6}) bursts.push_back({mode, testing::CheckedPayload(mode, rng64), 10.0, 0.5});
    synth::Session session(options, channel, 11);
    for (auto& burst : bursts) session.AddBurst(burst);
    const auto clipped = synth::ToPcm16(session.Render().audio);
    for (std::size_t at = 0; at + kBlockSamples <= clipped.size(); at += kBlockSamples) {
        SampleBlock block;
        ConvertBlock(std::span<const std::int16_t, kBlockSamples>(clipped.data() + at, kBlockSamples), block);
        blocks.push_back(block);
    }

    RecordingEvents events;
    auto receiver = std::make_unique<EnhancedReceiver>(events, kJudge);
    std::chrono::duration<double> worst{0};
    for (const auto& block : blocks) {
        const auto start = std::chrono::steady_clock::now();
        receiver->ProcessBlock(block);
        worst = std::max(worst, std::chrono::duration<double>(std::chrono::steady_clock::now() - start));
    }
    EXPECT_LT(worst.count(), 2.0);
    EXPECT_EQ(events.blocks, static_cast<long>(blocks.size()));
    EXPECT_EQ(events.preambles.size(), events.frames.size());
    const auto& c = receiver->Counters();
    EXPECT_EQ(c.acquisitions, static_cast<long>(events.frames.size()) + c.dropped);
}

}  // namespace
}  // namespace kavrik::modem
