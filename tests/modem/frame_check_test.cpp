#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "checked_payload.h"
#include "modem/constellation.h"
#include "modem/frame_check.h"
#include "modem/soft_demapper.h"

namespace kavrik::modem {
namespace {

void PutCrc(std::vector<std::uint8_t>& b, std::size_t at, std::size_t n) {
    const std::uint16_t c = FrameCrc(std::span<const std::uint8_t>(b.data() + at, n));
    b[at + n] = static_cast<std::uint8_t>(c & 0xFF);
    b[at + n + 1] = static_cast<std::uint8_t>(c >> 8);
}

TEST(FrameCheck, CrcOfTheStandardCheckString) {
    const std::string text = "123456789";
    EXPECT_EQ(FrameCrc(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()), text.size())), 0x906E);
}

// Every mode's checked payload passes; any single flipped bit, or the burst cut short, fails.
TEST(FrameCheck, DownlinkUnitsCheckAndAnyFlippedBitFails) {
    std::mt19937 rng(5);
    for (int mode = 0; mode < kModeCount; ++mode) {
        auto b = testing::CheckedPayload(mode, rng);
        ASSERT_TRUE(BurstChecks(b)) << mode;
        for (std::size_t bit = 0; bit < 8 * (b.size() - 1); bit += 37) {
            auto flipped = b;
            flipped[bit / 8] = static_cast<std::uint8_t>(flipped[bit / 8] ^ (1u << (bit % 8)));
            EXPECT_FALSE(BurstChecks(flipped)) << "mode " << mode << " bit " << bit;
        }
        EXPECT_FALSE(BurstChecks(std::span<const std::uint8_t>(b.data(), b.size() - 3)));
    }
}

TEST(FrameCheck, SquittersUplinksAndShortBursts) {
    std::vector<std::uint8_t> squitter(67, 0x5A);
    squitter[0] = 0x02;  // bit 0 clear: a squitter
    PutCrc(squitter, 0, 64);
    EXPECT_TRUE(BurstChecks(squitter));
    EXPECT_FALSE(BurstChecks(std::span<const std::uint8_t>(squitter.data(), 65)));

    // Uplink: two aircraft called, one LPDU each (lengths 5 and 4).
    std::vector<std::uint8_t> up = {0x11, 0x85, 0x21, 0x10, 0x04, 0x33, 0x10, 0x03, 0, 0};
    PutCrc(up, 0, 8);
    for (int n : {5, 4}) {
        const std::size_t at = up.size();
        up.resize(at + static_cast<std::size_t>(n), 0x77);
        PutCrc(up, at, static_cast<std::size_t>(n) - 2);
    }
    up.push_back(0);
    EXPECT_TRUE(BurstChecks(up));
    up[11] ^= 1;
    EXPECT_FALSE(BurstChecks(up));

    for (const std::vector<std::uint8_t>& b :
         std::vector<std::vector<std::uint8_t>>{{}, {0x01}, {0x03}, {0x3F, 1, 2}, {0x71, 0, 0, 0xF0}})
        EXPECT_FALSE(BurstChecks(b));
}

// The LLRs agree in sign with the point each constellation point is, grow with a smaller noise
// and stay within the clip; a symbol half-way between two points gives the differing bit none.
TEST(SoftDemapper, SignsScaleAndClip) {
    for (const Modulation m : {Modulation::Psk2, Modulation::Psk4, Modulation::Psk8}) {
        const int bits = BitsPerSymbol(m);
        for (int s = 0; s < 2; ++s) {
            const auto points = ConstellationPoints(m, s);
            for (int k = 0; k < static_cast<int>(points.size()); ++k) {
                float loud[3], quiet[3];
                const SoftDecision d = DemapSoft(m, points[static_cast<std::size_t>(k)], s, 0.01f, loud);
                DemapSoft(m, points[static_cast<std::size_t>(k)], s, 1e-9f, quiet);
                EXPECT_EQ(d.point, k);
                for (int b = 0; b < bits; ++b) {
                    const bool one = ((k >> (bits - 1 - b)) & 1) != 0;
                    EXPECT_EQ(loud[b] < 0.0f, one);
                    EXPECT_GT(std::abs(loud[b]), 0.0f);
                    EXPECT_EQ(std::abs(quiet[b]), kMaxLlr);
                }
            }
        }
    }
    float llr[1];
    DemapSoft(Modulation::Psk2, Cf{0.0f, 0.05f}, 0, 0.01f, llr);
    EXPECT_EQ(llr[0], 0.0f);
    // BPSK: 2 |y - c1|^2 - |y - c0|^2 over the noise, i.e. 4 y.c0 / noise.
    DemapSoft(Modulation::Psk2, Cf{0.05f, 0.0f}, 0, 0.02f, llr);
    EXPECT_NEAR(llr[0], 2.0f * 0.1f * 0.05f * 2.0f / 0.02f, 1e-4f);
}

}  // namespace
}  // namespace kavrik::modem
