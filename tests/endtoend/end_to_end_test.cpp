#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <set>
#include <vector>

#include "modem/exact_receiver.h"
#include "modem/sequences.h"
#include "preamble_fixture.h"
#include "protocol/crc.h"
#include "recording_events.h"
#include "tools/synth/burst_encoder.h"
#include "tools/synth/modulator.h"
#include "tools/synth/pcm.h"
#include "tools/synth/pulse_shaper.h"
#include "tools/synth/session.h"

namespace kavrik::modem {
namespace {

using testing::RecordingEvents;

// Random payload for a mode, its last byte zero so that the code ends in state 0.
std::vector<std::uint8_t> RandomPayload(int mode, std::mt19937& rng) {
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(kBurstModes[static_cast<std::size_t>(mode)].bytes));
    for (auto& b : bytes) b = static_cast<std::uint8_t>(rng());
    bytes.back() = 0;
    return bytes;
}

// Feeds audio through 16-bit PCM, block by block, as a recording would arrive.
struct ReceiverRun {
    RecordingEvents events;
    std::unique_ptr<ExactReceiver> receiver = std::make_unique<ExactReceiver>(events);

    void Feed(const std::vector<float>& audio) {
        const auto pcm = synth::ToPcm16(audio);
        SampleBlock block;
        for (std::size_t at = 0; at + kBlockSamples <= pcm.size(); at += kBlockSamples) {
            ConvertBlock(std::span<const std::int16_t, kBlockSamples>(pcm.data() + at, kBlockSamples), block);
            receiver->ProcessBlock(block);
        }
    }
};

std::vector<float> Synthesize(const std::vector<synth::BurstRequest>& bursts, std::optional<double> snrDb, std::uint64_t seed,
                              std::optional<synth::WattersonProfile> fading = std::nullopt) {
    synth::ChannelOptions channel;
    channel.snrDb = snrDb;
    channel.fading = fading;
    return synth::SynthesizeBursts(bursts, channel, seed);
}

TEST(EndToEnd, EveryModeAndOffsetDecodesExactly) {
    std::mt19937 rng(2024);
    std::set<int> channelsUsed;
    const double offsets[] = {-40.0, -10.0, 0.0, 25.0, 45.0};
    for (int mode = 0; mode < kModeCount; ++mode) {
        for (double offset : offsets) {
            SCOPED_TRACE(::testing::Message() << "mode " << mode << " offset " << offset);
            const auto bytes = RandomPayload(mode, rng);
            ReceiverRun run;
            run.Feed(Synthesize({{mode, bytes, offset, 0.4}}, 20.0, rng()));
            ASSERT_EQ(run.events.preambles.size(), 1u);
            const auto& p = run.events.preambles[0];
            EXPECT_EQ(p.mode, mode);
            EXPECT_NEAR(p.frequencyErrorHz, offset, 1.0);
            channelsUsed.insert(p.channel);
            ASSERT_EQ(run.events.frames.size(), 1u);
            EXPECT_EQ(run.events.frames[0], bytes);
            // The burst lasts exactly its interleaver block after the acquisition block.
            EXPECT_EQ(run.events.frameBlocks[0] - p.block, kBurstModes[static_cast<std::size_t>(mode)].frames);
            EXPECT_EQ(run.events.listening, 1);
        }
    }
    EXPECT_EQ(channelsUsed, (std::set<int>{0, 1, 2}));
}

// A burst laid into the history of channel 1 without any smearing between symbols (one symbol
// on every second sample, weak noise between): read one sample pair off its place, the mode,
// the training or the frames would no longer match, which a smeared signal through the front
// end hides. The preamble starts at the first and at the last position a scan can report.
TEST(EndToEnd, BurstIsReadAtItsPlaceInTheHistory) {
    std::mt19937 rng(404);
    for (int mode = 0; mode < kModeCount; ++mode) {
        for (int p : {0, 89}) {
            SCOPED_TRACE(::testing::Message() << "mode " << mode << " preamble at " << p);
            const auto bytes = RandomPayload(mode, rng);
            const auto symbols = synth::BurstSymbols(mode, bytes);
            const int lead = p - kHistoryLength + 90 * 20;  // the preamble reaches p after 20 pushes
            const auto stream = testing::SymbolStream(symbols, lead, lead + 2 * static_cast<int>(symbols.size()) + 2000, 0.0,
                                                      10.0f, static_cast<unsigned>(rng()));
            RecordingEvents events;
            auto receiver = std::make_unique<ExactReceiver>(events);
            FrontEndChannel& channel = receiver->MutableChannel(1);
            const PreambleCandidate found = testing::StreamAndScan(channel, stream, lead, p);
            std::size_t next = 90 * 20;
            ASSERT_EQ(found.position, p);
            const auto before = channel.history;

            ASSERT_EQ(receiver->TryAcquire(1, p, found.quality), 127);
            ASSERT_EQ(events.preambles.size(), 1u);
            EXPECT_EQ(events.preambles[0].mode, mode);
            // The offset is measured on the nine probes, 792 samples after the preamble start.
            EXPECT_EQ(events.preambles[0].frequencyErrorHz, FrequencyErrorHz(FrequencyEstimate(before.data(), p + 792), 1));
            // The first frame starts 1062 samples after the preamble; the next block moves it
            // 90 samples down.
            EXPECT_EQ(channel.dataPosition, p + 972);

            // Trained on the symbols at their places, the equaliser passes the symbol's own
            // sample (tap 0) and gives next to no weight to the other symbols it sees: those on
            // the even feed-forward taps and the past symbols on the feedback taps. (The odd
            // taps see only the weak noise between symbols.)
            const auto expectCleanTaps = [&](const char* when) {
                const auto& w = receiver->EqualiserState().weights;
                EXPECT_NEAR(w[0].re, 0.1f, 0.002f) << when;
                EXPECT_NEAR(w[0].im, 0.0f, 0.01f) << when;
                float largestOther = 0.0f;
                for (std::size_t k = 2; k < w.size(); k += k < kFeedForwardTaps ? 2 : 1)
                    largestOther = std::max(largestOther, std::sqrt(Norm(w[k])));
                EXPECT_LT(largestOther, 0.01f) << when;
            };
            expectCleanTaps("after acquisition");

            receiver->StartBurst();
            const int frames = kBurstModes[static_cast<std::size_t>(mode)].frames;
            for (int f = 1; f <= frames; ++f) {
                testing::PushHistory(channel, stream, next);
                const int remaining = receiver->DecodeDataFrame(1);
                if (f < frames) {
                    ASSERT_GT(remaining, 0) << "frame " << f;
                } else {
                    EXPECT_EQ(remaining, 0);
                }
                if (f == 1) expectCleanTaps("after the first frame");
            }
            expectCleanTaps("after the last frame");
            receiver->FinishBurst();
            ASSERT_EQ(events.frames.size(), 1u);
            EXPECT_EQ(events.frames[0], bytes);
        }
    }
}

// At acquisition the chosen channel's whole history is replaced by its corrected copy, the
// derotator's phase running on from where earlier attempts left it. While decoding, each block
// shifts that history by 90 (its older samples stay as they were corrected) and corrects only
// the 90 new samples, the phase running on. A mirror of the three front ends, fed the same
// blocks, gives the uncorrected samples. The correlation histories do not move meanwhile.
TEST(EndToEnd, AcquisitionCorrectsTheWholeHistoryDecodingOnlyTheNewestSamples) {
    std::mt19937 rng(8);
    const auto pcm = synth::ToPcm16(Synthesize({{4, RandomPayload(4, rng), 25.0, 0.4}}, 20.0, 6));
    RecordingEvents events;
    auto receiver = std::make_unique<ExactReceiver>(events);
    // Derotator phases as earlier failed attempts may have left them.
    for (int c = 0; c < kChannelCount; ++c) receiver->MutableChannel(c).derotPhase = 1.0f + static_cast<float>(c);
    auto mirror = std::make_unique<std::array<FrontEndChannel, kChannelCount>>();
    FrontEndReset(*mirror);
    auto before = std::make_unique<std::array<FrontEndChannel, kChannelCount>>();
    int acquisitions = 0;
    int checked = 0;
    SampleBlock block;
    for (std::size_t at = 0; at + kBlockSamples <= pcm.size() && checked < 5; at += kBlockSamples) {
        ConvertBlock(std::span<const std::int16_t, kBlockSamples>(pcm.data() + at, kBlockSamples), block);
        const bool decoding = receiver->State().receiverState == Decoding;
        for (int c = 0; c < kChannelCount; ++c) (*before)[static_cast<std::size_t>(c)] = receiver->Channel(c);
        receiver->ProcessBlock(block);
        for (auto& c : *mirror) FrontEndProcess(c, block);
        const int active = receiver->State().activeChannel;
        const FrontEndChannel& channel = receiver->Channel(active);
        FrontEndChannel expected = (*before)[static_cast<std::size_t>(active)];  // its derotator before the block
        const FrontEndChannel& raw = (*mirror)[static_cast<std::size_t>(active)];
        if (!decoding) {
            if (receiver->State().receiverState != Decoding) {
                // Failed or skipped attempts leave the histories as the front ends made them.
                for (int c = 0; c < kChannelCount; ++c)
                    ASSERT_EQ(receiver->Channel(c).history, (*mirror)[static_cast<std::size_t>(c)].history) << "channel " << c;
                continue;
            }
            ++acquisitions;
            ASSERT_EQ(events.preambles.size(), 1u);
            // The derotator takes off the offset the report gave in hertz.
            EXPECT_EQ(FrequencyErrorHz(-channel.derotIncrement, active), events.preambles[0].frequencyErrorHz);
            SetDerotIncrement(expected, channel.derotIncrement);
            Derotate(expected, raw.history.data(), expected.history.data(), kHistoryLength);
            EXPECT_EQ(channel.history, expected.history);
            EXPECT_EQ(channel.derotPhase, expected.derotPhase);
            continue;
        }
        ++checked;
        Derotate(expected, raw.history.data() + kHistoryNewest, expected.history.data() + kHistoryNewest,
                 kSamplesPerBlockDecimated);
        const auto& previous = (*before)[static_cast<std::size_t>(active)].history;
        for (int n = 0; n < kHistoryNewest; ++n)
            ASSERT_EQ(channel.history[static_cast<std::size_t>(n)], previous[static_cast<std::size_t>(n + 90)]) << n;
        for (int n = kHistoryNewest; n < kHistoryLength; ++n)
            ASSERT_EQ(channel.history[static_cast<std::size_t>(n)], expected.history[static_cast<std::size_t>(n)]) << n;
        EXPECT_EQ(channel.derotPhase, expected.derotPhase);
        EXPECT_NE(channel.derotIncrement, 0.0f);
        for (int c = 0; c < kChannelCount; ++c)
            EXPECT_EQ(receiver->Channel(c).corrHistory, (*before)[static_cast<std::size_t>(c)].corrHistory) << "channel " << c;
    }
    EXPECT_EQ(acquisitions, 1);
    EXPECT_EQ(checked, 5);
}

// Clean audio of one burst whose second copy of A has `flips` of its symbols inverted, spread
// over the sequence: a receiver trained on the first copy disagrees on exactly those.
std::vector<float> BurstWithInvertedSymbols(int mode, const std::vector<std::uint8_t>& bytes, int flips) {
    auto symbols = synth::BurstSymbols(mode, bytes);
    for (int i = 0; i < flips; ++i) {
        Cf& z = symbols[static_cast<std::size_t>(kSequenceLength + 4 + i * 3)];
        z = -1.0f * z;
    }
    const auto shaped = synth::PulseShaper().Shape(symbols);
    std::vector<Cf> timeline(7200 / 2 + shaped.size() + 7200 / 4);
    std::copy(shaped.begin(), shaped.end(), timeline.begin() + 7200 / 2);
    auto audio = synth::Upconvert(timeline);
    float peak = 0.0f;
    for (float x : audio) peak = std::max(peak, std::abs(x));
    for (float& x : audio) x *= 0.5f / peak;
    return audio;
}

TEST(EndToEnd, AcquisitionNeedsOneHundredAgreements) {
    std::mt19937 rng(77);
    for (int flips : {26, 27, 28, 35}) {
        SCOPED_TRACE(::testing::Message() << flips << " symbols of the second A inverted");
        const auto bytes = RandomPayload(4, rng);
        ReceiverRun run;
        run.Feed(BurstWithInvertedSymbols(4, bytes, flips));
        if (127 - flips >= 100) {
            ASSERT_EQ(run.events.preambles.size(), 1u);
            EXPECT_EQ(run.events.preambles[0].errors, flips);
            ASSERT_EQ(run.events.frames.size(), 1u);
            EXPECT_EQ(run.events.frames[0], bytes);
        } else {
            EXPECT_TRUE(run.events.preambles.empty());
            EXPECT_TRUE(run.events.burstSlots.empty());
            EXPECT_TRUE(run.events.frames.empty());
            EXPECT_EQ(run.receiver->State().receiverState, Searching);
        }
    }
}

TEST(EndToEnd, DigitalSilenceThenABurst) {
    std::mt19937 rng(5);
    const auto bytes = RandomPayload(2, rng);
    auto audio = Synthesize({{2, bytes, 10.0, 0.3}}, 25.0, 77);
    audio.insert(audio.begin(), 7200 * 60, 0.0f);  // a minute of exact zeros
    ReceiverRun run;
    run.Feed(audio);
    for (int c = 0; c < kChannelCount; ++c) {
        const FrontEndChannel& ch = run.receiver->Channel(c);
        ASSERT_TRUE(std::isfinite(ch.levelPower));
        for (const Cf& z : ch.history) ASSERT_TRUE(std::isfinite(z.re) && std::isfinite(z.im));
        for (float v : ch.corrHistory) ASSERT_TRUE(std::isfinite(v));
    }
    ASSERT_EQ(run.events.frames.size(), 1u);
    EXPECT_EQ(run.events.frames[0], bytes);
}

TEST(EndToEnd, BurstsInARowAndTheSlotClock) {
    std::mt19937 rng(9);
    // Three bursts: the first begins in the last slot of the 32-second frame.
    const std::vector<synth::BurstRequest> bursts = {
        {6, RandomPayload(6, rng), 0.0, 29.6}, {1, RandomPayload(1, rng), -20.0, 1.0}, {4, RandomPayload(4, rng), 30.0, 0.5}};
    ReceiverRun run;
    run.Feed(Synthesize(bursts, 18.0, 3));
    ASSERT_EQ(run.events.frames.size(), 3u);
    for (std::size_t i = 0; i < bursts.size(); ++i) EXPECT_EQ(run.events.frames[i], bursts[i].bytes) << i;
    ASSERT_EQ(run.events.burstSlots.size(), 3u);
    EXPECT_EQ(run.events.burstSlots[0], 13);
    // No squitter was reported, so the clock kept running across the bursts.
    const float expected = std::fmod(static_cast<float>(run.events.blocks) * 0.025f, 32.0f);
    EXPECT_NEAR(run.receiver->Clock().Time(), expected, 0.01f);

    // A squitter restarts the clock at the end of its burst.
    ReceiverRun squitter;
    squitter.events.squitterAnswer = true;
    squitter.Feed(Synthesize({{6, RandomPayload(6, rng), 0.0, 3.0}}, 20.0, 4));
    ASSERT_EQ(squitter.events.frames.size(), 1u);
    const long after = squitter.events.blocks - squitter.events.frameBlocks[0] - 1;
    EXPECT_NEAR(squitter.receiver->Clock().Time(), static_cast<float>(after) * 0.025f, 0.001f);
}

// The burst slot is read from the clock as it stood before the acquisition block's own 25 ms
// step: a burst acquired in the block that carries the clock from 2.45 s to 2.475 s, across the
// first slot boundary (2.461538 s), began in slot 1.
TEST(EndToEnd, BurstSlotIsReadBeforeTheClockSteps) {
    std::mt19937 rng(15);
    const auto audio = Synthesize({{4, RandomPayload(4, rng), 0.0, 0.4}}, 20.0, 16);
    ReceiverRun probe;
    probe.Feed(audio);
    ASSERT_EQ(probe.events.preambles.size(), 1u);
    const long acquiredAt = probe.events.preambles[0].block;
    constexpr long kBoundaryBlock = 98;  // 98 x 0.025 = 2.45 s before it, 2.475 s after it
    ASSERT_LT(acquiredAt, kBoundaryBlock);

    auto later = audio;
    later.insert(later.begin(), static_cast<std::size_t>((kBoundaryBlock - acquiredAt) * kBlockSamples), 0.0f);
    ReceiverRun run;
    run.Feed(later);
    ASSERT_EQ(run.events.preambles.size(), 1u);
    ASSERT_EQ(run.events.preambles[0].block, kBoundaryBlock);
    EXPECT_EQ(run.events.burstSlots, std::vector<int>{1});
}

TEST(EndToEnd, FadingChannelBurstDecodes) {
    std::mt19937 rng(12);
    const auto bytes = RandomPayload(4, rng);
    ReceiverRun run;
    run.Feed(Synthesize({{4, bytes, 5.0, 0.5}}, 25.0, 21, synth::WattersonProfile{0.0005, 0.1}));
    ASSERT_EQ(run.events.frames.size(), 1u);
    EXPECT_EQ(run.events.frames[0], bytes);
}

// A squitter's 64 bytes against the two that follow, as the protocol checks them.
bool SquitterCrcValid(const std::vector<std::uint8_t>& b) { return protocol::CheckFrameCrc(b, 64); }

TEST(EndToEnd, TenMinutesOfNoiseHandOverNothingValid) {
    std::mt19937 rng(31);
    std::normal_distribution<float> noise(0.0f, 0.1f);
    ReceiverRun run;
    SampleBlock block;
    for (int i = 0; i < 10 * 60 * 40; ++i) {
        for (auto& x : block) x = noise(rng);
        run.receiver->ProcessBlock(block);
    }
    RecordProperty("acquisitions", static_cast<int>(run.events.preambles.size()));
    std::printf("noise: %zu acquisitions in 10 minutes\n", run.events.preambles.size());
    EXPECT_LE(run.events.preambles.size(), 2u);
    for (const auto& frame : run.events.frames) EXPECT_FALSE(SquitterCrcValid(frame));
}

}  // namespace
}  // namespace kavrik::modem
