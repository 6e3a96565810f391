/*
 * Drives the exact receiver through its public calls, with a fake that records every event it
 * reports. Silence keeps it searching on channel 0. Channel choice and slot numbering are checked
 * as plain functions and on a running clock. Bursts with no information decode into frames of
 * known size, and the scrambler and soft-bit count advance with each data frame. An off-air
 * squitter recording, when present, must decode into one known frame.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <vector>

#include "modem/exact_receiver.h"
#include "recording_events.h"
#include "wav_blocks.h"

namespace kavrik::modem {
namespace {

using testing::OffAirSquitterPath;
using testing::ReadBlocks;
using testing::RecordingEvents;

TEST(Receiver, SilenceKeepsSearchingOnTheFirstChannel) {
    RecordingEvents events;
    auto receiver = std::make_unique<ExactReceiver>(events);
    SampleBlock silence{};
    // The fake counts PostSpectrumUpdate calls, so 200 means one spectrum update per processed
    // block, with no preamble reported.
    for (int i = 0; i < 200; ++i) receiver->ProcessBlock(silence);
    EXPECT_EQ(receiver->State().receiverState, Searching);
    EXPECT_EQ(receiver->State().activeChannel, 0);
    EXPECT_TRUE(events.preambles.empty());
    EXPECT_EQ(events.blocks, 200);
}

TEST(Receiver, ChannelChoiceNeedsAStrictlyBestQuality) {
    struct Case {
        std::array<float, kChannelCount> quality;
        int previous;
        int chosen;
    };
    // A channel is chosen only when its quality is strictly above both others; any tie for best,
    // all-zero included, keeps the previous channel. {7,6,6} after 2 picks 0, while {7,7,1} after
    // 2 stays on 2 although channel 2 is the worst.
    const Case cases[] = {
        {{0.0f, 0.0f, 0.0f}, 2, 2},                              // silence keeps the last choice
        {{5.0f, 5.0f, 5.0f}, 1, 1}, {{7.0f, 7.0f, 1.0f}, 2, 2},  // two best equal: no choice
        {{1.0f, 7.0f, 7.0f}, 0, 0}, {{7.0f, 1.0f, 7.0f}, 1, 1}, {{7.0f, 6.0f, 6.0f}, 2, 0},
        {{6.0f, 7.0f, 6.0f}, 0, 1}, {{1.0f, 2.0f, 3.0f}, 0, 2}, {{4.0f, 0.0f, 0.0f}, 1, 0},
    };
    for (const Case& t : cases)
        EXPECT_EQ(ChooseActiveChannel(t.quality, t.previous), t.chosen)
            << t.quality[0] << " " << t.quality[1] << " " << t.quality[2] << " after " << t.previous;
}

TEST(Receiver, SlotClockWrapsAndPublishesSlotThirteenAsZero) {
    RecordingEvents events;
    auto receiver = std::make_unique<ExactReceiver>(events);
    SampleBlock silence{};
    std::vector<int> published;
    float previous = 0.0f;
    int wraps = 0;
    // The run is 2 × 1280 + 10 blocks of silence. Time must stay in [0, 32) and fall back exactly
    // twice, so at 0.025 s per block the clock wraps every 1280 blocks, which is 32 s.
    for (int i = 0; i < 2 * 1280 + 10; ++i) {
        receiver->ProcessBlock(silence);
        const float t = receiver->Clock().Time();
        ASSERT_GE(t, 0.0f);
        ASSERT_LT(t, 32.0f);
        if (t < previous) ++wraps;
        previous = t;
        // Records each change of the published slot, so its first 13 entries are one frame's
        // order: slots 1 to 12, then 0 for the 13th.
        if (published.empty() || published.back() != receiver->PublishedSlot()) published.push_back(receiver->PublishedSlot());
        // From 12 slot lengths on, the 13th slot is published as 0.
        if (static_cast<double>(t) >= 12 * kSlotLength) {
            ASSERT_EQ(receiver->PublishedSlot(), 0) << t;
        }
    }
    EXPECT_EQ(wraps, 2);
    const std::vector<int> oneFrame = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 0};
    ASSERT_GE(published.size(), 14u);
    EXPECT_EQ(std::vector<int>(published.begin(), published.begin() + 13), oneFrame);
}

TEST(Receiver, SlotOfTimeStaysWithinThirteenSlots) {
    const struct {
        float time;
        int slot;
    } cases[] = {{0.0f, 1},
                 {2.46f, 1},
                 {2.4616f, 2},
                 {29.5f, 12},
                 {29.6f, 13},
                 // The clock adds 0.025 s per block in float: left running for about 34 hours without a
                 // restart it reaches 31.9999943, a hair beyond 13 slot lengths (31.999994 s).
                 {31.9999943f, 13},
                 {std::nextafter(32.0f, 0.0f), 13}};
    // Slots count from 1 at time 0. Because 2.46 s is slot 1 and 2.4616 s is slot 2, one slot
    // length lies between them. Times past 13 slot lengths, up to just under 32 s, stay in slot 13
    // instead of reaching a 14th.
    for (const auto& c : cases) EXPECT_EQ(SlotOfTime(c.time), c.slot) << c.time;
}

// Bits of a burst whose soft values are all zero: every comparison of the Viterbi decoder
// ties, the trace-back climbs to state 63, so all bits are 1 but the last six.
std::vector<std::uint8_t> NoInformationBytes(int steps) {
    // steps / 8 drops a partial last byte, and bits are packed least significant first. With 3240
    // steps this gives 405 bytes, and clearing bits 3234 to 3239 leaves 0x03 in the last byte.
    // With 540 steps it gives 67 bytes, since half a byte is dropped, and a last byte of 0x3F.
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(steps / 8), 0);
    for (int t = 0; t < 8 * static_cast<int>(bytes.size()); ++t)
        if (t < steps - 6) bytes[static_cast<std::size_t>(t / 8)] |= static_cast<std::uint8_t>(1u << (t % 8));
    return bytes;
}

TEST(Receiver, FinishBurstDecodesPacksAndHandsOver) {
    struct Case {
        int mode;
        std::size_t bytes;
        std::uint8_t lastByte;  // first decoded bit in the least significant bit
    };
    const Case cases[] = {{0, 405, 0x03}, {1, 945, 0x03}, {2, 270, 0x03}, {3, 630, 0x03},
                          {4, 135, 0x03}, {5, 315, 0x03}, {6, 67, 0x3F},  {7, 157, 0x3F}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "mode " << c.mode);
        RecordingEvents events;
        auto receiver = std::make_unique<ExactReceiver>(events);
        receiver->SelectMode(c.mode);
        // StartBurst followed at once by FinishBurst decodes a burst with no data frame in it. The
        // expected bytes are those of all-zero soft values.
        receiver->StartBurst();
        receiver->FinishBurst();
        ASSERT_EQ(events.frames.size(), 1u);
        const auto expected = NoInformationBytes(kBurstModes[static_cast<std::size_t>(c.mode)].viterbiSteps);
        EXPECT_EQ(events.frames[0].size(), c.bytes);
        EXPECT_EQ(events.frames[0].back(), c.lastByte);
        EXPECT_EQ(events.frames[0], expected);
    }

    // One hand-over per burst; the answer says whether it was a squitter.
    for (const bool squitter : {false, true}) {
        RecordingEvents events;
        events.squitterAnswer = squitter;
        auto receiver = std::make_unique<ExactReceiver>(events);
        receiver->SelectMode(6);
        receiver->StartBurst();
        receiver->FinishBurst();
        // The fake appends one D per DispatchFrame, so "D" means exactly one hand-over.
        // LastWasSquitter gives back what DispatchFrame returned.
        EXPECT_EQ(events.handOver, "D");
        EXPECT_EQ(receiver->LastWasSquitter(), squitter);
    }
}

TEST(Receiver, ScramblerAndSoftBitCountRunAcrossFrames) {
    const struct {
        int mode;
        int bitsPerSymbol;
    } cases[] = {{0, 3}, {2, 2}, {4, 1}, {7, 1}};
    for (const auto& c : cases) {
        RecordingEvents events;
        auto receiver = std::make_unique<ExactReceiver>(events);
        receiver->SelectMode(c.mode);
        receiver->StartBurst();
        const int total = kBurstModes[static_cast<std::size_t>(c.mode)].softBits;
        EXPECT_EQ(receiver->Burst().remainingSoftBits, total);
        // Each data frame takes 30 symbols of bitsPerSymbol soft bits each. So the count left
        // after one frame is the mode's total less 30 × bitsPerSymbol, and the scrambler index is
        // 30.
        EXPECT_EQ(receiver->DecodeDataFrame(1), total - 30 * c.bitsPerSymbol);
        EXPECT_EQ(receiver->Burst().scramblerIndex, 30);
        for (int frame = 1; frame < 4; ++frame) receiver->DecodeDataFrame(1);
        // After four frames the scrambler index is back at 0, so it wraps after 120 symbols. The
        // soft-bit count, unlike the scrambler, keeps falling across frames.
        EXPECT_EQ(receiver->Burst().scramblerIndex, 0) << "mode " << c.mode;
        EXPECT_EQ(receiver->Burst().remainingSoftBits, total - 4 * 30 * c.bitsPerSymbol);
    }
}

TEST(Receiver, DecodesTheRealOffAirSquitter) {
    const std::string path = OffAirSquitterPath();
    // The recording comes from the shared test data; without it the test is skipped, not failed.
    if (!std::filesystem::exists(path)) GTEST_SKIP() << "off-air recording not found at " << path;
    const auto blocks = ReadBlocks(path);
    ASSERT_FALSE(blocks.empty());

    RecordingEvents events;
    events.squitterAnswer = true;
    auto receiver = std::make_unique<ExactReceiver>(events);
    for (const auto& b : blocks) receiver->ProcessBlock(b);

    ASSERT_EQ(events.preambles.size(), 1u);
    EXPECT_EQ(events.preambles[0].mode, 6);
    EXPECT_NEAR(events.preambles[0].frequencyErrorHz, 0.0, 10.0);
    ASSERT_EQ(events.frames.size(), 1u);
    const std::vector<std::uint8_t> expected = {
        0x00, 0x83, 0xde, 0x72, 0x00, 0x00, 0x00, 0x6e, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x70,
        0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x71, 0x01, 0x00, 0x00, 0x00, 0x00,
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xfe, 0x68, 0x6b, 0xfe, 0xfe, 0xfe, 0xfe, 0xfe, 0xfe, 0xfe, 0xfe,
        0xfe, 0x00, 0x1a, 0x80, 0x03, 0x00, 0x89, 0x90, 0x00, 0xd0, 0x08, 0x0a, 0x00, 0x82, 0x51};
    const auto& got = events.frames[0];
    ASSERT_EQ(got.size(), 67u);
    // The frame is 67 bytes long, and only its first 66 are compared.
    EXPECT_EQ(std::vector<std::uint8_t>(got.begin(), got.begin() + 66), expected);
    // The burst lasted its 72 frames after the acquisition block, then listening resumed, and
    // the squitter restarted the slot clock.
    EXPECT_EQ(events.frameBlocks[0] - events.preambles[0].block, 72);
    EXPECT_EQ(events.listening, 1);
    EXPECT_EQ(events.burstSlots.size(), 1u);
    // The clock restarted at the hand-over block. Its time is therefore the blocks processed after
    // that one, times 0.025 s, within 0.01 s.
    EXPECT_NEAR(receiver->Clock().Time(),
                static_cast<float>(blocks.size() - 1 - static_cast<std::size_t>(events.frameBlocks[0])) * 0.025f, 0.01f);
}

}  // namespace
}  // namespace kavrik::modem
