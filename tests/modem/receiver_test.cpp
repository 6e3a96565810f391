#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "modem/receiver.h"
#include "recording_events.h"
#include "wav_blocks.h"

namespace kavrik::modem {
namespace {

using testing::OffAirSquitterPath;
using testing::ReadBlocks;
using testing::RecordingEvents;

TEST(Receiver, SilenceKeepsSearchingOnTheFirstChannel) {
    RecordingEvents events;
    auto receiver = std::make_unique<Receiver>(events);
    SampleBlock silence{};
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
    const Case cases[] = {
        {{0.0f, 0.0f, 0.0f}, 2, 2},   // silence keeps the last choice
        {{5.0f, 5.0f, 5.0f}, 1, 1},
        {{7.0f, 7.0f, 1.0f}, 2, 2},   // two best equal: no choice
        {{1.0f, 7.0f, 7.0f}, 0, 0},
        {{7.0f, 1.0f, 7.0f}, 1, 1},
        {{7.0f, 6.0f, 6.0f}, 2, 0},
        {{6.0f, 7.0f, 6.0f}, 0, 1},
        {{1.0f, 2.0f, 3.0f}, 0, 2},
        {{4.0f, 0.0f, 0.0f}, 1, 0},
    };
    for (const Case& t : cases)
        EXPECT_EQ(ChooseActiveChannel(t.quality, t.previous), t.chosen)
            << t.quality[0] << " " << t.quality[1] << " " << t.quality[2] << " after " << t.previous;
}

TEST(Receiver, SlotClockWrapsAndPublishesSlotThirteenAsZero) {
    RecordingEvents events;
    auto receiver = std::make_unique<Receiver>(events);
    SampleBlock silence{};
    std::vector<int> published;
    float previous = 0.0f;
    int wraps = 0;
    for (int i = 0; i < 2 * 1280 + 10; ++i) {
        receiver->ProcessBlock(silence);
        const float t = receiver->State().slotTime;
        ASSERT_GE(t, 0.0f);
        ASSERT_LT(t, 32.0f);
        if (t < previous) ++wraps;
        previous = t;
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

TEST(Receiver, DecodesTheRealOffAirSquitter) {
    const std::string path = OffAirSquitterPath();
    if (!std::filesystem::exists(path)) GTEST_SKIP() << "off-air recording not found at " << path;
    const auto blocks = ReadBlocks(path);
    ASSERT_FALSE(blocks.empty());

    RecordingEvents events;
    events.squitterAnswer = true;
    auto receiver = std::make_unique<Receiver>(events);
    for (const auto& b : blocks) receiver->ProcessBlock(b);

    ASSERT_EQ(events.preambles.size(), 1u);
    EXPECT_EQ(events.preambles[0].mode, 6);
    EXPECT_NEAR(RecordingEvents::FrequencyError(events.preambles[0]), 0.0, 10.0);
    ASSERT_EQ(events.frames.size(), 1u);
    const std::vector<std::uint8_t> expected = {
        0x00, 0x83, 0xde, 0x72, 0x00, 0x00, 0x00, 0x6e, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x70,
        0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x71, 0x01, 0x00, 0x00, 0x00, 0x00,
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xfe, 0x68, 0x6b, 0xfe, 0xfe, 0xfe, 0xfe, 0xfe, 0xfe, 0xfe, 0xfe,
        0xfe, 0x00, 0x1a, 0x80, 0x03, 0x00, 0x89, 0x90, 0x00, 0xd0, 0x08, 0x0a, 0x00, 0x82, 0x51};
    const auto& got = events.frames[0];
    ASSERT_EQ(got.size(), 67u);
    EXPECT_EQ(std::vector<std::uint8_t>(got.begin(), got.begin() + 66), expected);
    // The burst lasted its 72 frames after the acquisition block, then listening resumed, and
    // the squitter restarted the slot clock.
    EXPECT_EQ(events.frameBlocks[0] - events.preambles[0].block, 72);
    EXPECT_EQ(events.listening, 1);
    EXPECT_EQ(events.burstSlots.size(), 1u);
    EXPECT_NEAR(receiver->State().slotTime, static_cast<float>(blocks.size() - 1 - static_cast<std::size_t>(events.frameBlocks[0])) * 0.025f, 0.01f);
}

}  // namespace
}  // namespace kavrik::modem
