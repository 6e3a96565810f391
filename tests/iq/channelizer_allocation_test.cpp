// The channelizer allocates nothing once it is made: counts global allocations while a band of
// samples goes through it in pieces of every size.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

#include "channelizer/channelizer.h"
#include "counting_allocator.h"

namespace kavrik::channelizer {
namespace {

struct Count : ChannelSink {
    long blocks = 0;
    void OnBlock(int, const modem::SampleBlock&) override { ++blocks; }
};

// At a rate the FFTs bring to 7200 alone, and at one that goes through the resampler.
TEST(ChannelizerAllocation, ProcessAllocatesNothing) {
    for (const double rate : {768000.0, 1000001.0}) {
        SCOPED_TRACE(rate);
        std::string error;
        auto channelizer = Channelizer::Create({rate, 8950000, {8912000, 8927000, 8936000, 8948000, 8977000}, false}, error);
        ASSERT_TRUE(channelizer) << error;
        std::vector<Cf> band(static_cast<std::size_t>(rate));
        std::mt19937 rng(3);
        std::normal_distribution<float> noise(0.0f, 0.1f);
        for (auto& s : band) s = {noise(rng), noise(rng)};
        Count sink;
        const long before = kavrik::testing::CountedAllocations();
        for (std::size_t at = 0; at < band.size();) {
            const std::size_t size = std::min<std::size_t>(rng() % 20000, band.size() - at);
            channelizer->Process(std::span<const Cf>(band.data() + at, size), sink);
            at += size;
        }
        channelizer->ProcessGap(100000, sink);
        EXPECT_EQ(kavrik::testing::CountedAllocations() - before, 0);
        EXPECT_GT(sink.blocks, 5 * 39);  // about a second of each channel
    }
}

}  // namespace
}  // namespace kavrik::channelizer
