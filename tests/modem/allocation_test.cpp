// The receive chain allocates nothing per block: counts global allocations while blocks of
// noise and a whole burst go through ProcessBlock.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>

#include "counting_allocator.h"
#include "modem/enhanced_receiver.h"
#include "modem/exact_receiver.h"
#include "protocol/frame_judge.h"
#include "wav_blocks.h"

namespace kavrik::modem {
namespace {

TEST(Allocation, ProcessBlockAllocatesNothing) {
    const auto burst = testing::ReadBlocks(testing::OffAirSquitterPath());
    if (burst.empty()) std::printf("no shared test data at %s: noise only\n", testing::OffAirSquitterPath().c_str());
    std::vector<SampleBlock> blocks(400);
    std::mt19937 rng(1);
    std::normal_distribution<float> noise(0.0f, 0.1f);
    for (auto& b : blocks)
        for (auto& x : b) x = noise(rng);
    // With the off-air burst appended, a whole acquisition, burst and hand-over is covered.
    for (const auto& b : burst) blocks.push_back(b);
    NullModemEvents events;
    const protocol::LinkFrameJudge judge;
    auto receiver = std::make_unique<ExactReceiver>(events);
    auto enhanced = std::make_unique<EnhancedReceiver>(events, judge);
    const long before = kavrik::testing::CountedAllocations();
    for (const auto& b : blocks) receiver->ProcessBlock(b);
    for (const auto& b : blocks) enhanced->ProcessBlock(b);
    EXPECT_EQ(kavrik::testing::CountedAllocations() - before, 0);
    EXPECT_EQ(enhanced->Counters().acquisitions, burst.empty() ? 0 : 1);
}

// The further passes over a burst whose checks fail (the off-air burst buried in noise)
// allocate nothing either.
TEST(Allocation, FurtherPassesAllocateNothing) {
    const auto burst = testing::ReadBlocks(testing::OffAirSquitterPath());
    if (burst.empty()) GTEST_SKIP() << "no shared test data at " << testing::OffAirSquitterPath();
    float level = 0.0f;
    for (const auto& b : burst)
        for (float x : b) level = std::max(level, std::fabs(x));
    NullModemEvents events;
    const protocol::LinkFrameJudge judge;
    auto enhanced = std::make_unique<EnhancedReceiver>(events, judge);
    std::mt19937 rng(4);
    const long before = kavrik::testing::CountedAllocations();
    for (const float share : {0.3f, 0.5f, 0.8f, 1.2f}) {
        std::normal_distribution<float> noise(0.0f, share * level);
        for (auto b : burst) {
            for (auto& x : b) x += noise(rng);
            enhanced->ProcessBlock(b);
        }
    }
    EXPECT_EQ(kavrik::testing::CountedAllocations() - before, 0);
    EXPECT_GT(enhanced->Counters().secondPasses, 0);
}

}  // namespace
}  // namespace kavrik::modem
